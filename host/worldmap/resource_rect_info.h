// A resource area of the ground: its bounds, its nine-slice surface pieces and the border
// decoration codes of the tiles around it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class Prefab;
}

namespace host {

class ResourceRectInfo {
 public:
  int32_t id = 0;
  // Holds the tiles start <= v < end on both axes.
  int32_t start_x = 0;
  int32_t start_y = 0;
  int32_t end_x = 0;
  int32_t end_y = 0;
  // Entry k holds piece k + 1; an only-middle area's one entry holds piece 5.
  std::vector<engine::WeakRef<engine::Prefab>> surface_prefab_list;
  bool only_middle = false;

  // Loads the piece templates "{prefix}_{id}_{piece}.prefab.ab" (area 1 is only-middle).
  void Reset(bool p_only_middle);
  bool Contains(int32_t x, int32_t y) const {
    return start_x <= x && x < end_x && start_y <= y && y < end_y;
  }
  // The nine-slice piece for a tile inside the area, for blocks of square_grid tiles.
  engine::Prefab* GetSurfacePrefab(int32_t x, int32_t y, int32_t& type_index) const;
  // Four 4-bit quarter values: 7 plain, 2..6 the border facing this area.
  int32_t GetDecorate(int32_t grid_x, int32_t grid_y) const;
};

}  // namespace host
