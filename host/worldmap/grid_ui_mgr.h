// Map labels: UI components shown in the world above tiles, pooled per component, tilted to
// one viewing rotation, drawn in the world sorting layers, counting down to a server time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/types.h"
#include "host/worldmap/view_mgr.h"

namespace engine {
class GameObject;
class Transform;
namespace ui {
class UIPanel;
class GComponent;
class GTextField;
}  // namespace ui
}  // namespace engine

namespace host {

class GridUI {
 public:
  explicit GridUI(int32_t ui_component_string_id);
  int32_t grid_x = 0;
  int32_t grid_y = 0;
  int32_t end_time = 0;
  engine::WeakRef<engine::GameObject> go;
  engine::ui::UIPanel* ui_panel = nullptr;

  int32_t UIComponentStringID() const { return ui_component_string_id_; }
  engine::ui::GComponent* UI() const;
  void Reset(int32_t p_grid_x, int32_t p_grid_y, float dx, float dz, int32_t p_end_time,
             int32_t sorting_order);
  void Clear();
  void CallPerSecond();
  static void SetLayer(engine::Transform& t, int32_t layer);

 private:
  engine::ui::GTextField* RemainingText();
  int32_t ui_component_string_id_;
  // The countdown text found under the name it was looked up with.
  engine::ui::GTextField* remaining_text_ = nullptr;
  std::string remaining_text_name_;
  bool remaining_looked_up_ = false;
};

class GridUIMgr : public GridUILink {
 public:
  static GridUIMgr& Instance();
  GridUIMgr(const GridUIMgr&) = delete;
  GridUIMgr& operator=(const GridUIMgr&) = delete;

  engine::Quaternion rotation;
  std::map<int32_t, std::vector<GridUI*>> grid_ui_pool;
  std::map<int64_t, GridUI*> time_grid_ui_dict;

  std::string GridUIPackageName;
  std::string RemainingTimeName;
  std::string CountDownFormatTemp;
  std::string ImageShaderName;
  int32_t Layer = 0;
  int32_t ImageSortingLayerID = 0;
  int32_t TextFieldSortingLayerID = 0;
  int32_t ImageFrontSortingLayerID = 0;
  int32_t TextFieldFrontSortingLayerID = 0;

  engine::GameObject* GridUIRoot();
  engine::Quaternion Rotation() const { return rotation; }

  GridUI* GetGridUIFromPool(int32_t ui_component_string_id, int32_t grid_x, int32_t grid_y,
                            float dx, float dz, int32_t end_time, int32_t sorting_order) override;
  void BackGridUIToPool(GridUI* grid_ui) override;
  void AddTimeGridUI(int32_t grid_x, int32_t grid_y, int32_t id, GridUI* grid_ui);
  void RemoveTimeGridUI(int32_t grid_x, int32_t grid_y, int32_t id, GridUI* grid_ui);
  void CallPerSecond();
  void Set3DUISortingLayer();
  void Set3DUIFrontSortingLayer();
  void Revert3DUISortingLayer();

  // The text a countdown shows now, formatted into a buffer reused across calls.
  const std::string& RemainingText(int32_t remaining);

 private:
  GridUIMgr();
  engine::WeakRef<engine::GameObject> root_;
  std::vector<std::unique_ptr<GridUI>> made_;
  std::string scratch_;
};

}  // namespace host
