// The world grid: tile and scene coordinates (grid x along scene z, grid y along scene x),
// view and tile keys, and the tile under the screen centre, kept current from the camera.
#pragma once

#include <cstdint>

#include "engine/math/types.h"

namespace engine {
class Camera;
}

namespace host {

class WorldMapMgr {
 public:
  static WorldMapMgr& Instance();
  WorldMapMgr(const WorldMapMgr&) = delete;
  WorldMapMgr& operator=(const WorldMapMgr&) = delete;

  int32_t world_map_side_grid_cnt = 0;
  int32_t view_side_grid_cnt = 0;
  int32_t world_map_side_view_cnt = 0;
  engine::Vector3 center_delta{0};
  float camera_max_y = 0;
  int32_t device_width_point_cnt = 0;
  int32_t device_height_poing_cnt = 0;
  int32_t screen_half_width_grid_cnt = 0;
  int32_t screen_half_height_grid_cnt = 0;
  int32_t screen_grid_x = 0;
  int32_t screen_grid_y = 0;

  int32_t GridSize() const { return grid_size_; }
  void SetGridSize(int32_t size) { grid_size_ = size; }

  void Init(int32_t p_world_map_side_grid_cnt, int32_t p_view_grid_grid_cnt);
  // Measures the ground that the camera sees in its reference pose.
  void InitScreen(const engine::Camera& camera);
  // The centre tile from the camera's position; then the screen manager refreshes.
  void UpdateCameraPosition(engine::Vector3 camera_position);

  int32_t GridPosToIndex(int32_t grid_x, int32_t grid_y) const;
  void GridIndexToPos(int32_t index, int32_t& grid_x, int32_t& grid_y) const;
  int32_t GridToView(int32_t grid_xy) const;
  int32_t ViewPosToIndex(int32_t view_x, int32_t view_y) const;
  int32_t GridPosToOffsetIndexInView(int32_t grid_x, int32_t grid_y) const;
  int64_t GridObjectToKey(int32_t grid_x, int32_t grid_y, int32_t string_id) const;
  void GridPosToGfxXYZ(int32_t grid_x, int32_t grid_y, float& x, float& y, float& z) const;
  bool IsInScreen(int32_t grid_x, int32_t grid_y) const;

 private:
  WorldMapMgr() = default;
  int32_t grid_size_ = 2;
  // Set once a skipped update was reported, until an update runs again.
  bool skip_reported_ = false;
};

}  // namespace host
