// Map labels and march lines driven from scripts: a view's label with its countdown, and a
// line added, reset, counted down and removed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/prefab.h"
#include "engine/ui/ui_package.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_time.h"
#include "host/worldmap/army_line_mgr.h"
#include "tests/script/python_fixture.h"

namespace {

// Runs Python scripts against the host's map managers and reads the results back as C++ values
// with Eval. Each test starts the interpreter, sets the server time to 5000 in its script and adds
// its label or line after that, because the countdown and the march are measured from that clock.
// The first test covers the label text and the life of a line without running a frame, and the
// second runs frames to watch a troop move and stop.
class LabelsScript : public gctest::PythonFixture {};

TEST_F(LabelsScript, ScriptsPlaceLabelsAndRunAMarchLine) {
  app.Write("resources/UI/world.json", R"({"name": "world", "components": {
      "city": {"children": [{"type": "text", "name": "time"}]},
      "troop_label": {"children": [{"type": "text", "name": "title"},
                                   {"type": "progress", "name": "time_progress"}]}}})");
  StartPython();
  engine::ui::UIPackage::AddPackage("UI/world");
  host::GCHelp::Instance().RegisterStringId("-");
  const int32_t city = host::GCHelp::Instance().RegisterStringId("city");
  // The id is pasted into the script as a number, so AddGridUI gets the same registered string the
  // C++ side holds.
  Run("city = " + std::to_string(city) +
      "\n"
      "Host.GCTime.Instance.ServerUnixTime = 5000\n"
      "G = Host.GridUIMgr.Instance\n"
      "G.GridUIPackageName = 'world'\n"
      "G.RemainingTimeName = 'time'\n"
      "G.CountDownFormatTemp = '{0:D2}:{1:D2}:{2:D2}'\n"
      "W = Host.WorldMapMgr.Instance\n"
      "W.Init(100, 10)\n"
      "v = Host.ViewMgr.Instance.AddView(0, 0)\n"
      "ui = v.AddGridUI(1, 2, city, 5000, 0, 5000 + 3725, 3)\n"
      "label = ui.GetChild('time').text\n"
      "A = Host.ArmyLineMgr.Instance\n"
      "line = A.Add(7)\n"
      "line.tx, line.ty = 3, 4\n"
      "line.start_time, line.end_time = 5000, 5100\n"
      "line.Reset()\n"
      "same = A.GetArmyLine(7).ArmyLineId\n"
      "A.Remove(7)\n"
      "gone = A.GetArmyLine(7)\n");
  // The end time is 3725 seconds after the server time: 1 * 3600 + 2 * 60 + 5, padded to two
  // digits by the D2 formats.
  EXPECT_EQ(Eval<std::string>("label"), "01:02:05");
  EXPECT_EQ(Eval<long long>("same"), 7);
  EXPECT_TRUE(Eval<bool>("gone is None"));
  // A list mixing a number and a numeric string is accepted, and the string becomes the float 2.5.
  EXPECT_TRUE(Eval<bool>("Host.UIMake.BezierPoints().obj_turn_fl([1, '2.5'])[1] == 2.5"));
}

TEST_F(LabelsScript, AFieldSetBetweenTwoSecondsCountsOnTheNextFrame) {
  StartPython();
  engine::Prefab troop("troop", nlohmann::json::parse(R"({"name": "troop"})"));
  // The manager gets only the address, so the local prefab has to outlive the line made from it.
  host::ArmyLineMgr::Instance().troop_prefab[0] = &troop;
  host::GCTime::Instance().Start();  // on the player's manual clock
  Run("Host.GCTime.Instance.ServerUnixTime = 5000\n"
      "Host.WorldMapMgr.Instance.Init(100, 10)\n"
      "line = Host.ArmyLineMgr.Instance.Add(9)\n"
      "line.tx, line.ty = 30, 40\n"
      "line.start_time, line.end_time = 5000, 5100\n"
      "line.need_update_line = True\n"
      "line.Reset()\n");
  // A frame of the player and of the host's clock; the server second is reached within 100.
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Frames(1);
      Tick();
    }
  };
  host::GCTime& t = host::GCTime::Instance();
  const int32_t second = t.ServerUnixTime();
  // The bound of 100 makes a clock that stands still fail at the assertion below instead of
  // looping forever.
  for (int i = 0; i < 100 && t.ServerUnixTime() == second; ++i) frames(1);
  ASSERT_NE(t.ServerUnixTime(), second);
  frames(2);
  const auto x = [&] { return Eval<double>("line.TroopGameObject.transform.position.x"); };
  const double before = x();
  frames(1);
  const double moved = x();
  EXPECT_GT(moved, before) << "the troop glides on every frame";
  // The flag is cleared between frames, and the exact comparison after three more frames shows
  // that not even one further step was taken.
  Run("line.need_update_line = False");
  frames(3);
  EXPECT_EQ(x(), moved) << "a line stopped by its script stops on the next frame";
  Run("Host.ArmyLineMgr.Instance.Remove(9)");
}

}  // namespace
