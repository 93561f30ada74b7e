/*
 * Keeps the labels and objects placed in each map area and gives them back to their pools. A view
 * files its items under a key made from tile and string id, so a second item of the same kind on
 * one tile is refused. Labels go through the link held by ViewMgr, objects straight to
 * GridObjectMgr. ViewMgr files the views by area index and reuses removed ones, which are cleared
 * before they become idle.
 */
#include "host/worldmap/view_mgr.h"

#include <string>

#include "host/frame/gc_help.h"
#include "host/frame/gc_io.h"
#include "host/worldmap/grid_object.h"
#include "host/worldmap/grid_ui_mgr.h"
#include "host/worldmap/pooled.h"
#include "host/worldmap/world_map_mgr.h"

namespace host {

namespace {
std::string Tile(int32_t x, int32_t y) {
  return std::to_string(x) + ", " + std::to_string(y);
}
std::string Name(int32_t string_id) {
  return GCHelp::Instance().GetString(string_id);
}
}  // namespace

// Offsets arrive as whole ten-thousandths, so dx_10000 = 2500 reaches the pool as 0.25. A null
// result means that nothing was filed.
GridUI* View::AddGridUI(int32_t grid_x, int32_t grid_y, int32_t ui_component_string_id,
                        int32_t dx_10000, int32_t dz_10000, int32_t end_time,
                        int32_t sorting_order) {
  const int64_t key =
      WorldMapMgr::Instance().GridObjectToKey(grid_x, grid_y, ui_component_string_id);
  if (grid_ui_dict.count(key)) {
    GCIO::Instance().WriteLine("GE_EXC View::AddGridUI repeat grid ui(" + Tile(grid_x, grid_y) +
                               "," + Name(ui_component_string_id) + ")");
    return nullptr;
  }
  // The map's own label pool serves views unless another one was set.
  if (!ViewMgr::Instance().grid_ui_link) GridUIMgr::Instance();
  // Read only after the call above, so that a link set while the pool is made is seen here.
  GridUILink* link = ViewMgr::Instance().grid_ui_link;
  if (!link) {
    GCIO::Instance().WriteLine("GE_EXC View::AddGridUI no grid ui pool(" + Tile(grid_x, grid_y) +
                               "," + Name(ui_component_string_id) + ")");
    return nullptr;
  }
  GridUI* ui = link->GetGridUIFromPool(
      ui_component_string_id, grid_x, grid_y, static_cast<float>(dx_10000) / 10000.f,
      static_cast<float>(dz_10000) / 10000.f, end_time, sorting_order);
  // A null label is not filed, so a later try on the same tile is not refused as a repeat.
  if (ui) grid_ui_dict[key] = ui;
  return ui;
}

void View::RemoveGridUI(int32_t grid_x, int32_t grid_y, int32_t ui_component_string_id) {
  auto it = grid_ui_dict.find(
      WorldMapMgr::Instance().GridObjectToKey(grid_x, grid_y, ui_component_string_id));
  if (it == grid_ui_dict.end()) {
    GCIO::Instance().WriteLine("GE_EXC View::RemoveGridUI not find grid ui(" +
                               Tile(grid_x, grid_y) + "," + Name(ui_component_string_id) + ")");
    return;
  }
  GridUI* ui = it->second;
  // The entry is erased before the label goes back, so the view no longer refers to a label that
  // the pool may hand to another tile.
  grid_ui_dict.erase(it);
  if (GridUILink* link = ViewMgr::Instance().grid_ui_link) link->BackGridUIToPool(ui);
}

GridObject* View::AddGridObject(int32_t grid_x, int32_t grid_y, int32_t ab_path_string_id,
                                int32_t pos_enum, int32_t ring_cnt) {
  // Neither pos_enum nor ring_cnt is part of the key: two objects differing only in those cannot
  // share a tile, and RemoveGridObject needs neither.
  const int64_t key = WorldMapMgr::Instance().GridObjectToKey(grid_x, grid_y, ab_path_string_id);
  if (grid_object_dict.count(key)) {
    GCIO::Instance().WriteLine("GE_EXC View::AddGridObject repeat grid object(" +
                               std::to_string(key) + ", " + Tile(grid_x, grid_y) + "," +
                               Name(ab_path_string_id) + ")");
    return nullptr;
  }
  GridObject* obj =
      GridObjectMgr::Instance().GetGridObjectFromPool(ab_path_string_id, grid_x, grid_y, pos_enum);
  // The pool call does not take ring_cnt, so it is passed on separately each time an object is
  // taken.
  obj->SetParmInt(ring_cnt);
  grid_object_dict[key] = obj;
  return obj;
}

void View::RemoveGridObject(int32_t grid_x, int32_t grid_y, int32_t ab_path_string_id) {
  auto it = grid_object_dict.find(
      WorldMapMgr::Instance().GridObjectToKey(grid_x, grid_y, ab_path_string_id));
  if (it == grid_object_dict.end()) {
    GCIO::Instance().WriteLine("GE_EXC View::RemoveGridObject not find grid object(" +
                               Tile(grid_x, grid_y) + "," + Name(ab_path_string_id) + ")");
    return;
  }
  GridObject* obj = it->second;
  grid_object_dict.erase(it);
  GridObjectMgr::Instance().BackGridObjectToPool(obj);
}

// Gives everything back first and empties the dictionaries afterwards, so neither loop erases from
// the map it is walking.
void View::Clear() {
  if (GridUILink* link = ViewMgr::Instance().grid_ui_link)
    for (auto& [key, ui] : grid_ui_dict) link->BackGridUIToPool(ui);
  for (auto& [key, obj] : grid_object_dict) GridObjectMgr::Instance().BackGridObjectToPool(obj);
  grid_ui_dict.clear();
  grid_object_dict.clear();
}

// Made at first use and never destroyed, so it stays usable while other static objects are torn
// down at exit.
ViewMgr& ViewMgr::Instance() {
  static ViewMgr* m = new ViewMgr;
  return *m;
}

// A repeated area is logged, yet the caller still gets the existing view with its contents
// untouched, where a repeated label or object gives null.
View* ViewMgr::AddView(int32_t area_x, int32_t area_y) {
  const int32_t key = WorldMapMgr::Instance().ViewPosToIndex(area_x, area_y);
  if (auto it = view_dict.find(key); it != view_dict.end()) {
    GCIO::Instance().WriteLine("GE_EXC, ViewMgr::AddView repeat view(" + Tile(area_x, area_y) +
                               ") index is " + std::to_string(key));
    return it->second;
  }
  View* view = wm::TakeOrMake(view_pool, made_);
  // Clear empties only the two dictionaries, so a reused view is given its new area here.
  view->Reset(area_x, area_y);
  view_dict[key] = view;
  return view;
}

void ViewMgr::RemoveView(int32_t area_x, int32_t area_y) {
  const int32_t key = WorldMapMgr::Instance().ViewPosToIndex(area_x, area_y);
  auto it = view_dict.find(key);
  if (it == view_dict.end()) {
    GCIO::Instance().WriteLine("GE_EXC ViewMgr::RemoveViewFromDict can not find view(" +
                               Tile(area_x, area_y) + ") index is " + std::to_string(key));
    return;
  }
  View* view = it->second;
  // Labels and objects go back to their pools now, not when the idle view is next taken.
  view->Clear();
  view_dict.erase(it);
  view_pool.push_back(view);
}

// An area without a view is an ordinary answer here: it gives null and, unlike in RemoveView, logs
// nothing.
View* ViewMgr::GetView(int32_t area_x, int32_t area_y) const {
  auto it = view_dict.find(WorldMapMgr::Instance().ViewPosToIndex(area_x, area_y));
  return it == view_dict.end() ? nullptr : it->second;
}

}  // namespace host
