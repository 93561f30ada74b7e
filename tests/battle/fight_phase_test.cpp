// One skill use acted out: which targets are acted on, the turn for allies behind, range
// markers and greying while it runs, and the cycling of selection markers.
#include <gtest/gtest.h>

#include "tests/battle/battle_fixture.h"

namespace {

using namespace host;

// Stages one phase in a loaded scene and checks its effect on targets, facing, markers and sprite
// alpha. SetUp opens a battle and runs a frame, because the manager builds its markers on the
// first one. Each test then adds units and a phase through the wrapper, closes the data with
// EndFightFun and starts playing.
class FightPhaseTest : public gctest::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    Scene();
    w.BeginFightFun();
    Frames(1);
  }
  // Gives the first phase in list order, or null if there is none. Call it before playing to the
  // end, which empties the operation list; the shared pointer keeps the phase readable afterwards.
  std::shared_ptr<FightOperationBeginPhase> Phase() const {
    for (auto& op : *w.operations)
      if (auto p = std::dynamic_pointer_cast<FightOperationBeginPhase>(op)) return p;
    return nullptr;
  }
};

TEST_F(FightPhaseTest, WalkingToTheFirstTargetActsOnItAlone) {
  w.CreateUnitFun(1, 4, 1000, 100);
  // Units 2, 3 and 4 get configs -4, -3 and -2, which are keys -1, -2 and -3, so unit 2 is the
  // nearest to the actor.
  for (int k = 2; k <= 4; ++k) w.CreateUnitFun(k, -6 + k, 1000, 100);
  w.BeginPhaseFun(1, 201, 0);
  for (int k = 2; k <= 4; ++k) {
    w.BeginTargetFun(k);
    w.ChangeHPFun(k, -100, 0);
    w.EndTargetFun();
  }
  w.EndPhaseFun();
  w.EndFightFun(0);
  auto phase = Phase();
  EXPECT_GT(PlayToEnd(), 0);
  ASSERT_EQ(phase->action_targets.size(), 1u);
  EXPECT_EQ(phase->action_targets[0]->unit_key, 2);
}

TEST_F(FightPhaseTest, HpChangesOfOnlyTheActedOnTargetsApply) {
  std::vector<std::pair<int64_t, int64_t>> hp;
  w.set_team_hp_delegate = LongLongParamDelegate::Of(this, nullptr, [&](int64_t pos, int64_t v) {
    hp.push_back({pos, v});
  });
  w.CreateUnitFun(1, 4, 1000, 100);
  w.CreateUnitFun(2, -4, 1000, 100);
  w.CreateUnitFun(3, -3, 1000, 100);
  w.BeginPhaseFun(1, 201, 0);
  for (int k : {2, 3}) {
    w.BeginTargetFun(k);
    w.ChangeHPFun(k, -100, 0);
    w.EndTargetFun();
  }
  w.EndPhaseFun();
  w.EndFightFun(0);
  PlayToEnd();
  // The delegate reports the config position and the HP left, 1000 - 100 = 900. Unit 3 was listed
  // as a target too, but its change is dropped because the phase did not act on it.
  EXPECT_EQ(hp, (std::vector<std::pair<int64_t, int64_t>>{{-4, 900}}));
}

TEST_F(FightPhaseTest, ActorTurnsOnlyForAnAllyBehindIt) {
  AddPlay(210, {{"kind", "phase"}, {"turn_back", true}});
  // Keys grow away from the centre: an ally at config 2 (key 3) is behind the actor, one at config
  // 4 (key 1) is ahead, and the enemy at -4 is across the centre.
  struct Case {
    int target_config;  // the actor stands at config 3 (key 2)
    bool turns;
  } cases[] = {{2, true}, {-4, false}, {4, false}};
  for (const Case& c : cases) {
    // Ends the battle of the previous case, or the empty one from SetUp, so that unit keys 1 and 2
    // can be used again.
    w.PlayEnd();
    w.BeginFightFun();
    w.CreateUnitFun(1, 3, 1000, 100);
    w.CreateUnitFun(2, c.target_config, 1000, 100);
    w.BeginPhaseFun(1, 210, 0);
    w.BeginTargetFun(2);
    w.EndTargetFun();
    w.EndPhaseFun();
    w.EndFightFun(0);
    auto phase = Phase();
    w.PlayStart();
    FightTeam* actor = mgr->GetTeam(1);
    float y = actor->soldiers[0]->transform().localEulerAngles().y;
    EXPECT_NEAR(std::fabs(y), c.turns ? 180 : 0, 1e-3) << c.target_config;
    // The template asks for a turn in each case; the phase's own flag stays set just where a turn
    // was made.
    EXPECT_EQ(phase->turn_back, c.turns);
    Frames(20);  // the phase is over
    EXPECT_FALSE(phase->end_eh);
    EXPECT_NEAR(actor->soldiers[0]->transform().localEulerAngles().y, 0, 1e-3) << "turned back";
  }
}

TEST_F(FightPhaseTest, SkillShowMarksTheRangeAndGreysTheOthersUntilThePhaseEnds) {
  // The answer is written to cur_fight_distance, not returned. From key 1 a distance of 2 covers
  // keys 1, -1 and -2.
  w.get_distance_delegate =
      IntParamDelegate::Of(this, nullptr, [&](int32_t) { w.cur_fight_distance = 2; });
  w.CreateUnitFun(1, 4, 1000, 100);   // key 1
  w.CreateUnitFun(2, -4, 1000, 100);  // key -1
  w.CreateUnitFun(3, -1, 1000, 100);  // key -4: out of range, not a target
  w.BeginPhaseFun(1, 200, 0);
  w.BeginTargetFun(2);
  w.EndTargetFun();
  w.EndPhaseFun();
  w.EndFightFun(0);
  w.PlayStart();
  // No frame has run yet: PlayStart itself carries out the operations up to the phase, markers and
  // greying included.
  EXPECT_TRUE(mgr->blue_grids[1]->activeSelf());
  EXPECT_TRUE(mgr->blue_grids[-1]->activeSelf());
  EXPECT_FALSE(mgr->blue_grids[-4]->activeSelf());
  EXPECT_FLOAT_EQ(mgr->GetTeam(3)->soldiers[0]->com_sprite->alpha(), 0.5f);
  EXPECT_FLOAT_EQ(mgr->GetTeam(2)->soldiers[0]->com_sprite->alpha(), 1);
  // The three unit operations take indexes 0 to 2, so the skill show is at 3. Adding a unit above
  // shifts it.
  auto show = std::dynamic_pointer_cast<FightOperationSkillShow>((*w.operations)[3]);
  ASSERT_TRUE(show);
  int ends = 0;
  w.select_grid_end_delegate = EmptyDelegate::Of(this, nullptr, [&] { ++ends; });
  show->ShowSelectTarget(0.25f, 3);
  EXPECT_TRUE(mgr->blue_select_grids[-4]->activeSelf()) << "first of the other side, from -4";
  // At 100 ms a frame, 0.25 s has passed by the third frame and the marker skips the empty keys to
  // -1. Three such steps are over within nine frames, hence 3 and then 6.
  Frames(3);
  EXPECT_FALSE(mgr->blue_select_grids[-4]->activeSelf());
  EXPECT_TRUE(mgr->blue_select_grids[-1]->activeSelf());
  Frames(6);
  EXPECT_EQ(ends, 1);
  Frames(12);
  EXPECT_FALSE(mgr->blue_grids[1]->activeSelf()) << "markers off when the phase ended";
  EXPECT_FLOAT_EQ(mgr->GetTeam(3)->soldiers[0]->com_sprite->alpha(), 1);
  EXPECT_FALSE(mgr->blue_select_grids[-1]->activeSelf());
}

}  // namespace
