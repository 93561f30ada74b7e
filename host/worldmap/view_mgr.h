// Views: square blocks of tiles that scripts open and fill with labels and grid objects,
// keyed per tile and template; closing a view returns all of it to the pools. Views pool.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace host {

class GridObject;
class GridUI;

// The labels' pool. The label layer provides it; until one is set, views place no labels.
class GridUILink {
 public:
  virtual ~GridUILink() = default;
  // The label placed on the tile, or null.
  virtual GridUI* GetGridUIFromPool(int32_t ui_component_string_id, int32_t grid_x, int32_t grid_y,
                                    float dx, float dz, int32_t end_time,
                                    int32_t sorting_order) = 0;
  virtual void BackGridUIToPool(GridUI* grid_ui) = 0;
};

class View {
 public:
  int32_t view_x = 0;
  int32_t view_y = 0;
  // Tile key -> label / object, in ascending key order (the map order used throughout).
  std::map<int64_t, GridUI*> grid_ui_dict;
  std::map<int64_t, GridObject*> grid_object_dict;

  // The placed label, or null after a warning.
  GridUI* AddGridUI(int32_t grid_x, int32_t grid_y, int32_t ui_component_string_id,
                    int32_t dx_10000, int32_t dz_10000, int32_t end_time, int32_t sorting_order);
  void RemoveGridUI(int32_t grid_x, int32_t grid_y, int32_t ui_component_string_id);
  // The placed object, or null after a warning.
  GridObject* AddGridObject(int32_t grid_x, int32_t grid_y, int32_t ab_path_string_id,
                            int32_t pos_enum, int32_t ring_cnt);
  void RemoveGridObject(int32_t grid_x, int32_t grid_y, int32_t ab_path_string_id);
  void Reset(int32_t p_view_x, int32_t p_view_y) {
    view_x = p_view_x;
    view_y = p_view_y;
  }
  // Labels, then objects, back to their pools; both maps emptied.
  void Clear();
};

class ViewMgr {
 public:
  static ViewMgr& Instance();
  ViewMgr(const ViewMgr&) = delete;
  ViewMgr& operator=(const ViewMgr&) = delete;

  std::vector<View*> view_pool;
  std::map<int32_t, View*> view_dict;
  GridUILink* grid_ui_link = nullptr;

  View* AddView(int32_t area_x, int32_t area_y);
  void RemoveView(int32_t area_x, int32_t area_y);
  View* GetView(int32_t area_x, int32_t area_y) const;
  int32_t ViewCnt() const { return static_cast<int32_t>(view_dict.size()); }

 private:
  ViewMgr() = default;
  std::deque<View> made_;
};

}  // namespace host
