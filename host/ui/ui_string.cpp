/*
 * Loads replacement texts for UI packages and answers lookups in them. Once InstallHook has run,
 * the toolkit's request for a package's tables reaches LoadPackageTables, which has GetPackageData
 * read and unpack the file and builds an item, element and text hierarchy from the result. The
 * finished items go into the package's _itemStringDict, where FindElement and then ReplaceString
 * serve the lookups. The shape checks throw, and LoadPackageTables catches and logs, so a bad
 * table does not stop the caller.
 */
#include "host/ui/ui_string.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/ui/ui_package.h"
#include "host/frame/gc_log.h"
#include "host/script/gc_pack.h"

namespace host {

namespace {
// what names the checked value for the error message, which ends up in the log line of
// LoadPackageTables.
const PackDict& DictOf(const PackValue& v, const std::string& what) {
  const PackDict* d = v.As<PackDict>();
  if (!d) throw std::runtime_error(what + " is not a dictionary");
  return *d;
}

const std::string& TextOf(const PackValue& v, const std::string& what) {
  const std::string* s = v.As<std::string>();
  if (!s) throw std::runtime_error(what + " is not a string");
  return *s;
}
}  // namespace

Element::Element(std::string name, const PackValue& data) : element_name(std::move(name)) {
  // The parameter name has been moved from by now, so the messages use the member.
  for (const auto& [k, v] : DictOf(data, "element " + element_name)) {
    const std::string& key = TextOf(k, "a key of element " + element_name);
    str_dict[key] = TextOf(v, "text " + key + " of element " + element_name);
  }
}

std::string Element::ReplaceString(const std::string& string_key,
                                   const std::string& old_string) const {
  auto it = str_dict.find(string_key);
  // A key without an entry gives the old text back, so a table may cover just some of the texts.
  return it == str_dict.end() ? old_string : it->second;
}

PackageItemString::PackageItemString(std::string name, const PackValue& filedata)
    : package_item_name(std::move(name)) {
  for (const auto& [k, v] : DictOf(filedata, "item " + package_item_name)) {
    const std::string& key = TextOf(k, "an element name of item " + package_item_name);
    element_dict[key] = std::make_shared<const Element>(key, v);
  }
}

std::shared_ptr<const engine::ui::StringElement> PackageItemString::FindElement(
    const std::string& element_name) const {
  auto it = element_dict.find(element_name);
  if (it == element_dict.end()) return nullptr;
  return it->second;
}

UIString& UIString::Instance() {
  static auto* p = new UIString;
  return *p;
}

std::optional<PackValue> UIString::GetPackageData(const std::string& packageName) {
  const std::optional<std::string>& folder = engine::ui::UIConfig::uistringFolder();
  if (!folder || folder->empty()) return std::nullopt;
  // With the folder "texts", the package "Main" is read from "texts/Main.bin".
  const std::string path = *folder + "/" + packageName + ".bin";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Held by a shared_ptr because Unpack is handed the buffer in that form.
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  GCPack pack;
  pack.Unpack(std::move(bytes));
  return pack.UnpackObj();
}

void UIString::LoadPackageTables(engine::ui::UIPackage& package) {
  const std::string& name = package.name();
  try {
    std::optional<PackValue> data = GetPackageData(name);
    // No folder set means that replacement is switched off, which is no error and is not logged.
    if (!data) return;
    const PackDict* dict = data->As<PackDict>();
    if (!dict) {
      engine::LogError("package " + name + " has not _itemStringDict");
      return;
    }
    // Built whole before any is stored, so that a bad entry leaves the package as it was.
    std::map<std::string, std::shared_ptr<const engine::ui::ItemStrings>> items;
    for (const auto& [k, v] : *dict) {
      const std::string& item = TextOf(k, "an item name");
      items[item] = std::make_shared<const PackageItemString>(item, v);
    }
    // Items of the same name are replaced and others stay, so loading again merges into what is
    // there.
    for (auto& [item, strings] : items) package._itemStringDict[item] = std::move(strings);
  } catch (const std::exception& e) {
    GCLog::Instance().LogError("[UIString] text table of " + name + " not used: " + e.what());
  }
}

void UIString::InstallHook() {
  // The lambda captures nothing and fetches the instance on each call.
  engine::ui::UIStringHooks::Instance().load_package_tables = [](engine::ui::UIPackage& p) {
    UIString::Instance().LoadPackageTables(p);
  };
}

}  // namespace host
