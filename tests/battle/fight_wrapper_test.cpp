// Building a battle from the script calls: which operations each call appends, where nested
// ones go, template copies, the check, error indexes and the loaders' messages.
#include <gtest/gtest.h>

#include "tests/battle/battle_fixture.h"

namespace {

using namespace host;

// The tests issue script calls on the fixture's w and then inspect w.operations, the flat list
// those calls append to. Changes made inside a target do not show in that list; they sit in the
// target object held by its BeginPhase operation.
class FightWrapperTest : public gctest::BattleFixture {
 protected:
  // Cuts the first 19 characters off each class name, leaving endings such as "EndPhase" to
  // compare. A class name shorter than that makes substr throw, so this holds only while the
  // operations share a prefix of that length.
  std::vector<std::string> Kinds() const {
    std::vector<std::string> k;
    for (auto& op : *w.operations) k.push_back(op->ClassName().substr(19));
    return k;
  }
};

TEST_F(FightWrapperTest, PhaseWithoutPresentationLeavesOnlyItsEnd) {
  w.BeginFightFun();
  // The second argument is 0 here, where the other tests pass 200. Such a phase shows nothing, so
  // its target, HP change and buffs leave no trace, while EndPhase is still appended and clears
  // ignore_phase for the phase that follows.
  w.BeginPhaseFun(1, 0, 5);
  w.BeginTargetFun(2);
  w.ChangeHPFun(2, -10, 0);
  w.CreateBuffFun(7, 2, 300);
  w.RemoveBuffFun(7);
  w.EndTargetFun();
  w.EndPhaseFun();
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"EndPhase"}));
  EXPECT_FALSE(w.ignore_phase);
}

TEST_F(FightWrapperTest, MovesPrecedePhasesOnlyFromRoundOne) {
  w.BeginFightFun();
  w.BeginPhaseFun(1, 200, 0);
  w.EndPhaseFun();
  // The two phases around this call are identical, so the Move at index 4 can only come from the
  // round having become 1.
  w.ChangeRoundFun(1);
  w.BeginPhaseFun(1, 200, 0);
  w.EndPhaseFun();
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"SkillShow", "BeginPhase", "EndPhase", "ChangeRound",
                                               "Move", "SkillShow", "BeginPhase", "EndPhase"}));
  auto phase = std::dynamic_pointer_cast<FightOperationBeginPhase>((*w.operations)[6]);
  ASSERT_TRUE(phase);
  EXPECT_EQ(phase->phase_index, 1);
  // The phase refers to its SkillShow only weakly, hence lock(): the operation list is what keeps
  // that operation alive.
  EXPECT_EQ(phase->skill_show_op.lock(), (*w.operations)[5]);
}

TEST_F(FightWrapperTest, NestedChangesGoIntoTheirTargetAndLooseOnesIntoTheList) {
  w.BeginFightFun();
  // Called with no target open, so it lands in the list itself as UpdateHP at index 0. The same
  // call after BeginTargetFun goes into targets[0] instead.
  w.ChangeHPFun(3, 5, 0);
  w.BeginPhaseFun(1, 200, 0);
  w.BeginTargetFun(2);
  w.ChangeHPFun(2, -10, 0);
  w.CreateBuffFun(7, 2, 300);
  w.RemoveBuffFun(7);
  // Key 99 was never created, yet the removal is still recorded. Removing key 7 finds unit 2 from
  // the CreateBuffFun call above, while 99 has no unit to find and keeps unit_key 0.
  w.RemoveBuffFun(99);
  w.EndTargetFun();
  w.EndPhaseFun();
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"UpdateHP", "SkillShow", "BeginPhase", "EndTarget",
                                               "EndPhase"}));
  auto phase = std::dynamic_pointer_cast<FightOperationBeginPhase>((*w.operations)[2]);
  ASSERT_EQ(phase->targets.size(), 1u);
  auto& t = *phase->targets[0];
  EXPECT_EQ(t.update_hp_phases.size(), 1u);
  ASSERT_EQ(t.create_buff_phases.size(), 1u);
  EXPECT_EQ(t.create_buff_phases[0]->sound_id, 7);
  ASSERT_EQ(t.remove_buff_phases.size(), 2u);
  EXPECT_EQ(t.remove_buff_phases[0]->unit_key, 2);
  EXPECT_EQ(t.remove_buff_phases[1]->unit_key, 0) << "a buff key never created";
}

TEST_F(FightWrapperTest, EveryUseGetsItsOwnCopyOfATemplate) {
  w.BeginFightFun();
  w.CreateUnitFun(1, 1, 500, 100);
  w.CreateUnitFun(2, -1, 700, 100);
  auto a = std::dynamic_pointer_cast<FightOperationCreateTeam>((*w.operations)[0]);
  auto b = std::dynamic_pointer_cast<FightOperationCreateTeam>((*w.operations)[1]);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->max_hp, 500);
  EXPECT_EQ(b->max_hp, 700);
  // The template's own max_hp is 100. Had CreateUnitFun written into the cached template, this
  // fresh load would give 500 or 700.
  EXPECT_EQ(std::dynamic_pointer_cast<FightOperationCreateTeam>(w.LoadOperation(100))->max_hp, 100)
      << "the template itself is unchanged";
  // Three loads of template 100 came before this, two through CreateUnitFun and one direct, and
  // together they may open it once.
  EXPECT_EQ(opens["play/100"], 1) << "opened once, then cached";
}

TEST_F(FightWrapperTest, ErrorsRecordTheirIndex) {
  struct Case {
    const char* name;
    std::function<void(FightWrapper&)> build;
    int index;
    const char* line;
  } cases[] = {
      {"unknown unit template",
       [](FightWrapper& f) {
         f.CreateUnitFun(1, 1, 10, 100);
         // The first unit takes index 0, so the call that fails here is recorded as 1, the place
         // its operation would have had.
         f.CreateUnitFun(2, 1, 10, 555);
       },
       1, "[FightWrapper::CreateUnitFun] UnknownId[555]"},
      {"phase template of the wrong kind", [](FightWrapper& f) { f.BeginPhaseFun(1, 100, 0); }, 0,
       "[FightWrapper::BeginPhaseFun] UnknownId[100]"},
      {"max hp not positive",
       [](FightWrapper& f) {
         f.CreateUnitFun(1, 1, 10, 100);
         f.CreateUnitFun(2, 1, 0, 100);
       },
       1, "MaxHpNotPositive id[2] max_hp[0]"},
      {"missing effect of an HP change",
       [](FightWrapper& f) {
         f.inc_hp_effect = 4242;
         f.ChangeHPFun(1, 5, 0);
       },
       0, "IncHpEffectError[4242]"},
  };
  for (const Case& c : cases) {
    // The last case overwrites inc_hp_effect on the shared wrapper, so the value is saved and put
    // back, but only after EndFightFun, so that the whole build and check run with 4242.
    int inc = w.inc_hp_effect;
    // Starting a fight must drop the operations and the error of the previous case: the second
    // case expects index 0 although the first has already added a unit.
    w.BeginFightFun();
    c.build(w);
    w.EndFightFun(1);
    w.inc_hp_effect = inc;
    EXPECT_TRUE(w.IsFightDataError()) << c.name;
    EXPECT_EQ(w.data_error_index, c.index) << c.name;
    EXPECT_TRUE(LogHas(c.line)) << c.name;
    EXPECT_TRUE(
        LogHas("GE_EXC [FightWrapper::FightCheck] ErrorIndex[" + std::to_string(c.index) + "]"))
        << c.name;
  }
}

TEST_F(FightWrapperTest, FailedTemplateLoadsAreLoggedEveryTime) {
  w.RegisterPrefab(77, "prefab/missing");
  EXPECT_EQ(w.LoadPrefab(77), nullptr);
  EXPECT_EQ(w.LoadPrefab(77), nullptr);
  int n = 0;
  // The comparison adds 1 for each exactly matching line. Two loads must give two lines, so a
  // failure is not remembered as a cached result.
  for (auto& l : Log()) n += l == "GE_EXC [FightWrapper] UnknownPrefab[prefab/missing]";
  EXPECT_EQ(n, 2);
  w.RegisterPlay(78, "play/missing");
  EXPECT_EQ(w.LoadOperation(78), nullptr);
  EXPECT_TRUE(LogHas("GE_EXC [FightWrapper] UnknownOperation[play/missing]"));
}

TEST_F(FightWrapperTest, ManagerIsHeldWeakly) {
  int started = 0;
  w.start_delegate = EmptyDelegate::Of(this, nullptr, [&] { ++started; });
  w.PlayStart();
  EXPECT_EQ(started, 0) << "no battle scene: not even the start callback";
  Scene();
  EXPECT_EQ(w.fight_mgr.Get(), mgr);
  engine::SceneManager::Instance().Destroy(mgr->gameObject());
  // The manager's object is destroyed and one frame is run before the pointer is read. After that,
  // PlayStart and SetPause must both return quietly instead of reaching for the manager.
  Frames(1);
  EXPECT_EQ(w.fight_mgr.Get(), nullptr);
  w.PlayStart();
  w.SetPause(false);
  EXPECT_EQ(started, 0);
}

}  // namespace
