// The world grid's numbers and the tile rectangle's clips, order and end line.
#include <gtest/gtest.h>

#include <limits>

#include "host/worldmap/rect_iter.h"
#include "host/worldmap/screen_mgr.h"
#include "host/worldmap/world_map_mgr.h"
#include "tests/worldmap/worldmap_fixture.h"

namespace {

using host::RectIter;
using host::WorldMapMgr;

class GridTest : public gctest::WorldMapFixture {
 protected:
  WorldMapMgr& w = WorldMapMgr::Instance();
};

TEST_F(GridTest, CoordinatesIndicesAndKeysInThirtyTwoBitArithmetic) {
  w.Init(100, 10);
  EXPECT_EQ(w.world_map_side_view_cnt, 10);
  float x = -1, y = -1, z = -1;
  w.GridPosToGfxXYZ(3, 5, x, y, z);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 6);
  EXPECT_EQ(w.GridPosToIndex(3, 5), 503);
  int32_t gx = 0, gy = 0;
  w.GridIndexToPos(503, gx, gy);
  EXPECT_EQ(gx, 3);
  EXPECT_EQ(gy, 5);
  EXPECT_EQ(w.GridObjectToKey(3, 5, 7), (int64_t{503} << 32) + 7);
  // A negative id borrows from the tile index, as a signed 64-bit sum does.
  EXPECT_EQ(w.GridObjectToKey(3, 5, -1), (int64_t{503} << 32) - 1);
  EXPECT_EQ(w.GridToView(37), 3);
  EXPECT_EQ(w.GridToView(-7), 0);  // truncation toward zero
  EXPECT_EQ(w.ViewPosToIndex(3, 4), 43);
  EXPECT_EQ(w.GridPosToOffsetIndexInView(37, 52), 7 + 10 * 2);
  // Products wrap instead of overflowing.
  w.Init(65536, 10);
  EXPECT_EQ(w.GridPosToIndex(0, 65536), 0);
}

TEST_F(GridTest, AViewSizeOfZeroGivesZeroNotADivisionFault) {
  w.Init(100, 0);
  EXPECT_EQ(w.world_map_side_view_cnt, 0);
  EXPECT_EQ(w.GridToView(37), 0);
  EXPECT_EQ(w.GridPosToOffsetIndexInView(37, 52), 0);
}

TEST_F(GridTest, ResetClipsToTheWorldAndLeavesTheIteratorFinished) {
  w.Init(1000, 10);
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t cx, cy, hw, hh;
    int32_t left, top, right, bottom;  // left == kEmpty: empty
  } const cases[] = {
      {2, 2, 5, 5, 0, 0, 7, 7},
      {998, 0, 5, 5, 993, 0, 999, 5},
      {500, 500, 0, 0, 500, 500, 500, 500},
      {500, 500, kMax, kMax, 0, 0, 999, 999},  // would overflow in 32 bits
      {-kMax, 3, kMax, 1, 0, 2, 0, 4},
      {1200, 5, 5, 5, RectIter::kEmptyBound, RectIter::kEmptyBound, 0, 0},  // beyond the world
      {-10, 5, 5, 5, RectIter::kEmptyBound, RectIter::kEmptyBound, 0, 0},
  };
  for (const Case& c : cases) {
    RectIter r;
    r.BeginIter();
    r.Reset(c.cx, c.cy, c.hw, c.hh);
    EXPECT_TRUE(r.is_end);
    EXPECT_EQ(r.left, c.left) << c.cx << "," << c.cy;
    EXPECT_EQ(r.top, c.top) << c.cx << "," << c.cy;
    EXPECT_EQ(r.right, c.right) << c.cx << "," << c.cy;
    EXPECT_EQ(r.bottom, c.bottom) << c.cx << "," << c.cy;
  }
}

TEST_F(GridTest, IterNextGoesRowByRowThenLogsTheEndLine) {
  w.Init(1000, 10);
  RectIter r;
  int32_t x = 0, y = 0;
  EXPECT_FALSE(r.IterNext(x, y));  // never begun
  EXPECT_EQ(LogCount("RectIter::MoveNext is end"), 1);
  r.Reset(4, 6, 0, 0);
  r.right = 5;
  r.bottom = 7;
  r.BeginIter();
  std::vector<std::pair<int, int>> seen;
  while (r.IterNext(x, y)) seen.emplace_back(x, y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{4, 6}, {5, 6}, {4, 7}, {5, 7}}));
  EXPECT_EQ(LogCount("RectIter::MoveNext is end"), 1);
  EXPECT_FALSE(r.IterNext(x, y));
  EXPECT_EQ(LogCount("RectIter::MoveNext is end"), 2);
  // The empty rectangle ends at once; Assign copies bounds, not the iteration.
  RectIter empty;
  empty.BeginIter();
  EXPECT_FALSE(empty.IterNext(x, y));
  RectIter copy;
  copy.Assign(r);
  EXPECT_TRUE(copy.is_end);
  EXPECT_FALSE(copy.IterNext(x, y));
  EXPECT_EQ(LogCount("RectIter::MoveNext is end"), 3);
  EXPECT_TRUE(copy.IsInRange(5, 7));
  EXPECT_FALSE(copy.IsInRange(6, 7));
}

TEST_F(GridTest, InitScreenMeasuresTheGroundAndTheCentreFollowsTheCamera) {
  w.Init(1000, 10);
  engine::Camera* cam = DownCamera();
  w.InitScreen(*cam);
  EXPECT_EQ(w.device_width_point_cnt, 800);
  EXPECT_EQ(w.device_height_poing_cnt, 600);
  EXPECT_EQ(w.screen_half_width_grid_cnt, 5);
  EXPECT_EQ(w.screen_half_height_grid_cnt, 7);
  EXPECT_FLOAT_EQ(w.camera_max_y, 11);
  EXPECT_NEAR(w.center_delta.y, -11, 1e-4);
  struct Case {
    engine::Vector3 camera;
    int32_t gx, gy;
  } const cases[] = {
      {{5, 11, 7}, 3, 2},
      {{0, 11, -1}, 0, 0},  // c.z = -0.5 truncates to 0, not -1
      {{-2.5f, 11, 0}, 0, -1},
      {{4, 22, 4}, 2, 2},  // twice as high, same orientation: the same ground point
      {{std::numeric_limits<float>::quiet_NaN(), 11, 1e30f},
       std::numeric_limits<int32_t>::max(),
       0},
  };
  for (const Case& c : cases) {
    w.UpdateCameraPosition(c.camera);
    EXPECT_EQ(w.screen_grid_x, c.gx) << c.camera.x << "," << c.camera.z;
    EXPECT_EQ(w.screen_grid_y, c.gy) << c.camera.x << "," << c.camera.z;
  }
  // Inclusive extents.
  w.UpdateCameraPosition(Over(100, 100));
  EXPECT_TRUE(w.IsInScreen(105, 93));
  EXPECT_TRUE(w.IsInScreen(95, 107));
  EXPECT_FALSE(w.IsInScreen(106, 100));
  EXPECT_FALSE(w.IsInScreen(100, 92));
}

TEST_F(GridTest, AnUpdateBeforeInitScreenIsSkippedWithOneWarning) {
  w.Init(100, 10);
  w.UpdateCameraPosition(Over(3, 3));
  w.UpdateCameraPosition(Over(4, 3));
  EXPECT_EQ(w.screen_grid_x, 0);
  EXPECT_EQ(host::ScreenMgr::Instance().screen_center_grid_x, -1);
  EXPECT_EQ(LogCount("GE_EXC WorldMapMgr::UpdateCameraPosition skipped: no screen measured "
                     "(InitScreen) or tile size 0"),
            1);
}

}  // namespace
