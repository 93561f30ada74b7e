// The screen's tiles -> their ground editors: a flat window indexed by the tile position modulo
// its size, so that a step finds, takes and puts tiles without walking a tree or allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace host {

class GridEditor;

class TileDict {
 public:
  // The editor of tile (x, y) (key: its tile index), or null.
  GridEditor* Find(int32_t x, int32_t y, int32_t key) const {
    if (slots_.empty()) return nullptr;
    const Slot& s = slots_[At(x, y)];
    return s.editor && s.key == key ? s.editor : nullptr;
  }
  // Removes the tile's editor and returns it, or null when the tile has none.
  GridEditor* Take(int32_t x, int32_t y, int32_t key) {
    if (slots_.empty()) return nullptr;
    Slot& s = slots_[At(x, y)];
    if (!s.editor || s.key != key) return nullptr;
    --size_;
    return std::exchange(s.editor, nullptr);
  }
  // Sets the tile's editor (replacing the one it had).
  void Put(int32_t x, int32_t y, int32_t key, GridEditor* editor) {
    if (!slots_.empty()) {
      Slot& s = slots_[At(x, y)];
      if (!s.editor || s.key == key) {
        if (!s.editor) ++size_;
        s = Slot{x, y, key, editor};
        return;
      }
    }
    GrowAndPut(x, y, key, editor);
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Every entry in ascending key order (the map order used throughout the map).
  std::map<int32_t, GridEditor*> Ordered() const;
  // Starts loading the slot of tile (x, y), for a step to ask before it puts or takes.
  void Prefetch(int32_t x, int32_t y) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[At(x, y)]);
  }

 private:
  struct Slot {
    int32_t x = 0;
    int32_t y = 0;
    int32_t key = 0;
    GridEditor* editor = nullptr;
  };
  // The window's sides are powers of two (Grow doubles them from 16): masks, not divisions.
  size_t At(int32_t x, int32_t y) const {
    return static_cast<size_t>(static_cast<uint32_t>(y) & (rows_ - 1)) * cols_ +
           (static_cast<uint32_t>(x) & (cols_ - 1));
  }
  // Doubles the window until every entry and (x, y) have slots of their own.
  void Grow(int32_t x, int32_t y);
  void GrowAndPut(int32_t x, int32_t y, int32_t key, GridEditor* editor);

  uint32_t cols_ = 0;
  uint32_t rows_ = 0;
  std::vector<Slot> slots_;
  size_t size_ = 0;
};

}  // namespace host
