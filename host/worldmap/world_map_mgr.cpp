/*
 * Converts between tiles, views, keys and scene positions, and works out which tile lies under the
 * screen centre. Init sets the grid's sizes, which the index and view conversions divide and
 * multiply by. InitScreen measures the visible ground once from a reference pose;
 * UpdateCameraPosition then scales that measurement by the camera's height instead of casting rays
 * again, stores the centre tile and has the screen manager refresh. IsInScreen compares tiles with
 * that stored centre.
 */
#include "host/worldmap/world_map_mgr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "host/frame/gc_io.h"
#include "host/worldmap/int32_math.h"
#include "host/worldmap/screen_mgr.h"

namespace host {

using engine::Vector3;

WorldMapMgr& WorldMapMgr::Instance() {
  // Allocated and never deleted, so it stays usable while other static objects are destroyed at
  // exit.
  static WorldMapMgr* m = new WorldMapMgr;
  return *m;
}

void WorldMapMgr::Init(int32_t p_world_map_side_grid_cnt, int32_t p_view_grid_grid_cnt) {
  world_map_side_grid_cnt = p_world_map_side_grid_cnt;
  view_side_grid_cnt = p_view_grid_grid_cnt;
  world_map_side_view_cnt = wm::Div32(p_world_map_side_grid_cnt, p_view_grid_grid_cnt);
}

namespace {
// The ground point of a ray at the distance the plane test reports (behind the origin
// included, as the engine's test gives it).
Vector3 GroundPoint(const engine::Camera& camera, float sx, float sy) {
  const engine::Plane ground = engine::Plane::FromNormalAndPoint(Vector3(0, 1, 0), Vector3(0));
  engine::Ray ray = camera.ScreenPointToRay(Vector3(sx, sy, 0));
  float enter = 0;
  ground.Raycast(ray, enter);
  return ray.GetPoint(enter);
}
}  // namespace

void WorldMapMgr::InitScreen(const engine::Camera& camera) {
  const auto& app = engine::Application::Instance();
  device_width_point_cnt = app.screenWidth();
  device_height_poing_cnt = app.screenHeight();
  const float w = static_cast<float>(device_width_point_cnt);
  const float h = static_cast<float>(device_height_poing_cnt);
  float min_x = 0, max_x = 0, min_z = 0, max_z = 0;
  const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  for (int i = 0; i < 4; ++i) {
    Vector3 p = GroundPoint(camera, corners[i][0], corners[i][1]);
    min_x = i ? std::min(min_x, p.x) : p.x;
    max_x = i ? std::max(max_x, p.x) : p.x;
    min_z = i ? std::min(min_z, p.z) : p.z;
    max_z = i ? std::max(max_z, p.z) : p.z;
  }
  const double g = grid_size_;
  // Width comes from the z extent because grid x runs along scene z. An extent of 40 with tiles of
  // 2 gives 40 / 2 * 0.5 = 10. Later changes of the tile size do not reach these values, so
  // SetGridSize belongs before this call.
  screen_half_width_grid_cnt = wm::SaturateToInt32((max_z - min_z) / g * 0.5);
  screen_half_height_grid_cnt = wm::SaturateToInt32((max_x - min_x) / g * 0.5);
  const Vector3 position = camera.transform().position();
  center_delta = GroundPoint(camera, w / 2, h / 2) - position;
  camera_max_y = position.y;
}

void WorldMapMgr::UpdateCameraPosition(Vector3 p) {
  // Before InitScreen (or with a tile size of 0) the divisors are 0: skip, said once.
  if (camera_max_y == 0 || grid_size_ == 0 || !std::isfinite(camera_max_y)) {
    if (!skip_reported_)
      GCIO::Instance().WriteLine(
          "GE_EXC WorldMapMgr::UpdateCameraPosition skipped: no screen measured (InitScreen) or "
          "tile size 0");
    skip_reported_ = true;
    return;
  }
  skip_reported_ = false;
  const float k = p.y / camera_max_y;
  // With an unchanged rotation the offset to the ground point grows in proportion to the height.
  // If it was 16 along z at height 20, then at height 10 k is 0.5 and the offset 8, which is 4
  // tiles of size 2.
  const Vector3 c = p + center_delta * k;
  screen_grid_x = wm::SaturateToInt32(static_cast<double>(c.z) / grid_size_);
  screen_grid_y = wm::SaturateToInt32(static_cast<double>(c.x) / grid_size_);
  ScreenMgr::Instance().UpdateScreen();
}

int32_t WorldMapMgr::GridPosToIndex(int32_t grid_x, int32_t grid_y) const {
  // Tiles are numbered along x first: with 100 per side, tile (3, 2) has index 203.
  return wm::Add32(grid_x, wm::Mul32(grid_y, world_map_side_grid_cnt));
}

void WorldMapMgr::GridIndexToPos(int32_t index, int32_t& grid_x, int32_t& grid_y) const {
  grid_x = wm::Mod32(index, world_map_side_grid_cnt);
  grid_y = wm::Div32(index, world_map_side_grid_cnt);
}

int32_t WorldMapMgr::GridToView(int32_t grid_xy) const {
  return wm::Div32(grid_xy, view_side_grid_cnt);
}

int32_t WorldMapMgr::ViewPosToIndex(int32_t view_x, int32_t view_y) const {
  return wm::Add32(view_x, wm::Mul32(view_y, world_map_side_view_cnt));
}

int32_t WorldMapMgr::GridPosToOffsetIndexInView(int32_t grid_x, int32_t grid_y) const {
  // The same numbering inside one view: with 10 tiles per side, tile (13, 27) gives 3 + 10 * 7 =
  // 73.
  return wm::Add32(wm::Mod32(grid_x, view_side_grid_cnt),
                   wm::Mul32(view_side_grid_cnt, wm::Mod32(grid_y, view_side_grid_cnt)));
}

int64_t WorldMapMgr::GridObjectToKey(int32_t grid_x, int32_t grid_y, int32_t string_id) const {
  // Unsigned, so that the shift and the sum wrap instead of overflowing.
  const uint64_t high = static_cast<uint64_t>(static_cast<int64_t>(GridPosToIndex(grid_x, grid_y)))
                        << 32;
  // The tile index fills the upper half, so keys sort by tile and then by string id. A negative id
  // is sign-extended and borrows one from the upper half, yet keys of different pairs stay
  // distinct.
  return static_cast<int64_t>(high + static_cast<uint64_t>(static_cast<int64_t>(string_id)));
}

void WorldMapMgr::GridPosToGfxXYZ(int32_t grid_x, int32_t grid_y, float& x, float& y,
                                  float& z) const {
  x = static_cast<float>(wm::Mul32(grid_y, grid_size_));
  y = 0;
  z = static_cast<float>(wm::Mul32(grid_x, grid_size_));
}

bool WorldMapMgr::IsInScreen(int32_t grid_x, int32_t grid_y) const {
  // Both edges count: centre 50 with a half width of 10 takes tiles 40 to 60. The difference is
  // taken in 64 bits because two int32 values can lie further apart than int32 holds.
  return std::llabs(int64_t{grid_x} - screen_grid_x) <= screen_half_width_grid_cnt &&
         std::llabs(int64_t{grid_y} - screen_grid_y) <= screen_half_height_grid_cnt;
}

}  // namespace host
