// Whole scripted battles on the manual clock: each ends, and in a known number of frames,
// including the phases that wait for a party that can never report; pause and resume.
#include <gtest/gtest.h>

#include "tests/battle/battle_fixture.h"

namespace {

using namespace host;

// Builds whole battles through the wrapper, steps them at 100 ms and compares the frame of the end
// callback, the logged warnings and the recorded delegate calls. The order is fixed: scene,
// BeginFightFun, units, phases, EndFightFun, play. TwoUnits and Hit supply the usual data. The
// three vectors stay empty unless Counting is called before play starts.
class FightPlaybackTest : public gctest::BattleFixture {
 public:
  // Unit 1 at config 4 (front, key 1) against unit 2 at config -4 (key -1).
  void TwoUnits(int actor_template = 100, int target_template = 100) {
    w.CreateUnitFun(1, 4, 1000, actor_template);
    w.CreateUnitFun(2, -4, 1000, target_template);
  }
  // Each HP change sits between BeginTargetFun and EndTargetFun, which ties it to that target of
  // the phase; a ChangeHPFun outside a phase runs as an operation of its own. An empty target list
  // gives a phase without targets.
  void Hit(int actor, int play, std::vector<int> targets, int delta = -100) {
    w.BeginPhaseFun(actor, play, 9);
    for (int t : targets) {
      w.BeginTargetFun(t);
      w.ChangeHPFun(t, delta, 0);
      w.EndTargetFun();
    }
    w.EndPhaseFun();
  }
  void Counting() {
    w.set_team_hp_delegate =
        LongLongParamDelegate::Of(this, nullptr, [this](int64_t pos, int64_t hp) {
          hp_calls.push_back({pos, hp});
        });
    w.skill_show_delegate = StringParamDelegate::Of(
        this, nullptr, [this](const std::string& s) { skills.push_back(s); });
    w.phase_end_delegate = IntParamDelegate::Of(this, nullptr, [this](int32_t i) {
      // The stamp is RunToEnd's loop counter, so it means something only while that loop is
      // stepping.
      phase_ends.push_back({i, frame});
    });
  }
  std::vector<std::pair<int64_t, int64_t>> hp_calls;
  std::vector<std::string> skills;
  std::vector<std::pair<int, int>> phase_ends;
};

TEST_F(FightPlaybackTest, ScriptedBattlesEndInKnownFrames) {
  struct Case {
    const char* name;
    std::function<void(FightPlaybackTest&)> build;
    // RunToEnd counts from 0, so 24 means the end callback came during the 25th step.
    int frames;
    const char* warning;  // the line a stalling wait leaves, or null
  } cases[] = {
      {"stay",
       [](FightPlaybackTest& t) {
         t.TwoUnits();
         t.Hit(1, 200, {2});
       },
       24, nullptr},
      {"walk to the first target",
       [](FightPlaybackTest& t) {
         t.TwoUnits();
         t.Hit(1, 201, {2});
       },
       38, nullptr},
      {"split over every target",
       [](FightPlaybackTest& t) {
         t.TwoUnits();
         t.w.CreateUnitFun(3, -3, 1000, 100);
         t.Hit(1, 202, {2, 3});
       },
       38, nullptr},
      {"no target at all",
       [](FightPlaybackTest& t) {
         t.TwoUnits();
         t.Hit(1, 200, {});
       },
       23, "NoFirstTarget unit[1]"},
      {"no target to walk to",
       [](FightPlaybackTest& t) {
         t.TwoUnits();
         t.Hit(1, 201, {});
       },
       23, "NoTarget unit[1]"},
      {"missing first target",
       [](FightPlaybackTest& t) {
         t.TwoUnits();
         // No unit has key 99, and the result is the same as for an empty list: same warning, same
         // frame.
         t.Hit(1, 200, {99});
       },
       23, "NoFirstTarget unit[1]"},
      {"dead first target",
       [](FightPlaybackTest& t) {
         t.TwoUnits();
         // This change comes before the phase and takes unit 2 below zero. The team is still found
         // as the target but cannot report the end of its action, so the phase warns and moves on.
         t.w.ChangeHPFun(2, -5000, 0);
         t.Hit(1, 200, {2});
       },
       23, "ActionCannotEnd team[2]"},
      {"actor without the clip",
       [](FightPlaybackTest& t) {
         // Template 101 builds the actor from sprites without an attack clip, so here the acting
         // side is the one that cannot report.
         t.TwoUnits(101);
         t.Hit(1, 200, {2});
       },
       22, "ActionCannotEnd team[1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::SceneManager::Instance().Reset();
    // RunToEnd steps only while end_frame is negative; a value left from the previous case would
    // end the run before its first step.
    end_frame = -1;
    Scene();
    w.BeginFightFun();
    c.build(*this);
    w.EndFightFun(3);
    ASSERT_FALSE(w.IsFightDataError());
    int frames = PlayToEnd();
    EXPECT_EQ(result, 3);
    EXPECT_EQ(frames, c.frames);
    if (c.warning) {
      EXPECT_TRUE(LogHas(c.warning));
    }
    EXPECT_TRUE(w.operations->empty()) << "the end tore the battle down";
    EXPECT_EQ(mgr->op_index, -1);
  }
}

TEST_F(FightPlaybackTest, ResumeRunsOnlyAChainThatStoppedOnThePause) {
  Counting();
  Scene();
  w.BeginFightFun();
  TwoUnits();
  w.ChangeHPFun(2, -100, 0);
  w.ChangeHPFun(2, -100, 0);
  Hit(1, 200, {2});
  w.EndFightFun(0);
  // Pausing before PlayStart stops the chain ahead of its first operation, and lifting the pause
  // starts it inside SetPause, with no frame needed.
  w.SetPause(true);
  w.PlayStart();
  EXPECT_TRUE(hp_calls.empty()) << "paused before the first operation";
  w.SetPause(false);
  ASSERT_EQ(hp_calls.size(), 2u) << "both loose HP changes ran once, in one frame";
  // The delegate gets the HP left, not the delta: 1000, then 900, then 800.
  EXPECT_EQ(hp_calls[1], (std::pair<int64_t, int64_t>{-4, 800}));
  ASSERT_EQ(skills.size(), 1u);
  // The fields seen here are the actor's config position 4, the 9 that Hit passes to
  // BeginPhaseFun, a 0, and the target's position -4.
  EXPECT_EQ(skills[0], "4|9|0|-4");
  // The phase is running now: a resume without a pause must not run it again.
  w.SetPause(false);
  w.SetPause(false);
  EXPECT_EQ(skills.size(), 1u);
  // Same count as the "stay" battle: no frame was stepped during the pause, so it costs no time.
  EXPECT_EQ(RunToEnd(), 24);
  EXPECT_EQ(hp_calls.size(), 3u);
  EXPECT_EQ(hp_calls[2], (std::pair<int64_t, int64_t>{-4, 700}));
}

TEST_F(FightPlaybackTest, EndOfPhaseHoldsTwoSecondsEvenWithoutPresentation) {
  Counting();
  Scene();
  w.BeginFightFun();
  TwoUnits();
  // The fixture registers no play 0, so the phase has no presentation and its HP change is not
  // applied. The hold still runs: 2 s at 100 ms a frame gives the 20 below.
  Hit(1, 0, {2});
  w.EndFightFun(0);
  EXPECT_EQ(PlayToEnd(), 20);
  EXPECT_EQ(phase_ends.size(), 0u) << "no phase linked: no phase end callback";
  EXPECT_TRUE(hp_calls.empty());
}

TEST_F(FightPlaybackTest, ZeroSecondDelayCallFiresOnTheNextUpdate) {
  Scene();
  Frames(1);
  int fired = 0;
  // The inner call is registered from within the outer one, so the manager's list grows while it
  // is being walked. The walk has to survive that append and go on to the new entry.
  mgr->RegisterDelayCall({0, [&] {
                            ++fired;
                            mgr->RegisterDelayCall({0, [&] { ++fired; }});
                          }});
  EXPECT_EQ(fired, 0);
  Frames(1);
  EXPECT_EQ(fired, 2) << "a call added while walking is visited in the same walk";
}

TEST_F(FightPlaybackTest, MoveClosesTheGapBehindADeadFrontTeam) {
  Scene();
  int move_ends = 0;
  w.move_end_delegate = EmptyDelegate::Of(this, nullptr, [&] { ++move_ends; });
  w.BeginFightFun();
  w.CreateUnitFun(1, 4, 1000, 100);  // key 1
  w.CreateUnitFun(2, 3, 1000, 100);  // key 2
  w.CreateUnitFun(3, 2, 1000, 100);  // key 3
  w.CreateUnitFun(4, -4, 1000, 100);
  w.ChangeHPFun(1, -1000, 0);
  w.ChangeRoundFun(1);
  Hit(4, 200, {2});
  w.EndFightFun(0);
  w.PlayStart();
  Frames(10);
  EXPECT_EQ(move_ends, 0);
  // target_pos is the key a team is heading for, set while it still walks; cur_pos is compared
  // only after the move has ended.
  EXPECT_EQ(mgr->GetTeam(2)->target_pos, 1);
  EXPECT_EQ(mgr->GetTeam(3)->target_pos, 2);
  Frames(6);
  // One callback stands for the whole move, not one for each team.
  EXPECT_EQ(move_ends, 1) << "after both arrived";
  EXPECT_EQ(mgr->GetTeam(2)->cur_pos, 1);
  EXPECT_EQ(mgr->GetTeam(3)->cur_pos, 2);
  EXPECT_FLOAT_EQ(mgr->GetTeam(3)->transform().localPosition().x, -30);
  // Teams 1 and 2 now both have key 1, so a key alone does not identify a living team.
  EXPECT_EQ(mgr->GetTeam(1)->cur_pos, 1) << "the dead team keeps its key";
}

}  // namespace
