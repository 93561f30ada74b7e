// UI packages: named sets of component designs, added and removed by name, from which UI
// objects are created. A package is a plain description file among the built-in resources.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/ui/g_component.h"
#include "engine/ui/ui_strings.h"

namespace engine::ui {

// Description file (a built-in resource, such as "UI/language_com" →
// resources/UI/language_com.json):
// {"name": "language_com",
//  "components": {"select_language": {
//      "size": [1334, 750],
//      "controllers": [{"name": "ctrl_bg", "pages": ["a", "b", "c"], "selected": 0}],
//      "children": [{"type": "text", "name": "debug_text", "xy": [0, 700], "size": [600, 30],
//                    "text": ""},
//                   {"type": "component", "name": "panel", "src": "other_component"},
//                   {"type": "component", "name": "box", "children": [...]},
//                   {"type": "image", "name": "bg", "visible": true, "touchable": false,
//                    "brother_name": "BG"}]}}}
// Object types: "component", "text", and "image"/"graph" (plain objects); the widgets
//   {"type": "button", "title": "OK", "selectedTitle": "Done", "selected": false}
//   {"type": "label", "title": "Name", "prompt": "type here"}
//   {"type": "combo", "title": "Pick", "items": ["a", "b"], "selected": 0}
//   {"type": "input", "text": "", "prompt": "type here"}
//   {"type": "list", "items": [{"title": "first"}, {"title": "second"}]}   (items are buttons)
//   {"type": "text", "gear_text": {"controller": "c1", "default": "x", "pages": {"1": "y"}}}
//     (follows the selected page id of its component's controller; a controller's pages have
//     ids "0", "1", … unless it lists "page_ids")
//   {"type": "tree"} (a tree view; scripts add its nodes)
//   a component's "transitions": [{"name": "t0", "duration": 0.5}] (seconds)
// Any object may give "color": [r, g, b(, a)] (an image's fill, a text's colour; white when
// absent) and "fontSize" (texts and titles, in UI units; 12 when absent) for pictures.
// Each takes its texts through its element's replacements when the package has text tables.
// Opens UI packages kept in asset archives (paths ending with ".ab"): the host's hook gives
// the description text the archive holds, or none.
struct UIPackageSources {
  static UIPackageSources& Instance();
  std::function<std::optional<std::string>(const std::string& path)> read_archive;
};

class UIPackage {
 public:
  // Adds the package stored as the resource path (once; adding it again gives the same
  // package). Raises std::runtime_error when it is missing or not a valid description.
  static UIPackage* AddPackage(const std::string& path);
  // Removes a package by its path or name; raises std::runtime_error when none matches.
  static void RemovePackage(const std::string& path_or_name);
  static void RemoveAllPackages();
  static UIPackage* GetByName(const std::string& path_or_name);

  // A new object from a component of an added package; null when the package or the
  // component does not exist. A malformed design raises std::runtime_error.
  static std::unique_ptr<GObject> CreateObject(const std::string& package,
                                               const std::string& component);
  std::unique_ptr<GObject> CreateObject(const std::string& component) const;

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }

  // Loads the package's text tables: only a package whose name ends with "_com" has them,
  // read through the host's hook. Objects created afterwards carry their elements.
  void InitUIString();
  // The tables of one package item (component) by item name; the hook stores them here.
  std::map<std::string, std::shared_ptr<const ItemStrings>> _itemStringDict;
  // The tables of a package item, or none.
  std::shared_ptr<const ItemStrings> GetItemStrings(const std::string& item) const;

 private:
  UIPackage(std::string path, std::string name, nlohmann::json components);

 public:
  ~UIPackage();

 private:
  std::unique_ptr<GObject> Build(const nlohmann::json& design, int depth,
                                 const ItemStrings* pis) const;
  void BuildComponent(GComponent& com, const nlohmann::json& design, int depth,
                      const ItemStrings* pis) const;

  static std::map<std::string, std::unique_ptr<UIPackage>>& packages();

  std::string path_;
  std::string name_;
  std::unique_ptr<const nlohmann::json> components_;  // by component name
};

}  // namespace engine::ui
