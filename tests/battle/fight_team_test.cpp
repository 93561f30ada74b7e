// Teams: crowd size from HP (with the 64-bit product), revival, splitting over targets,
// floating numbers paced apart, and which effect form a facing picks.
#include <gtest/gtest.h>

#include "tests/battle/battle_fixture.h"

namespace {

using namespace host;

// Exercises teams directly, mostly without playing a battle. MakeTeam fills in a create operation
// and hands it to the manager, and the tests then call the team's methods, stepping frames where
// walking or pacing takes time. SetUp must come first, since MakeTeam needs the manager of a
// loaded scene and an open battle. Teams are looked up by id, so each one made within a test gets
// its own.
class FightTeamTest : public gctest::BattleFixture {
 protected:
  FightTeam* MakeTeam(int id, int config_pos, int max_hp, int formation = 1) {
    auto op = std::dynamic_pointer_cast<FightOperationCreateTeam>(w.LoadOperation(100));
    op->team_id = id;
    op->pos = config_pos;
    op->max_hp = max_hp;
    op->formation_id = formation;
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a pointer.
    EXPECT_TRUE(op->Parse());
    mgr->AddTeam(op);
    return mgr->GetTeam(id);
  }
  // Counts by the die flag: dead soldiers stay in the vector, so its size does not shrink and
  // indexes remain valid.
  static int Shown(const FightTeam* t) {
    int n = 0;
    for (auto* s : t->soldiers) n += !s->die;
    return n;
  }
  void SetUp() override {
    BattleFixture::SetUp();
    Scene();
    w.BeginFightFun();
    Frames(1);
  }
};

TEST_F(FightTeamTest, CrowdFollowsHp) {
  // The crowd is HP left x soldiers / max HP: 500 x 20 / 1000 = 10, and 1.5e9 x 20 / 2e9 = 15. The
  // minimum of 3 holds only while some HP is left.
  struct Case {
    int max_hp, soldiers, delta, shown;
  } cases[] = {
      {1000, 20, -900, 3},   // 2 by the ratio, raised to 3
      {1000, 20, -1000, 0},  // dead
      {1000, 20, -500, 10},
      {2000000000, 20, -500000000, 15},  // 1.5e9 x 20 passes int32
  };
  int id = 0;
  for (const Case& c : cases) {
    FightTeam* t = MakeTeam(++id, 1, c.max_hp);
    ASSERT_EQ(t->init_soldier_count, c.soldiers);
    t->UpdateHP(c.delta, nullptr);
    EXPECT_EQ(Shown(t), c.shown) << c.max_hp << " " << c.delta;
  }
}

TEST_F(FightTeamTest, HealingRevivesSoldiersAtTheirFormationPoints) {
  FightTeam* t = MakeTeam(1, 1, 1000);
  // Read while the soldier is alive, because death takes it out of its team and the local position
  // would no longer be relative to it.
  engine::Vector3 p5 = t->soldiers[5]->transform().localPosition();
  t->UpdateHP(-900, nullptr);
  EXPECT_EQ(t->soldiers[5]->transform().parent(), nullptr) << "a dead soldier leaves its team";
  // UpdateHP returns whether the team is dead: 100 - 100 leaves 0 and gives true, while healing
  // the dead team by 1000 gives false.
  EXPECT_TRUE(t->UpdateHP(-100, nullptr));
  EXPECT_FALSE(t->UpdateHP(1000, nullptr));
  EXPECT_EQ(Shown(t), 20);
  EXPECT_EQ(t->soldiers[5]->transform().parent(), &t->transform());
  EXPECT_EQ(t->soldiers[5]->transform().localPosition(), p5);
  EXPECT_EQ(t->soldiers[5]->com_sprite->clip(),
            FightMgr::GetSpriteAnimationIndex(SoldierActionFlag::stand));
}

TEST_F(FightTeamTest, SplitsLivingSoldiersOverAtMostThreeTargets) {
  AddFormation(2, 7);
  FightTeam* actor = MakeTeam(1, 4, 1000, 2);
  std::vector<std::shared_ptr<FightOperationBeginTarget>> targets;
  // Four targets are offered but three are used. Seven soldiers over three is 2 each, and the last
  // group takes the one left over.
  for (int k = 0; k < 4; ++k) {
    MakeTeam(10 + k, -1 - k, 1000);
    targets.push_back(std::make_shared<FightOperationBeginTarget>());
    targets.back()->unit_key = 10 + k;
  }
  actor->ToTargets(targets);
  ASSERT_EQ(actor->move_end_pos_cnt, 3);
  std::vector<int> sizes;
  for (int i = 0; i < 3; ++i)
    sizes.push_back(actor->move_end_pos[i].transform->transform().childCount());
  EXPECT_EQ(sizes, (std::vector<int>{2, 2, 3}));
  int reached = 0;
  // The same callback reports arrival at the targets and the return home, once for the team each
  // time and not once for each group.
  actor->reach_target_eh = [&](FightTeam*) { ++reached; };
  Frames(11);
  EXPECT_EQ(reached, 1);
  actor->MoveBack();
  Frames(6);
  EXPECT_EQ(reached, 2);
  EXPECT_EQ(actor->move_end_pos_cnt, 0);
  EXPECT_EQ(actor->transform().childCount(), 7) << "every soldier back under its team";
}

TEST_F(FightTeamTest, FloatingNumbersComeHalfASecondApart) {
  FightTeam* t = MakeTeam(1, 1, 1000);
  for (int d : {-30, 20}) {
    auto op = std::make_shared<FightOperationUpdateHP>();
    op->delta = d;
    t->AddChangeHPOperation(op);
  }
  Frames(1);
  EXPECT_EQ(t->shown_numbers, (std::vector<std::string>{"-30"}));
  // The first number appeared in frame 1. Five more frames make 0.5 s and the second still waits;
  // it comes in the frame after.
  Frames(5);
  EXPECT_EQ(t->shown_numbers.size(), 1u);
  Frames(1);
  EXPECT_EQ(t->shown_numbers, (std::vector<std::string>{"-30", "+20"}));
}

TEST_F(FightTeamTest, FacingPicksTheEffectForm) {
  AddPrefab(50, R"({"name": "plain"})");
  AddPrefab(51, R"({"name": "mirrored"})");
  // Being on the negative side and being turned back each flip the form, so both together cancel
  // out: -1 with turn_back gives "plain".
  struct Case {
    int config_pos;
    bool turn_back;
    const char* form;
  } cases[] = {
      {1, false, "plain"}, {1, true, "mirrored"}, {-1, false, "mirrored"}, {-1, true, "plain"}};
  int id = 0;
  for (const Case& c : cases) {
    FightTeam* t = MakeTeam(++id, c.config_pos, 1000);
    int before = t->transform().childCount();
    t->Action(SoldierActionFlag::attack, w.LoadPrefab(50), w.LoadPrefab(51), c.turn_back);
    ASSERT_EQ(t->transform().childCount(), before + 1);
    // The new effect is the last child, at index "before". Searching backwards from position 0
    // tests for a prefix, so a suffix on the instance name does no harm.
    EXPECT_EQ(t->transform().GetChild(before)->gameObject().name().rfind(c.form, 0), 0u)
        << c.config_pos << " " << c.turn_back;
  }
}

TEST_F(FightTeamTest, AReplayWithTheSameSeedPlacesTheSameSoldiers) {
  AddPrefab(20, R"({"name": "archer"})");
  AddPrefab(21, R"({"name": "rider"})");
  AddPlay(110, {{"kind", "create_team"}, {"formation_id", 1}, {"soldier_prefab_id", {20, 21}}});
  auto play = [&](uint32_t seed) {
    // The seed has to be set before PlayStart, as the soldiers are picked while that call creates
    // the team.
    mgr->random_seed = seed;
    w.BeginFightFun();
    w.CreateUnitFun(1, 1, 1000, 110);
    w.EndFightFun(0);
    std::string names;
    // Collects one letter for each soldier, 'a' or 'r', while the team is being added.
    w.add_team_delegate = LongLongParamDelegate::Of(this, nullptr, [&](int64_t, int64_t) {
      for (auto* s : mgr->GetTeam(1)->soldiers) names += s->gameObject()->name()[0];
    });
    w.PlayStart();
    // The delegate holds a reference to the local string, so it must be cleared before this lambda
    // returns.
    w.add_team_delegate = {};
    return names;
  };
  std::string first = play(7);
  // Both kinds must occur; if the crowd had just one, the comparisons below would say nothing
  // about the seed.
  EXPECT_NE(first.find('a'), std::string::npos);
  EXPECT_NE(first.find('r'), std::string::npos);
  EXPECT_EQ(play(7), first);
  EXPECT_NE(play(8), first);
}

}  // namespace
