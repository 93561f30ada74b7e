#include "host/worldmap/resource_rect_info.h"

#include <string>

#include "engine/assets/prefab.h"
#include "host/assets/gc_prefab.h"
#include "host/worldmap/grid_editor_mgr.h"

namespace host {

void ResourceRectInfo::Reset(bool p_only_middle) {
  only_middle = p_only_middle || id == 1;
  surface_prefab_list.clear();
  const std::string& prefix = GridEditorMgr::Instance().surface_prefab_ab_prefix;
  for (int i = only_middle ? 5 : 1; i <= (only_middle ? 5 : 9); ++i) {
    const std::string path =
        prefix + "_" + std::to_string(id) + "_" + std::to_string(i) + ".prefab.ab";
    surface_prefab_list.emplace_back(
        dynamic_cast<engine::Prefab*>(GCPrefab::Instance().LoadPrefab(path)));
  }
}

namespace {
enum Band { kLow, kMiddle, kHigh, kNone };
// Tested low first, so that an area narrower than two blocks takes the low band's piece.
Band BandOf(int64_t v, int64_t s, int64_t e, int64_t sq) {
  if (s <= v && v < s + sq) return kLow;
  if (s + sq <= v && v < e - sq) return kMiddle;
  if (e - sq <= v && v < e) return kHigh;
  return kNone;
}
}  // namespace

engine::Prefab* ResourceRectInfo::GetSurfacePrefab(int32_t x, int32_t y,
                                                   int32_t& type_index) const {
  const int64_t sq = GridEditorMgr::Instance().square_grid;
  int piece = 4;
  if (only_middle) {
    piece = 0;
  } else {
    const Band bx = BandOf(x, start_x, end_x, sq), by = BandOf(y, start_y, end_y, sq);
    const int by_index = by == kLow ? 0 : (by == kMiddle ? 1 : (by == kHigh ? 2 : -1));
    if (bx == kLow && by_index >= 0)
      piece = 6 + by_index;
    else if (bx == kMiddle && by == kLow)
      piece = 3;
    else if (bx == kMiddle && by == kHigh)
      piece = 5;
    else if (bx == kHigh && by_index >= 0)
      piece = by_index;
  }
  type_index = piece | static_cast<int32_t>(static_cast<uint32_t>(id) << 8);
  if (piece >= static_cast<int>(surface_prefab_list.size())) return nullptr;
  return surface_prefab_list[piece].GetLive();
}

int32_t ResourceRectInfo::GetDecorate(int32_t grid_x, int32_t grid_y) const {
  int q[4] = {7, 7, 7, 7};
  // In 64 bits: sx - 1 and ey - 1 of the extreme bounds must not overflow.
  const int64_t x = grid_x, y = grid_y, sx = start_x, sy = start_y, ex = end_x, ey = end_y;
  // The columns just outside along grid x: quarters q2, q3 face an area to the high x side
  // (the low column), q0, q1 one to the low x side.
  auto column = [&](int lo, int hi) {
    if (y == sy - 1) {
      q[hi] = 6;
    } else if (y == sy) {
      q[lo] = 4;
      q[hi] = 2;
    } else if (y == ey) {
      q[lo] = 6;
    } else if (y == ey - 1) {
      q[lo] = 2;
      q[hi] = 4;
    } else if (sy - 1 < y && y < ey) {
      q[lo] = 2;
      q[hi] = 2;
    }
  };
  if (x == sx - 1)
    column(2, 3);
  else if (x == ex)
    column(0, 1);
  // The rows just outside along grid y, overriding the columns.
  if (y == sy - 1) {
    if (x == sx - 1) {
      q[3] = 6;
    } else if (x == sx) {
      q[1] = 5;
      q[3] = 3;
    } else if (x == ex) {
      q[1] = 6;
    } else if (x == ex - 1) {
      q[1] = 3;
      q[3] = 5;
    } else if (sx - 1 < x && x < ex) {
      q[1] = 3;
      q[3] = 3;
    }
  } else if (y == ey) {
    if (x == sx - 1) {
      q[2] = 6;
    } else if (x == sx) {
      q[2] = 3;
      q[0] = 5;
    } else if (x == ex) {
      q[0] = 6;
    } else if (x == ex - 1) {
      q[2] = 5;
      q[0] = 3;
    } else if (sx - 1 < x && x < ex) {
      q[2] = 3;
      q[0] = 3;
    }
  }
  return (q[3] << 12) | (q[2] << 8) | (q[1] << 4) | q[0];
}

}  // namespace host
