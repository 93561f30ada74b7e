// The screen manager's rectangle diff and the views that scripts fill with grid objects.
#include <gtest/gtest.h>

#include <set>

#include "host/worldmap/grid_editor_mgr.h"
#include "host/worldmap/grid_object.h"
#include "host/worldmap/screen_mgr.h"
#include "host/worldmap/view_mgr.h"
#include "tests/worldmap/worldmap_fixture.h"

namespace {

using host::GridEditor;
using host::GridEditorMgr;
using host::ScreenMgr;
using host::ViewMgr;
using host::WorldMapMgr;

// Checks which tiles hold an editor as the camera moves, and how views keep, refuse and recycle
// the objects put in them. The screen tests move the camera and compare the tile sets before and
// after, together with the pool of idle editors. The view tests call the view manager directly and
// need no camera. The world is initialised first in both fixtures, since the tile, view and key
// arithmetic depends on its size of 100 tiles and blocks of 10.
class ScreenTest : public gctest::WorldMapFixture {
 protected:
  void SetUp() override {
    WorldMapFixture::SetUp();
    WorldMapMgr::Instance().Init(100, 10);
    WorldMapMgr::Instance().InitScreen(*DownCamera());
  }
  // Also checks on each call that the dictionary key matches the editor's own coordinates, so a
  // reused editor with a stale position fails here.
  std::set<std::pair<int, int>> Tiles() const {
    std::set<std::pair<int, int>> out;
    for (auto& [index, editor] : ScreenMgr::Instance().grid_editor_dict.Ordered()) {
      EXPECT_EQ(index, WorldMapMgr::Instance().GridPosToIndex(editor->grid_x, editor->grid_y));
      out.emplace(editor->grid_x, editor->grid_y);
    }
    return out;
  }
  static std::set<std::pair<int, int>> Minus(const std::set<std::pair<int, int>>& a,
                                             const std::set<std::pair<int, int>>& b) {
    std::set<std::pair<int, int>> out;
    for (auto& t : a)
      if (!b.count(t)) out.insert(t);
    return out;
  }
};

TEST_F(ScreenTest, OneTileStepsReleaseAndFillExactlyTheColumnOrRowThatMoves) {
  // Half extents 5 and 7 plus the ring of 1: 13 x 17 tiles.
  auto& w = WorldMapMgr::Instance();
  auto& s = ScreenMgr::Instance();
  w.UpdateCameraPosition(Over(50, 50));
  EXPECT_EQ(Tiles().size(), 13u * 17u);
  // Idle plus shown editors is the total in existence. It is taken at the full 13 x 17 size, which
  // no later case exceeds.
  const size_t made = GridEditorMgr::Instance().grid_editor_pool.size() + Tiles().size();
  // A step in x swaps a column of 17 and a step in y a row of 13. At (5, 50) the left edge would
  // be 5 - 6 = -1, so 12 columns remain. At (5, 94) the rows run from 86 to 99, which is 14, and
  // 12 * 14 tiles enter while the old 12 * 17 leave. The cases run in order, each starting from
  // the centre before it.
  struct Case {
    int gx, gy;
    size_t entering, leaving;
  } const cases[] = {
      {51, 50, 17, 17}, {51, 51, 13, 13},  {50, 51, 17, 17},
      {50, 50, 13, 13}, {6, 50, 221, 221},  // a teleport: no overlap
      {5, 50, 0, 17},  // the rectangle is clipped at grid x = 0: a column only leaves
      {4, 50, 0, 17},   {5, 50, 17, 0},    {5, 94, 12 * 14, 12 * 17},  // clipped at y = 99 too
  };
  for (const Case& c : cases) {
    auto before = Tiles();
    w.UpdateCameraPosition(Over(c.gx, c.gy));
    auto after = Tiles();
    // The rectangle's edges are inclusive, hence the + 1 on both sides.
    EXPECT_EQ(after.size(), static_cast<size_t>(s.screen_rect.right - s.screen_rect.left + 1) *
                                (s.screen_rect.bottom - s.screen_rect.top + 1));
    EXPECT_EQ(Minus(after, before).size(), c.entering) << c.gx << "," << c.gy;
    EXPECT_EQ(Minus(before, after).size(), c.leaving) << c.gx << "," << c.gy;
  }
  // Editors are reused: no more were ever made than the largest rectangle needs.
  EXPECT_EQ(GridEditorMgr::Instance().grid_editor_pool.size() + Tiles().size(), made);
}

TEST_F(ScreenTest, AMoveInsideOneTileTouchesNoEditor) {
  auto& w = WorldMapMgr::Instance();
  w.UpdateCameraPosition(Over(50, 50));
  // Holds the editor pointers as well as the keys, so swapping two editors between tiles would
  // fail the comparison too.
  auto dict = ScreenMgr::Instance().grid_editor_dict.Ordered();
  const size_t idle = GridEditorMgr::Instance().grid_editor_pool.size();
  for (float d : {0.1f, 0.5f, 0.9f}) {
    // The offsets come to -0.81, -0.45 and -0.09 on both axes, small enough to keep the same
    // centre tile.
    engine::Vector3 p = Over(50, 50) + engine::Vector3(d - 1, 0, d - 1) * 0.9f;
    w.UpdateCameraPosition(p);
    EXPECT_EQ(ScreenMgr::Instance().grid_editor_dict.Ordered(), dict);
    EXPECT_EQ(GridEditorMgr::Instance().grid_editor_pool.size(), idle);
  }
}

class ViewTest : public gctest::WorldMapFixture {
 protected:
  void SetUp() override {
    WorldMapFixture::SetUp();
    WorldMapMgr::Instance().Init(100, 10);
  }
  ViewMgr& v = ViewMgr::Instance();
};

TEST_F(ViewTest, AddViewTwiceWarnsOnceAndRemovedViewsComeBackEmptyElsewhere) {
  const int32_t city = Template("city");
  host::View* a = v.AddView(2, 3);
  EXPECT_EQ(v.AddView(2, 3), a);
  EXPECT_EQ(v.ViewCnt(), 1);
  // The index is y * 10 + x, so view (2, 3) gives 32. The repeated call logs this and returns the
  // view already there.
  EXPECT_EQ(LogCount("GE_EXC, ViewMgr::AddView repeat view(2, 3) index is 32"), 1);
  host::GridObject* obj = a->AddGridObject(21, 33, city, 1, 4);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->ParmInt(), 4);
  v.RemoveView(2, 3);
  EXPECT_EQ(v.GetView(2, 3), nullptr);
  // Removing the view hands its object back to the pool of its template rather than leaving it
  // with the idle view.
  EXPECT_EQ(host::GridObjectMgr::Instance().grid_prefab_pool.at(city).grid_object_pool.size(), 1u);
  v.RemoveView(2, 3);
  EXPECT_EQ(LogCount("GE_EXC ViewMgr::RemoveViewFromDict can not find view(2, 3) index is 32"), 1);
  host::View* b = v.AddView(5, 6);
  // The same View object is reused, so its coordinates must be overwritten and its dictionary
  // emptied, as checked next.
  EXPECT_EQ(b, a);
  EXPECT_EQ(b->view_x, 5);
  EXPECT_EQ(b->view_y, 6);
  EXPECT_TRUE(b->grid_object_dict.empty());
  EXPECT_EQ(v.GetView(5, 6), b);
}

TEST_F(ViewTest, ObjectsAreKeyedPerTileAndTemplate) {
  const int32_t city = Template("city"), flag = Template("flag");
  host::View* view = v.AddView(0, 0);
  host::GridObject* a = view->AddGridObject(3, 5, city, 0, 0);
  host::GridObject* b = view->AddGridObject(4, 5, city, 0, 0);
  host::GridObject* c = view->AddGridObject(3, 5, flag, 0, 0);
  // View (0, 0) covers tiles 0 to 9, yet the object is accepted: the view does not check that a
  // tile lies in its block.
  host::GridObject* far = view->AddGridObject(77, 88, flag, 0, 0);  // outside the block
  EXPECT_TRUE(a && b && c && far);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  // A repeated tile and template gives null, not the existing object, so a caller must test the
  // result.
  EXPECT_EQ(view->AddGridObject(3, 5, city, 0, 0), nullptr);
  const int64_t key = WorldMapMgr::Instance().GridObjectToKey(3, 5, city);
  EXPECT_EQ(LogCount("GE_EXC View::AddGridObject repeat grid object(" + std::to_string(key) +
                     ", 3, 5,city.prefab.ab)"),
            1);
  view->RemoveGridObject(3, 5, city);
  view->RemoveGridObject(3, 5, city);
  EXPECT_EQ(LogCount("GE_EXC View::RemoveGridObject not find grid object(3, 5,city.prefab.ab)"), 1);
  // Four objects were added and one removed; the refused repeat and the second removal change
  // nothing.
  EXPECT_EQ(view->grid_object_dict.size(), 3u);
}

}  // namespace
