// The screen step's pieces: the rectangle difference (against a plain scan of both
// rectangles) and the flat tile window (growth, collisions, ascending order).
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "host/worldmap/rect_diff.h"
#include "host/worldmap/rect_iter.h"
#include "host/worldmap/tile_dict.h"

namespace {

using host::RectIter;
using Tiles = std::vector<std::pair<int32_t, int32_t>>;

RectIter Rect(int32_t l, int32_t t, int32_t r, int32_t b) {
  RectIter out;
  out.left = l;
  out.top = t;
  out.right = r;
  out.bottom = b;
  return out;
}
RectIter Empty() {
  RectIter out;
  out.SetEmpty();
  return out;
}

// The tiles of a outside b, by the rectangle's own iterator.
Tiles Scan(RectIter a, const RectIter& b) {
  Tiles out;
  int32_t x = 0, y = 0;
  a.BeginIter();
  while (a.IterNext(x, y))
    if (!b.IsInRange(x, y)) out.emplace_back(x, y);
  return out;
}

TEST(RectDiffTest, VisitsExactlyTheTilesOutsideTheOtherInIterationOrder) {
  const struct {
    const char* what;
    RectIter a, b;
  } cases[] = {
      {"step right", Rect(10, 10, 20, 18), Rect(11, 10, 21, 18)},
      {"step left", Rect(10, 10, 20, 18), Rect(9, 10, 19, 18)},
      {"step down", Rect(10, 10, 20, 18), Rect(10, 11, 20, 19)},
      {"step up", Rect(10, 10, 20, 18), Rect(10, 9, 20, 17)},
      {"diagonal", Rect(10, 10, 20, 18), Rect(11, 11, 21, 19)},
      {"disjoint (teleport)", Rect(0, 0, 5, 5), Rect(100, 100, 105, 105)},
      {"same", Rect(3, 3, 9, 9), Rect(3, 3, 9, 9)},
      {"inside the other", Rect(4, 4, 6, 6), Rect(0, 0, 10, 10)},
      {"around the other", Rect(0, 0, 10, 10), Rect(4, 4, 6, 6)},
      {"clipped at the world's corner", Rect(0, 0, 4, 3), Rect(0, 0, 5, 4)},
      {"against an empty one", Rect(2, 2, 4, 4), Empty()},
      {"empty against one", Empty(), Rect(2, 2, 4, 4)},
      {"one tile", Rect(7, 7, 7, 7), Rect(8, 7, 8, 7)},
  };
  for (const auto& c : cases) {
    Tiles got;
    host::wm::ForEachNotIn(c.a, c.b, [&](int32_t x, int32_t y) { got.emplace_back(x, y); });
    EXPECT_EQ(got, Scan(c.a, c.b)) << c.what;
  }
}

TEST(RectDiffTest, FinishLeavesTheIteratorAsAWholeIterationWould) {
  for (RectIter r : {Rect(2, 3, 6, 8), Empty()}) {
    RectIter walked = r;
    int32_t x = 0, y = 0;
    walked.BeginIter();
    while (walked.IterNext(x, y)) {
    }
    host::wm::FinishIter(r);
    EXPECT_EQ(r.iter_x, walked.iter_x);
    EXPECT_EQ(r.iter_y, walked.iter_y);
    EXPECT_TRUE(r.is_end);
  }
}

host::GridEditor* Editor(int n) {
  return reinterpret_cast<host::GridEditor*>(static_cast<uintptr_t>(n) * 16);
}

TEST(TileDictTest, KeepsEveryTileApartAsTheWindowGrows) {
  constexpr int32_t kSide = 1200;
  host::TileDict d;
  std::map<int32_t, host::GridEditor*> want;
  // Tiles that share slots of smaller windows: 16, 32 and 64 apart on either axis.
  const std::pair<int32_t, int32_t> tiles[] = {{0, 0},  {16, 0}, {0, 16}, {16, 16}, {64, 3},
                                               {3, 64}, {96, 5}, {5, 96}, {48, 48}, {17, 1}};
  int n = 1;
  for (auto [x, y] : tiles) {
    const int32_t key = x + y * kSide;
    d.Put(x, y, key, Editor(n));
    want[key] = Editor(n++);
  }
  EXPECT_EQ(d.size(), want.size());
  EXPECT_EQ(d.Ordered(), want);
  for (auto [x, y] : tiles) EXPECT_EQ(d.Find(x, y, x + y * kSide), want[x + y * kSide]);
  // A tile never put, whose slot another tile holds, is absent.
  EXPECT_EQ(d.Find(32, 0, 32), nullptr);
  EXPECT_EQ(d.Take(32, 0, 32), nullptr);
  // Replacing keeps the count; taking empties the tile once.
  d.Put(16, 0, 16, Editor(99));
  EXPECT_EQ(d.size(), want.size());
  EXPECT_EQ(d.Take(16, 0, 16), Editor(99));
  EXPECT_EQ(d.Take(16, 0, 16), nullptr);
  EXPECT_EQ(d.size(), want.size() - 1);
}

}  // namespace
