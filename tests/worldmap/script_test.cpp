// The world map's main path driven from scripts: grid, screen, ground editors and views.
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "host/frame/gc_help.h"
#include "tests/script/python_fixture.h"

namespace {

// Runs one Python script that drives the map singletons from grid setup to an added and removed
// view, keeping each result in a script variable. The expectations then read those variables
// through repr and count log lines. Grid size and camera pose are set before InitScreen because
// the half extents depend on both.
class WorldMapScript : public gctest::PythonFixture {};

TEST_F(WorldMapScript, ScriptsSetUpTheMapPanTheCentreAndFillAView) {
  StartPython();
  engine::Application::Instance().SetScreenSize(800, 600);
  host::GCHelp::Instance().RegisterStringId("-");
  const int32_t sid = host::GCHelp::Instance().RegisterStringId("none.prefab.ab");
  Run("sid = " + std::to_string(sid) +
      "\n"
      "W = Host.WorldMapMgr.Instance\n"
      "W.Init(100, 10)\n"
      "W.GridSize = 2\n"
      "go = Engine.GameObject('WorldMainCamera')\n"
      "cam = go.AddComponent('Camera')\n"
      "cam.fieldOfView = 90\n"
      "go.transform.position = Engine.Vector3(0, 11, 0)\n"
      "go.transform.localEulerAngles = Engine.Vector3(90, 0, 0)\n"
      "W.InitScreen(cam)\n"
      "half = (W.ScreenHalfWidthGridCnt, W.ScreenHalfHeightGridCnt)\n"
      "W.UpdateCameraPosition(Engine.Vector3(101, 11, 101))\n"
      "S = Host.ScreenMgr.Instance\n"
      "first = (W.ScreenCenterGridX, W.ScreenCenterGridY, S.GridEditorCnt)\n"
      "W.UpdateCameraPosition(Engine.Vector3(101, 11, 103))\n"
      "r = S.screen_rect\n"
      "second = (r.Left, r.Top, r.Right, r.Bottom, S.GridEditorCnt)\n"
      "R = Host.RectIter.Instance\n"
      "R.Reset(4, 6, 1, 0)\n"
      "R.BeginIter()\n"
      "tiles = [R.IterNext() for _ in range(5)]\n"
      "key = W.GridObjectToKey(3, 5, 7)\n"
      "gfx = W.GridPosToGfxXYZ(3, 5)\n"
      "V = Host.ViewMgr.Instance\n"
      "v = V.AddView(5, 5)\n"
      "o = v.AddGridObject(51, 52, sid, int(Host.GridObjectPos.half), 3)\n"
      "placed = (o.GridX, o.GridY, o.ParmInt, o.GO.transform.localPosition.x, v.GridObjectCnt)\n"
      "again = v.AddGridObject(51, 52, sid, 0, 0)\n"
      "V.RemoveView(5, 5)\n"
      "after = (V.ViewCnt, V.GetView(5, 5))\n");
  // The view spans 22 by 88/3 units, so with tile size 2 the halves 5.5 and 7.33 round down.
  EXPECT_EQ(Eval<std::string>("repr(half)"), "(5, 7)");
  EXPECT_EQ(Eval<std::string>("repr(first)"), "(50, 50, 221)");
  // Each side reaches one tile past the half extents: 51 ± 6 by 50 ± 8 is 13 * 17 = 221 editors,
  // the same count after the step.
  EXPECT_EQ(Eval<std::string>("repr(second)"), "(45, 42, 57, 58, 221)");
  EXPECT_EQ(Eval<std::string>("repr(tiles)"),
            "[(True, 3, 6), (True, 4, 6), (True, 5, 6), (False, -1, -1), (False, -1, -1)]");
  // The tile index 3 + 5 * 100 = 503 fills the high 32 bits, the object's 7 the low ones.
  EXPECT_EQ(Eval<long long>("key"), (503LL << 32) + 7);
  // Grid y runs along world x: 5 * 2 = 10, and 3 * 2 = 6 along z.
  EXPECT_EQ(Eval<std::string>("repr(gfx)"), "(10.0, 0.0, 6.0)");
  // The half placement adds half a tile: 52 * 2 + 1 = 105.
  EXPECT_EQ(Eval<std::string>("repr(placed)"), "(51, 52, 3, 105.0, 1)");
  // The same tile and id are refused even though the last two arguments differ.
  EXPECT_TRUE(Eval<bool>("again is None"));
  EXPECT_EQ(Eval<std::string>("repr(after)"), "(0, None)");
  // Two calls ran past the end, but only one line is logged.
  EXPECT_EQ(Count(Log(), "RectIter::MoveNext is end"), 1u);
  // No archive was made for this id, yet the object is still placed with a GameObject.
  EXPECT_EQ(Count(Log(), "GE_EXC, GridPrefab load perfab id("), 1u);
  EXPECT_EQ(Count(Log(), "GE_EXC View::AddGridObject repeat grid object("), 1u);
}

}  // namespace
