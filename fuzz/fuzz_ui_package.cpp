// UI package description files among the built-in resources: the package is added and an
// object made from each of its components (up to eight), the hit test and path lookup run
// on it. A malformed file or design raises std::runtime_error, as the interface promises;
// any other exception escapes and is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/ui/g_component.h"
#include "engine/ui/ui_package.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path app = [] {
    std::filesystem::path p = fuzz::RunFolder("fuzz-ui");
    engine::Application::Instance().Configure(p.string(), p.string(), p.string());
    return p;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(app / "resources/UI/fuzz.json", text);
  engine::ui::UIPackage::RemoveAllPackages();
  engine::ui::UIPackage* pkg = nullptr;
  try {
    pkg = engine::ui::UIPackage::AddPackage("UI/fuzz");
  } catch (const std::runtime_error&) {
    return 0;
  }
  std::vector<std::string> names;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (auto c = j.find("components"); c != j.end() && c->is_object())
    for (auto it = c->begin(); it != c->end() && names.size() < 8; ++it) names.push_back(it.key());
  for (const std::string& name : names) {
    std::unique_ptr<engine::ui::GObject> obj;
    try {
      obj = pkg->CreateObject(name);
    } catch (const std::runtime_error&) {
      continue;
    }
    if (!obj) __builtin_trap();  // the component is listed
    if (auto* com = dynamic_cast<engine::ui::GComponent*>(obj.get())) {
      com->HitTest(engine::Vector2(1, 1));
      if (com->numChildren() > 0) com->GetChildByPath(com->GetChildAt(0)->name() + ".x");
    }
  }
  return 0;
}
