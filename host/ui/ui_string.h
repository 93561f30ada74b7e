// Replaceable UI texts: the per-package tables (a pack-format file named after the UI package
// with ".bin") read into the elements that UI objects ask for replacements while being built.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/ui/ui_strings.h"
#include "host/script/pack_value.h"

namespace engine::ui {
class UIPackage;
}

namespace host {

class Element final : public engine::ui::StringElement {
 public:
  // data: a dictionary of string key → replacement text; anything else raises an error.
  Element(std::string element_name, const PackValue& data);
  std::string ReplaceString(const std::string& string_key,
                            const std::string& old_string) const override;

  std::string element_name;
  std::map<std::string, std::string> str_dict;
};

class PackageItemString final : public engine::ui::ItemStrings {
 public:
  // filedata: a dictionary of element name → element table; anything else raises an error.
  PackageItemString(std::string name, const PackValue& filedata);
  std::shared_ptr<const engine::ui::StringElement> FindElement(
      const std::string& element_name) const override;

  std::string package_item_name;
  std::map<std::string, std::shared_ptr<const Element>> element_dict;
};

class UIString {
 public:
  static UIString& Instance();
  // None when the table folder is none or empty; otherwise the one value of the package's
  // table file. A missing file or undecodable bytes raise an error.
  std::optional<PackValue> GetPackageData(const std::string& packageName);
  // The tables of a package into its item dictionary. A table that cannot be read or has
  // the wrong shape leaves the package's texts as they are, with one warning line.
  void LoadPackageTables(engine::ui::UIPackage& package);
  // Makes the UI toolkit ask this class for the tables of packages.
  void InstallHook();

 private:
  UIString() = default;
};

}  // namespace host
