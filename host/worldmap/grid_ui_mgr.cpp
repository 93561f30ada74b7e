/*
 * Keeps reusable UI panels that stand on map tiles and counts down those with an end time. A
 * request pops or builds a panel for a component id, and Reset places it; an end time still ahead
 * also enters it in the manager's dictionary, keyed by tile and id. The manager's second callback
 * refreshes the entered panels. Giving a panel back parks it, takes it out of the dictionary and
 * stacks it, which has to happen before its tile fields change, since the key is built from them.
 */
#include "host/worldmap/grid_ui_mgr.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/sorting_layer.h"
#include "engine/ui/display_settings.h"
#include "engine/ui/ui_kinds.h"
#include "engine/ui/ui_panel.h"
#include "host/frame/error.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/presentation/billboard.h"
#include "host/presentation/count_down_format.h"
#include "host/worldmap/int32_math.h"
#include "host/worldmap/pooled.h"
#include "host/worldmap/world_map_mgr.h"

namespace host {

namespace {

std::string Where(int32_t x, int32_t y, int32_t id) {
  return std::to_string(x) + ", " + std::to_string(y) + ", " + GCHelp::Instance().GetString(id) +
         ")";
}

}  // namespace

GridUI::GridUI(int32_t id) : ui_component_string_id_(id) {
  GridUIMgr& m = GridUIMgr::Instance();
  engine::GameObject* obj = engine::SceneManager::Instance().CreateGameObject("GridUI");
  go = obj;
  obj->transform().SetParent(&m.GridUIRoot()->transform());
  obj->transform().SetRotation(m.rotation);
  // The sorting layers are shared display settings, so they are set just around the panel's
  // creation and reverted afterwards; an exit between the two calls would leave them on for UI
  // built later.
  m.Set3DUISortingLayer();
  ui_panel = engine::ui::AddUIPanel(*obj, m.GridUIPackageName, GCHelp::Instance().GetString(id),
                                    m.ImageShaderName);
  auto* bb = obj->AddComponent<Billboard>();
  bb->forward = true;
  bb->once = true;
  m.Revert3DUISortingLayer();
  // Runs after the panel is added, because the recursion reaches only children that exist by now.
  SetLayer(obj->transform(), m.Layer);
}

// The panel belongs to the scene object, so it is asked only while that object lives; callers must
// handle null.
engine::ui::GComponent* GridUI::UI() const {
  return go.GetLive() ? ui_panel->ui() : nullptr;
}

void GridUI::SetLayer(engine::Transform& t, int32_t layer) {
  t.gameObject().set_layer(layer);
  for (int i = 0; i < t.childCount(); ++i) SetLayer(*t.GetChild(i), layer);
}

void GridUI::Reset(int32_t p_grid_x, int32_t p_grid_y, float dx, float dz, int32_t p_end_time,
                   int32_t sorting_order) {
  grid_x = p_grid_x;
  grid_y = p_grid_y;
  end_time = p_end_time;
  engine::GameObject* obj = go.GetLive();
  if (!obj) return;
  // A reused panel may still be hidden from a countdown that ran out.
  if (engine::ui::GComponent* ui = UI()) ui->set_visible(true);
  ui_panel->SetSortingOrder(sorting_order, true);
  const int32_t g = WorldMapMgr::Instance().GridSize();
  // Grid y runs along scene x and grid x along scene z: with a grid size of 100 and no offsets,
  // tile (2, 5) lands at (500, 0, 200).
  obj->transform().SetLocalPosition(engine::Vector3(static_cast<float>(wm::Mul32(g, grid_y)) + dx,
                                                    0,
                                                    static_cast<float>(wm::Mul32(g, grid_x)) + dz));
  if (end_time > 0) {
    if (GCTime::Instance().ServerUnixTime() < end_time) {
      GridUIMgr::Instance().AddTimeGridUI(grid_x, grid_y, ui_component_string_id_, this);
    } else {
      // Zero marks the panel as not entered in the dictionary, so Clear will not try to remove it.
      end_time = 0;
      if (engine::ui::GComponent* ui = UI()) ui->set_visible(false);
    }
  }
}

void GridUI::Clear() {
  if (engine::GameObject* obj = go.GetLive()) {
    const float y = obj->transform().localPosition().y;
    obj->transform().SetLocalPosition(engine::Vector3(0, y, 0));
  }
  // A positive end_time means the panel was entered under its current tile and id, even if its
  // time has since run out. Zeroing it keeps a second Clear from removing again.
  if (end_time > 0) {
    end_time = 0;
    GridUIMgr::Instance().RemoveTimeGridUI(grid_x, grid_y, ui_component_string_id_, this);
  }
}

engine::ui::GTextField* GridUI::RemainingText() {
  const std::string& name = GridUIMgr::Instance().RemainingTimeName;
  // A failed search is remembered too: the null stays until the configured name changes, which
  // spares a walk through the panel's children on each call.
  if (!remaining_looked_up_ || name != remaining_text_name_) {
    remaining_text_name_ = name;
    remaining_looked_up_ = true;
    remaining_text_ = nullptr;
    if (engine::ui::GComponent* ui = UI())
      if (engine::ui::GObject* o = engine::ui::FindChildInDepth(*ui, name))
        remaining_text_ = o->asTextField();
  }
  return remaining_text_;
}

void GridUI::CallPerSecond() {
  engine::ui::GComponent* ui = UI();
  const int32_t remaining = wm::Sub32(end_time, GCTime::Instance().ServerUnixTime());
  // An expired panel is hidden but keeps its end_time and its dictionary entry. Erasing the entry
  // here would invalidate the iterator of the manager's loop that calls this; Clear removes it
  // later.
  if (remaining <= 0) {
    if (ui) ui->set_visible(false);
    return;
  }
  if (engine::ui::GTextField* t = RemainingText()) {
    // This refers to the manager's one scratch string, which the next call overwrites, so it must
    // be used at once.
    const std::string& text = GridUIMgr::Instance().RemainingText(remaining);
    if (t->text() != text) t->SetText(text);
  }
}

GridUIMgr& GridUIMgr::Instance() {
  static GridUIMgr* m = new GridUIMgr;
  return *m;
}

GridUIMgr::GridUIMgr()
    : rotation(engine::EulerDegrees(engine::Vector3(50, 45, 0))),
      ImageSortingLayerID(engine::SortingLayer::NameToID("world_image")),
      TextFieldSortingLayerID(engine::SortingLayer::NameToID("world_text")),
      ImageFrontSortingLayerID(engine::SortingLayer::NameToID("world_image_1")),
      TextFieldFrontSortingLayerID(engine::SortingLayer::NameToID("world_text_1")) {
  GridUIRoot();
  GCTime& t = GCTime::Instance();
  // Added to the callback already set, so earlier subscribers keep running. The bound pointer
  // stays valid because Instance never deletes the manager.
  t.SetSecondCallback(t.SecondCallback() + EmptyDelegate::Member<&GridUIMgr::CallPerSecond>(this));
  if (!ViewMgr::Instance().grid_ui_link) ViewMgr::Instance().grid_ui_link = this;
}

engine::GameObject* GridUIMgr::GridUIRoot() {
  return wm::PersistentRoot(root_, "GridUIRoot");
}

const std::string& GridUIMgr::RemainingText(int32_t remaining) {
  FormatRemaining(scratch_, CountDownFormatTemp, remaining);
  return scratch_;
}

GridUI* GridUIMgr::GetGridUIFromPool(int32_t id, int32_t grid_x, int32_t grid_y, float dx, float dz,
                                     int32_t end_time, int32_t sorting_order) {
  // The lookup creates an empty stack for a new id, which is what lets BackGridUIToPool find one
  // when the panel returns.
  std::vector<GridUI*>& stack = grid_ui_pool[id];
  GridUI* ui;
  if (!stack.empty()) {
    ui = stack.back();
    stack.pop_back();
  } else {
    made_.push_back(std::make_unique<GridUI>(id));
    ui = made_.back().get();
  }
  ui->Reset(grid_x, grid_y, dx, dz, end_time, sorting_order);
  return ui;
}

void GridUIMgr::BackGridUIToPool(GridUI* grid_ui) {
  // Done before the lookup, so a panel whose pool is missing is still parked and stops counting
  // down.
  grid_ui->Clear();
  auto it = grid_ui_pool.find(grid_ui->UIComponentStringID());
  if (it == grid_ui_pool.end()) {
    GCIO::Instance().WriteLine("GE_EXC GridUIMgr::BackGridUIToPool can not find pool");
    return;
  }
  it->second.push_back(grid_ui);
}

void GridUIMgr::AddTimeGridUI(int32_t grid_x, int32_t grid_y, int32_t id, GridUI* grid_ui) {
  const int64_t key = WorldMapMgr::Instance().GridObjectToKey(grid_x, grid_y, id);
  if (auto it = time_grid_ui_dict.find(key); it != time_grid_ui_dict.end()) {
    GCIO::Instance().WriteLine("GE_EXC repeat add time grid ui(" + Where(grid_x, grid_y, id));
    // Passes the old panel rather than the new one, since removal erases an entry only for the
    // panel it holds.
    RemoveTimeGridUI(grid_x, grid_y, id, it->second);
  }
  time_grid_ui_dict[key] = grid_ui;
  grid_ui->CallPerSecond();
}

void GridUIMgr::RemoveTimeGridUI(int32_t grid_x, int32_t grid_y, int32_t id, GridUI* grid_ui) {
  const int64_t key = WorldMapMgr::Instance().GridObjectToKey(grid_x, grid_y, id);
  auto it = time_grid_ui_dict.find(key);
  if (it == time_grid_ui_dict.end())
    GCIO::Instance().WriteLine("GE_EXC can not remove time grid ui(" + Where(grid_x, grid_y, id));
  // A panel displaced by a repeated add keeps its end_time, so its later Clear arrives here and
  // may find the newer panel under the same key. The comparison leaves that one counting.
  if (it != time_grid_ui_dict.end() && it->second == grid_ui) {
    time_grid_ui_dict.erase(it);
    return;
  }
  GCIO::Instance().WriteLine("GE_EXC repeat remove time grid ui(" + Where(grid_x, grid_y, id));
}

void GridUIMgr::CallPerSecond() {
  // One label's error is logged and the others still count down.
  for (auto& [key, ui] : time_grid_ui_dict) Guard([ui = ui] { ui->CallPerSecond(); });
}

namespace {
void SetLayers(int32_t image, int32_t text) {
  using engine::ui::DisplayClass;
  auto& s = engine::ui::DisplaySettings::Instance();
  s.SetSortingLayer(DisplayClass::Shape, image);
  s.SetSortingLayer(DisplayClass::SelectionShape, image);
  s.SetSortingLayer(DisplayClass::Image, image);
  s.SetSortingLayer(DisplayClass::TextField, text);
}
}  // namespace

void GridUIMgr::Set3DUISortingLayer() {
  SetLayers(ImageSortingLayerID, TextFieldSortingLayerID);
}
// Stays in force for later panels until Revert3DUISortingLayer is called.
void GridUIMgr::Set3DUIFrontSortingLayer() {
  SetLayers(ImageFrontSortingLayerID, TextFieldFrontSortingLayerID);
}
// Sets all four display classes to layer id 0 instead of restoring earlier values, so nested set
// and revert pairs do not work.
void GridUIMgr::Revert3DUISortingLayer() {
  SetLayers(0, 0);
}

}  // namespace host
