// Inner city labels: UI components next to buildings, filed by entity and component,
// pooled per component or made to be destroyed, with countdowns refreshed each second.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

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

class InnerCityUI {
 public:
  explicit InnerCityUI(int32_t ui_component_string_id);
  InnerCityUI(const InnerCityUI&) = delete;
  InnerCityUI& operator=(const InnerCityUI&) = delete;

  int32_t _dx10000 = 0, _dy10000 = 0, _end_time = 0, _scale_value10000 = 0, _sorting_order = 0;
  float _grid_x = 0, _grid_y = 0;
  int32_t _left = 0, _top = 0;
  engine::WeakRef<engine::GameObject> go;
  engine::ui::UIPanel* ui_panel = nullptr;
  engine::ui::GTextField* cd_text = nullptr;
  engine::ui::GTextField* progress_cd_text = nullptr;

  int32_t UIComponentStringID() const { return ui_component_string_id_; }
  engine::GameObject* UIGO() const { return go.GetLive(); }
  engine::ui::UIPanel* UIPanel() const { return go.GetLive() ? ui_panel : nullptr; }
  engine::ui::GComponent* UI() const;

  void Reset();
  void Clear();
  void Destroy();
  void CallPerSecond();
  void SetGOParent(engine::Transform* root);

 private:
  int32_t ui_component_string_id_;
};

class InnerCityUIMgr {
 public:
  static InnerCityUIMgr& Instance();
  InnerCityUIMgr(const InnerCityUIMgr&) = delete;
  InnerCityUIMgr& operator=(const InnerCityUIMgr&) = delete;

  std::map<int32_t, std::vector<InnerCityUI*>> inner_city_ui_pool;
  std::map<int64_t, InnerCityUI*> inner_city_ui_dict;
  std::string InnerCityUIPackageName;
  std::string CountDownFormatTemp;
  int32_t InnerGridCount = 0;
  std::string ImageShaderName;

  engine::GameObject* InnerCityUIRoot();
  InnerCityUI* AddInnerCityUI(int64_t entity_gid, int32_t ui_component_string_id);
  InnerCityUI* CreateInnerCityUI(int64_t entity_gid, int32_t ui_component_string_id);
  void RemoveInnerCityUI(int64_t entity_gid, int32_t ui_component_string_id);
  void DestroyInnerCityUI(int64_t entity_gid, int32_t ui_component_string_id);
  void RemoveAllUI();
  InnerCityUI* GetInnerCityUIFromPool(int32_t ui_component_string_id);
  void BackInnerCityUIToPool(InnerCityUI* ui);
  static int64_t GridObjectToKey(int64_t entity_gid, int32_t string_id);
  void CallPerSecond();
  // Labels alive (pooled, filed or orphaned), for checks that nothing leaks.
  size_t LiveCount() const { return made_.size(); }

 private:
  InnerCityUIMgr();
  InnerCityUI* Make(int32_t id);
  void Forget(InnerCityUI* ui);
  // Files a new label under the entity and component (from the pool or made unpooled);
  // null when one is filed there already.
  InnerCityUI* File(int64_t entity_gid, int32_t id, bool pooled);
  // Takes the label filed there out of the table; null when there is none.
  InnerCityUI* Unfile(int64_t entity_gid, int32_t id);
  engine::WeakRef<engine::GameObject> root_;
  std::vector<std::unique_ptr<InnerCityUI>> made_;
};

}  // namespace host
