// Replaceable UI texts: the interfaces through which UI objects ask for replacement texts
// while they are built, and the configuration that switches the mechanism on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine::ui {

class UIPackage;
class GObject;

// The replacement texts of one named UI object, by string key.
class StringElement {
 public:
  virtual ~StringElement() = default;
  // The text stored under key, or old_string when there is none.
  virtual std::string ReplaceString(const std::string& key,
                                    const std::string& old_string) const = 0;
};

// The elements of one package item (component), by element name.
class ItemStrings {
 public:
  virtual ~ItemStrings() = default;
  virtual std::shared_ptr<const StringElement> FindElement(const std::string& name) const = 0;
};

struct UIConfig {
  // Folder of the text tables; none or empty switches replacement off.
  static std::optional<std::string>& uistringFolder();
};

// Set by the host: reads the tables of a package whose name qualifies and stores them on it.
struct UIStringHooks {
  static UIStringHooks& Instance();
  std::function<void(UIPackage& package)> load_package_tables;
};

// The element named node_name of the package item the object's top-most ancestor was made
// from; none when that ancestor has no package item or the item no such element.
std::shared_ptr<const StringElement> GetStringElement(const GObject& object,
                                                      const std::string& node_name);

// The text an object uses: the replacement of its element, or the packaged text.
inline std::string ReplaceWith(const std::shared_ptr<const StringElement>& ele,
                               const std::string& key, const std::string& text) {
  return ele ? ele->ReplaceString(key, text) : text;
}

}  // namespace engine::ui
