// The screen manager: follows the centre tile, gives each tile entering the screen rectangle
// a ground editor and takes it from each tile leaving, then has the ground surfaces shown.
#pragma once

#include <cstdint>

#include "host/worldmap/rect_iter.h"
#include "host/worldmap/tile_dict.h"

namespace host {

class GridEditor;

class ScreenMgr {
 public:
  static ScreenMgr& Instance();
  ScreenMgr(const ScreenMgr&) = delete;
  ScreenMgr& operator=(const ScreenMgr&) = delete;

  int32_t screen_center_grid_x = -1;
  int32_t screen_center_grid_y = -1;
  RectIter screen_rect;
  RectIter temp_rect;
  // Tile index -> the tile's ground editor (Ordered(): ascending key order, the map order).
  TileDict grid_editor_dict;

  int32_t ExtendRingCnt() const { return extend_ring_cnt_; }
  void SetExtendRingCnt(int32_t n) { extend_ring_cnt_ = n; }
  // Does nothing while the centre tile stays the same.
  void UpdateScreen();

 private:
  ScreenMgr() = default;
  int32_t extend_ring_cnt_ = 1;
};

}  // namespace host
