/*
 * Holds the process-wide text settings and hook, and finds an object's text element through its
 * top-most ancestor.
 */
#include "engine/ui/ui_strings.h"

#include "engine/ui/g_component.h"

namespace engine::ui {

std::optional<std::string>& UIConfig::uistringFolder() {
  static auto* folder = new std::optional<std::string>;
  return *folder;
}

UIStringHooks& UIStringHooks::Instance() {
  static auto* p = new UIStringHooks;
  return *p;
}

std::shared_ptr<const StringElement> GetStringElement(const GObject& object,
                                                      const std::string& node_name) {
  // pis is read only at the top, as UIPackage::CreateObject sets it on the object it returns.
  const GObject* top = &object;
  while (top->parent()) top = top->parent();
  if (!top->pis) return nullptr;
  return top->pis->FindElement(node_name);
}

}  // namespace engine::ui
