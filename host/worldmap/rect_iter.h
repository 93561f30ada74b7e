// An inclusive rectangle of tiles, clipped to the world, with a resumable row-by-row
// iterator; the screen manager diffs two of them to find the tiles entering and leaving.
#pragma once

#include <cstdint>

namespace host {

class RectIter {
 public:
  static constexpr int32_t kEmptyBound = 2147483647;
  // The shared rectangle for scripts.
  static RectIter& Instance();

  int32_t left = kEmptyBound;
  int32_t top = kEmptyBound;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t iter_x = 0;
  int32_t iter_y = 0;
  bool is_end = true;

  // Centre +- half extents clipped to the world; a rectangle with no tile in the world is
  // empty. Leaves the iterator finished.
  void Reset(int32_t center_x, int32_t center_y, int32_t half_width, int32_t half_height);
  void ResetRing(int32_t center_x, int32_t center_y, int32_t ring_cnt) {
    Reset(center_x, center_y, ring_cnt, ring_cnt);
  }
  void BeginIter();
  // The next tile, row by row; false (and -1, -1) at the end.
  bool IterNext(int32_t& x, int32_t& y);
  bool IsInRange(int32_t x, int32_t y) const {
    return left <= x && x <= right && top <= y && y <= bottom;
  }
  bool IsEmpty() const { return left == kEmptyBound && top == kEmptyBound; }
  void SetEmpty();
  // Copies the bounds only; the iteration stays as it was.
  void Assign(const RectIter& another);
};

}  // namespace host
