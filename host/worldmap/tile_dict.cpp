/*
 * The slow path of the tile window, taken when Put finds no slots or another tile in its place.
 * The window is rebuilt larger until no two entries collide, and Put then runs again.
 */
#include "host/worldmap/tile_dict.h"

namespace host {

void TileDict::GrowAndPut(int32_t x, int32_t y, int32_t key, GridEditor* editor) {
  Grow(x, y);
  Put(x, y, key, editor);
}

void TileDict::Grow(int32_t x, int32_t y) {
  std::vector<Slot> entries;
  entries.reserve(size_ + 1);
  for (const Slot& s : slots_)
    if (s.editor) entries.push_back(s);
  entries.push_back(Slot{x, y, 0, nullptr});  // only its place has to be free
  uint32_t c = cols_ ? cols_ : 16, r = rows_ ? rows_ : 16;
  // Each size is tried on a scratch table before the real slots change. In one row, x = 3 and x =
  // 19 share column 3 of 16, but part at 32.
  for (;;) {
    std::vector<const Slot*> owner(static_cast<size_t>(c) * r, nullptr);
    const Slot* a = nullptr;
    const Slot* b = nullptr;
    for (const Slot& e : entries) {
      const size_t at =
          static_cast<size_t>(static_cast<uint32_t>(e.y) % r) * c + static_cast<uint32_t>(e.x) % c;
      if (owner[at]) {
        a = owner[at];
        b = &e;
        break;
      }
      owner[at] = &e;
    }
    if (!a) break;
    // Two tiles a multiple of the width apart share a column: widen; else heighten.
    if (a->x != b->x)
      c *= 2;
    else
      r *= 2;
  }
  cols_ = c;
  rows_ = r;
  slots_.assign(static_cast<size_t>(c) * r, Slot{});
  // The placeholder is dropped before the refill, leaving its slot free for the Put that follows.
  entries.pop_back();
  for (const Slot& e : entries) slots_[At(e.x, e.y)] = e;
}

std::map<int32_t, GridEditor*> TileDict::Ordered() const {
  std::map<int32_t, GridEditor*> out;
  for (const Slot& s : slots_)
    if (s.editor) out.emplace(s.key, s.editor);
  return out;
}

}  // namespace host
