// Battles built and played from a script: the wait operation a script adds holds the chain
// for its end_time after calling its callback once; the callbacks reach the script.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/prefab.h"
#include "host/battle/bind_battle.h"
#include "host/battle/fight_mgr.h"
#include "host/battle/fight_wrapper.h"
#include "host/script/delegate_bridge.h"
#include "tests/script/python_fixture.h"

namespace {

class BindBattleTest : public gctest::PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    auto& w = host::FightWrapper::Instance();
    w.prefab_loader = [this](const std::string&) { return &marker_; };
    StartPython();
  }
  engine::Prefab marker_{"marker", nlohmann::json{{"name", "marker"}}};
};

TEST_F(BindBattleTest, ScriptWaitHoldsTheChainForItsTime) {
  Run(R"(
w = Host.FightWrapper.Instance
for i in (1, 2, 3, 4):
    w.RegisterPrefab(i, "grid")
w.my_grid_effect, w.enemy_grid_effect, w.my_grid_effect_select, w.enemy_grid_effect_select = 1, 2, 3, 4
events = []
w.end_delegate = lambda r: events.append(("end", r, Engine.FrameCount()))
w.prepare_end_delegate = lambda: events.append(("prepare", Engine.FrameCount()))
w.BeginFightFun()
op = Host.FightOperationWait()
op.end_time = 0.5
op.execute_eh = lambda: events.append(("wait", Engine.FrameCount()))
w.AddOperation(op)
w.EndFightFun(2)
ok = not w.IsFightDataError()
)");
  ASSERT_TRUE(Eval<bool>("ok")) << Log();
  EXPECT_TRUE(Eval<bool>("Host.FightWrapper.Instance.fight_mgr is None"));
  auto* go = engine::SceneManager::Instance().CreateGameObject("fight");
  go->AddComponent<host::FightMgr>();
  Frames(1);
  Run("w.PlayStart()\nstart = Engine.FrameCount()\ncur = w.fight_mgr.GetCurOP().ClassName");
  EXPECT_EQ(Eval<std::string>("cur"), "Host.FightOperationWait");
  EXPECT_EQ(Eval<int>("len(events)"), 1);
  Frames(40);
  EXPECT_EQ(Eval<int>("len(events)"), 3) << Log();
  // 0.5 s in 16 ms frames: the wait ends in the 32nd frame after the start.
  EXPECT_EQ(Eval<int>("events[1][1] - start"), 32);
  EXPECT_EQ(Eval<int>("events[2][1]"), 2);
  EXPECT_EQ(Eval<bool>("op.execute_eh is None or not bool(op.execute_eh)"), true);
  EXPECT_TRUE(host::script::DispatcherTable::Instance().Find(host::kTweenCallback) != nullptr);
}

}  // namespace

namespace {

// Tweens made by a script: the callback comes once at the end of the last loop, Kill with
// complete jumps to the end and calls back, and a tween that dies with its target is silent.
TEST_F(BindBattleTest, ScriptTweensMoveCallBackOnceAndDieWithTheirTarget) {
  Run(R"(
calls = []
a = Engine.GameObject("a")
b = Engine.GameObject("b")
c = Engine.GameObject("c")
ta = Host.Tween.LocalMove(a, Engine.Vector3(1.6, 0, 0), 0.16).SetDelay(0.16)
ta.SetLoops(2, Host.LoopType.Yoyo).SetEase(Host.Ease.Linear)
ta.OnComplete(lambda: calls.append(("a", Engine.FrameCount())))
tb = Host.Tween.LocalMove(b, Engine.Vector3(0, 2, 0), 10).OnComplete(lambda: calls.append(("b", 0)))
tc = Host.Tween.LocalMove(c, Engine.Vector3(0, 0, 3), 0.1).OnComplete(lambda: calls.append(("c", 0)))
start = Engine.FrameCount()
)");
  Frames(1);
  Run("Engine.Destroy(c)\ntb.Kill(True)\nbx = b.transform.localPosition.y");
  EXPECT_FLOAT_EQ(Eval<float>("bx"), 2.0f);
  Frames(30);
  EXPECT_EQ(Eval<std::string>("str([n for n, f in calls])"), "['b', 'a']");
  // 0.16 s of delay, then 0.32 s out and back, in 16 ms frames (sums of 0.016 may fall
  // just short of 0.48 at the 30th).
  EXPECT_NEAR(Eval<int>("calls[1][1] - start"), 30, 1);
  EXPECT_NEAR(Eval<float>("a.transform.localPosition.x"), 0.0f, 1e-4f);
  EXPECT_FALSE(Eval<bool>("ta.IsPlaying"));
}

}  // namespace
