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
