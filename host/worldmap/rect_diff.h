// The tiles of one rectangle that are not in another, in the row-by-row order of the first's
// iterator, visiting only those tiles: a step costs what enters and leaves, not the screen.
#pragma once

#include <algorithm>
#include <cstdint>

#include "host/worldmap/rect_iter.h"

namespace host::wm {

// Calls f(x, y) for each tile of a outside b, as a's iteration would meet them.
template <class F>
void ForEachNotIn(const RectIter& a, const RectIter& b, F&& f) {
  if (a.IsEmpty()) return;
  const int64_t al = a.left, ar = a.right, bl = b.left, br = b.right;
  // Inside b's rows, the parts of a row left and right of b.
  const int64_t left_end = std::min(ar, bl - 1), right_begin = std::max(al, br + 1);
  const bool sides = b.IsEmpty() || left_end >= al || right_begin <= ar;
  for (int64_t y = a.top; y <= a.bottom; ++y) {
    const auto row = static_cast<int32_t>(y);
    if (b.IsEmpty() || y < b.top || y > b.bottom) {
      for (int64_t x = al; x <= ar; ++x) f(static_cast<int32_t>(x), row);
      continue;
    }
    if (!sides) {
      y = std::min<int64_t>(a.bottom, b.bottom);  // the rows of b add nothing
      continue;
    }
    for (int64_t x = al; x <= left_end; ++x) f(static_cast<int32_t>(x), row);
    for (int64_t x = right_begin; x <= ar; ++x) f(static_cast<int32_t>(x), row);
  }
}

// Leaves r's iterator where a whole iteration would have left it.
inline void FinishIter(RectIter& r) {
  r.iter_x = r.left;
  r.iter_y = r.IsEmpty() ? r.top : r.bottom + 1;
  r.is_end = true;
}

}  // namespace host::wm
