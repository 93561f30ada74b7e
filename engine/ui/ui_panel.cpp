/*
 * Builds a packaged component for a scene object. AddUIPanel swaps the shared image shader only
 * for the duration of the build.
 */
#include "engine/ui/ui_panel.h"

#include "engine/core/game_object.h"
#include "engine/ui/display_settings.h"
#include "engine/ui/ui_package.h"

namespace engine::ui {

void UIPanel::CreateUI() {
  ui_.reset();
  std::unique_ptr<GObject> obj = UIPackage::CreateObject(packageName, componentName);
  // An object that is not a component stays in obj and is destroyed, leaving ui_ null.
  if (obj && obj->asCom()) ui_.reset(static_cast<GComponent*>(obj.release()));
}

void UIPanel::SetSortingOrder(int order, bool apply) {
  sorting_order_ = order;
  if (apply) applied_order_ = order;
}

UIPanel* AddUIPanel(GameObject& go, std::string package, std::string component,
                    const std::string& image_shader) {
  auto& settings = DisplaySettings::Instance();
  const std::string shader = settings.imageShader();
  settings.SetImageShader(image_shader);
  auto* panel = go.AddComponent<UIPanel>();
  panel->packageName = std::move(package);
  panel->componentName = std::move(component);
  try {
    panel->CreateUI();
  } catch (...) {
    // Put back on failure too, since the setting is shared.
    settings.SetImageShader(shader);
    throw;
  }
  settings.SetImageShader(shader);
  return panel;
}

}  // namespace engine::ui
