/*
 * Clips a centre-and-extent rectangle to the square world and walks its tiles row by row. Setting
 * the bounds leaves the iterator finished, so BeginIter has to run before IterNext yields a tile.
 */
#include "host/worldmap/rect_iter.h"

#include "host/frame/gc_io.h"
#include "host/worldmap/int32_math.h"
#include "host/worldmap/world_map_mgr.h"

namespace host {

RectIter& RectIter::Instance() {
  static RectIter* r = new RectIter;
  return *r;
}

void RectIter::Reset(int32_t center_x, int32_t center_y, int32_t half_width, int32_t half_height) {
  // In 64 bits, so that a far centre or a large margin cannot overflow before the clip.
  const int32_t last = WorldMapMgr::Instance().world_map_side_grid_cnt - 1;
  const int64_t l = int64_t{center_x} - half_width, r = int64_t{center_x} + half_width;
  const int64_t t = int64_t{center_y} - half_height, b = int64_t{center_y} + half_height;
  is_end = true;
  // Tested before the clip, which would otherwise pull a rectangle wholly outside onto the border:
  // with last = 9, columns 12 to 14 would both clip to 9.
  if (last < 0 || l > last || t > last || r < 0 || b < 0 || l > r || t > b) {
    SetEmpty();
    return;
  }
  left = wm::Clip64(l, 0, last);
  top = wm::Clip64(t, 0, last);
  right = wm::Clip64(r, 0, last);
  bottom = wm::Clip64(b, 0, last);
}

void RectIter::BeginIter() {
  iter_x = left;
  iter_y = top;
  is_end = false;
}

bool RectIter::IterNext(int32_t& x, int32_t& y) {
  x = -1;
  y = -1;
  if (is_end) {
    GCIO::Instance().WriteLine("RectIter::MoveNext is end");
    return false;
  }
  // The call after the last tile ends quietly; only a further one is logged. An empty rectangle
  // ends here at once, its top lying beyond bottom 0.
  if (iter_y > bottom) {
    is_end = true;
    return false;
  }
  x = iter_x;
  y = iter_y;
  if (iter_x >= right) {
    iter_x = left;
    ++iter_y;
  } else {
    ++iter_x;
  }
  return true;
}

void RectIter::SetEmpty() {
  left = top = kEmptyBound;
  right = bottom = 0;
}

void RectIter::Assign(const RectIter& another) {
  left = another.left;
  right = another.right;
  top = another.top;
  bottom = another.bottom;
}

}  // namespace host
