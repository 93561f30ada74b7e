// A world-space UI panel: a scene-object component that builds one UI component of a
// package and draws it in the scene with a sorting order.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/g_component.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class UIPanel : public Component {
 public:
  std::string packageName;
  std::string componentName;

  // Builds the UI now (again, when already built) from the package and component; the UI
  // stays null when either is missing.
  void CreateUI();
  GComponent* ui() const { return ui_.get(); }
  int sortingOrder() const { return sorting_order_; }
  // apply: the order reaches the drawn UI at once, not at the next frame's refresh.
  void SetSortingOrder(int order, bool apply);
  // The order the drawn UI has now.
  int appliedSortingOrder() const { return applied_order_; }

  void OnUpdate() override { applied_order_ = sorting_order_; }
  void OnDestroy() override { ui_.reset(); }

 private:
  std::unique_ptr<GComponent> ui_;
  int sorting_order_ = 0;
  int applied_order_ = 0;
};

// Adds a panel to go and builds its UI with the image shader in place of the toolkit's
// current one, which is restored after.
UIPanel* AddUIPanel(GameObject& go, std::string package, std::string component,
                    const std::string& image_shader);

}  // namespace engine::ui
