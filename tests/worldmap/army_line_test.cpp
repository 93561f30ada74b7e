// March lines: the split of travelled and remaining parts in whole sections, the troop's
// glide between resyncs and its clamp at the target, the label's countdown and progress, the
// battle effect, shared destination markers, selection and removal.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/line_renderer.h"
#include "engine/ui/ui_kinds.h"
#include "engine/ui/ui_panel.h"
#include "host/worldmap/army_line_mgr.h"
#include "tests/worldmap/labels_fixture.h"

namespace {

using engine::Vector3;
using host::ArmyLine;
using host::ArmyLineMgr;

class ArmyLineTest : public gctest::LabelsFixture {
 protected:
  void SetUp() override {
    LabelsFixture::SetUp();
    host::WorldMapMgr::Instance().SetGridSize(2);
    const auto part = [&](const std::string& name, const std::string& body) {
      MakeArchive(name + ".prefab.ab", {{name + ".prefab", body}});
      return Id(name + ".prefab.ab");
    };
    m.RegColorIndexPrefabId(
        1, part("line", R"({"name": "line", "components": [{"type": "LineRenderer"}],
                            "children": [{"name": "pass",
                                          "components": [{"type": "LineRenderer"}]}]})"));
    m.RegTroopPrefabId(2, part("troop", R"({"name": "troop"})"), 8);
    m.RegSelectTroopIndexPrefabId(1, part("ring", R"({"name": "ring"})"));
    m.RegBattleIndexPrefabId(5, part("fight", R"({"name": "fight", "position": [0, 0.5, 0]})"));
    m.Init(part("flag", R"({"name": "flag", "position": [0, 0.25, 0]})"));
    m.UIPackage = "world";
    m.UIComponent = "troop_label";
  }
  // A line from (fx, fy) to (tx, ty) leaving `start` seconds from now, taking `length`.
  ArmyLine* Line(int64_t id, int fx, int fy, int tx, int ty, int32_t start, int32_t length,
                 bool animate = true) {
    ArmyLine* l = m.Add(id);
    l->fx = fx;
    l->fy = fy;
    l->tx = tx;
    l->ty = ty;
    l->start_time = kNow + start;
    l->end_time = kNow + start + length;
    l->color_index = 1;
    l->troop_index = 2;
    l->need_update_line = animate;
    l->Reset();
    return l;
  }
  static Vector3 Split(const ArmyLine* l) { return l->remain_renderer->GetPosition(0); }
  static Vector3 Troop(const ArmyLine* l) { return l->TroopGameObject()->transform().position(); }
  static engine::ui::GComponent* Label(const ArmyLine* l) { return l->ui_panel->ui(); }
  static std::string Title(const ArmyLine* l) {
    return engine::ui::FindChildInDepth(*Label(l), "title")->asTextField()->text();
  }
  static double Progress(const ArmyLine* l) {
    return static_cast<engine::ui::GProgressBar*>(
               engine::ui::FindChildInDepth(*Label(l), "time_progress"))
        ->value();
  }
  static void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_LT(glm::length(a - b), 1e-3f) << a.x << "," << a.y << "," << a.z;
  }
  ArmyLineMgr& m = ArmyLineMgr::Instance();
};

TEST_F(ArmyLineTest, SplitMovesInWholeSectionsAndIsTruncated) {
  // From (0, 0) to (3, 4): centres (1, 0, 1) and (9, 0, 7), 10 units apart.
  ArmyLine* l = Line(1, 0, 0, 3, 4, 0, 100);
  EXPECT_FLOAT_EQ(l->distance, 10);
  EXPECT_EQ(l->section, 10);
  EXPECT_FLOAT_EQ(l->section_update_interval, 10);
  ExpectNear(l->pass_renderer->GetPosition(0), Vector3(1, 0, 1));
  ExpectNear(l->remain_renderer->GetPosition(1), Vector3(9, 0, 7));
  ExpectNear(Split(l), Vector3(1, 0, 1));
  struct Case {
    int32_t at;
    float units_before_target;
  } const cases[] = {{1, 9}, {50, 5}, {99, 0}, {100, 0}};
  for (const Case& c : cases) {
    host::GCTime::Instance().SetServerUnixTime(kNow + c.at);
    const Vector3 want = Vector3(9, 0, 7) - c.units_before_target * Vector3(0.8f, 0, 0.6f);
    ExpectNear(Split(l), want);
    ExpectNear(l->pass_renderer->GetPosition(1), want);
  }
}

TEST_F(ArmyLineTest, TroopGlidesInRealTimeAndEndsOnTheTarget) {
  // Sections of 2.5 s: the line updates at 0, 3, 6, ... 24, and the interval check would
  // skip the arrival second 25.
  ArmyLine* l = Line(1, 0, 0, 3, 4, 0, 25);
  ExpectNear(Troop(l), Vector3(1, 0, 1));
  EXPECT_NEAR(l->TroopGameObject()->transform().localEulerAngles().y, 360 - 36.87f, 0.01f)
      << "the troop's x axis points along the march";
  Seconds(5);
  // 0.4 units a second, give or take the frame that crossed the second.
  EXPECT_NEAR(glm::length(Troop(l) - Vector3(1, 0, 1)), 2, 0.05f);
  Seconds(20);
  ExpectNear(Troop(l), Vector3(9, 0, 7));
  Seconds(1);
  ExpectNear(Troop(l), Vector3(9, 0, 7));
  // A resync long after arrival never glides past the target.
  Stall(30000);
  host::GCTime::Instance().SetServerUnixTime(kNow + 40);
  ExpectNear(Troop(l), Vector3(9, 0, 7));
  EXPECT_EQ(Title(l), "0|0|0") << "the countdown stops at 0";
  EXPECT_EQ(Progress(l), 100);
}

TEST_F(ArmyLineTest, LineAddedAfterArrivalStaysOnItsTargetThroughResyncs) {
  // Left 20 s ago, arrived 10 s ago: the split is never computed, yet the troop stands
  // on the target and the countdown shows 0, not -10.
  ArmyLine* l = Line(1, 0, 0, 3, 4, -20, 10);
  ExpectNear(Troop(l), Vector3(9, 0, 7));
  EXPECT_EQ(Title(l), "0|0|0");
  EXPECT_EQ(Progress(l), 100);
  Stall(5000);
  Frames(1);
  host::GCTime::Instance().SetServerUnixTime(kNow + 3);
  Frames(1);
  ExpectNear(Troop(l), Vector3(9, 0, 7));
}

TEST_F(ArmyLineTest, TroopMovesOnEveryFrameBetweenTwoSeconds) {
  // 0.4 units a second along (0.8, 0, 0.6): 6.4 thousandths a 16 ms frame.
  ArmyLine* l = Line(1, 0, 0, 3, 4, 0, 25);
  Seconds(2);
  const int32_t second = host::GCTime::Instance().ServerUnixTime();
  const Vector3 at = Troop(l);
  for (int n = 1; n <= 20; ++n) {
    Frames(1);
    ASSERT_EQ(host::GCTime::Instance().ServerUnixTime(), second);
    ExpectNear(Troop(l), at + 0.4f * 0.016f * static_cast<float>(n) * Vector3(0.8f, 0, 0.6f));
  }
  m.Remove(1);
}

TEST_F(ArmyLineTest, WhatChangesBetweenTwoSecondsCountsOnTheNextFrame) {
  // Each change comes just after a second began; one frame later the troop is where the
  // glide puts it (or stays, when the line stopped), whatever the change did to its parents.
  const Vector3 dir(0.8f, 0, 0.6f);
  struct Case {
    const char* what;
    std::function<void(ArmyLine*)> change;
    bool moves;
  } const cases[] = {
      {"a line that stops",
       [&](ArmyLine* l) {
         l->need_update_line = false;
         m.Touch(*l);
       },
       false},
      {"a troop moved under another parent",
       [](ArmyLine* l) {
         engine::GameObject* other = engine::SceneManager::Instance().CreateGameObject("other");
         other->transform().SetPosition(Vector3(100, 0, -50));
         other->transform().SetLocalEulerAngles(Vector3(0, 90, 0));
         l->TroopGameObject()->transform().SetParent(&other->transform());
       },
       true},
      {"the lines' root moved",
       [&](ArmyLine*) { m.ArmyLineRoot()->transform().SetPosition(Vector3(7, 0, 3)); }, true},
  };
  int64_t id = 0;
  for (const Case& c : cases) {
    ArmyLine* l = Line(++id, 0, 0, 3, 4, 0, 25);
    Seconds(2);
    Frames(3);
    const Vector3 at = Troop(l);
    c.change(l);
    Frames(1);
    const Vector3 want = c.moves ? at + 0.4f * 0.016f * dir : at;
    EXPECT_LT(glm::length(Troop(l) - want), 1e-3f) << c.what;
    m.ArmyLineRoot()->transform().SetPosition(Vector3(0));
    m.Remove(id);
  }
}

TEST_F(ArmyLineTest, TroopDestroyedBetweenTwoSecondsIsLeftAlone) {
  // The destroyed troop's line comes after enough others that the pass over the lines asks
  // for it ahead, after it was deleted (the memory checkers see any read of it).
  constexpr int kLines = 20;
  for (int i = 1; i <= kLines; ++i) Line(i, 0, 0, 3, 4, 0, 25);
  ArmyLine* kept = m.GetArmyLine(1);
  ArmyLine* gone = m.GetArmyLine(kLines);
  Seconds(1);
  engine::SceneManager::Instance().Destroy(gone->TroopGameObject());
  Frames(3);  // deleted at the end of the first
  EXPECT_EQ(gone->TroopGameObject(), nullptr);
  const Vector3 at = Troop(kept);
  Frames(1);
  ExpectNear(Troop(kept), at + 0.4f * 0.016f * Vector3(0.8f, 0, 0.6f));
  for (int i = 1; i <= kLines; ++i) m.Remove(i);
}

TEST_F(ArmyLineTest, LateResyncWithinTheMarchClampsTheGlide) {
  ArmyLine* l = Line(1, 0, 0, 3, 4, 0, 10);
  // The server clock falls behind the real one: the glide would run 40 units on.
  host::GCTime::Instance().SetServerUnixTime(kNow + 5);
  Stall(40000);
  host::GCTime::Instance().SetServerUnixTime(kNow + 9);
  Frames(1);
  EXPECT_LE(glm::length(Troop(l) - Vector3(1, 0, 1)), 10.001f);
}

TEST_F(ArmyLineTest, LabelCountsDownWithProgressAndColour) {
  ArmyLine* l = Line(1, 0, 0, 3, 4, 10, 3725);
  EXPECT_EQ(Title(l), "1|2|15");
  EXPECT_EQ(Progress(l), 0) << "before departure";
  EXPECT_EQ(Label(l)->GetController("panel_type")->selectedIndex(), 1);
  ExpectNear(Troop(l), Vector3(1, 0, 1));
  Seconds(10);
  EXPECT_EQ(Title(l), "1|2|5");
  ExpectNear(Troop(l), Vector3(1, 0, 1));  // waits until departure
  EXPECT_EQ(l->go_ui.GetLive()->parent(), l->TroopGameObject());
  EXPECT_EQ(l->TroopGameObject()->layer(), 8);
}

TEST_F(ArmyLineTest, BattleEffectReplacesTheLineWhenSecondsRemain) {
  m.ArmyLineBattleEffectSeconds = 3;
  ArmyLine* l = Line(1, 0, 0, 3, 4, 0, 10);
  l->show_battle_id = 5;
  Seconds(6);
  EXPECT_NE(l->TroopGameObject(), nullptr);
  Seconds(1);
  EXPECT_EQ(l->TroopGameObject(), nullptr);
  EXPECT_EQ(l->go_line_remain.GetLive(), nullptr);
  EXPECT_EQ(l->go_ui.GetLive(), nullptr);
  engine::GameObject* fight = l->go_battle.GetLive();
  ASSERT_NE(fight, nullptr);
  EXPECT_EQ(fight->transform().localPosition(), Vector3(9, 0.5f, 7));
  EXPECT_EQ(l->show_battle_id, 0);
  Seconds(2);
  EXPECT_EQ(l->go_battle.GetLive(), fight) << "shown once";
  auto fight_ref = l->go_battle;  // the line and its effect are gone after the removal
  m.Remove(1);
  Frames(1);
  EXPECT_EQ(fight_ref.GetLive(), nullptr);
}

TEST_F(ArmyLineTest, SharedDestinationMarkerAndSilentRemovals) {
  Line(1, 0, 0, 3, 4, 0, 100);
  Line(2, 5, 5, 3, 4, 0, 100);
  Line(3, 5, 5, 6, 6, 0, 100);
  ASSERT_EQ(m.army_destination.size(), 2u);
  const int32_t key = 3 | (4 << 16);
  engine::GameObject* flag = m.army_destination.at(key).go_destination.GetLive();
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->transform().localPosition(), Vector3(9, 0.25f, 7));
  EXPECT_EQ(m.army_destination.at(key).count, 2);
  m.Remove(1);
  EXPECT_EQ(m.army_destination.at(key).go_destination.GetLive(), flag);
  m.Remove(2);
  EXPECT_EQ(m.army_destination.count(key), 0u);
  EXPECT_TRUE(flag->IsDestroyed());
  for (int64_t id : {0LL, -4LL}) m.Remove(id);
  EXPECT_FALSE(LogContains("GE_EXC, ArmyLineMgr unknown line"));
  m.Remove(77);
  EXPECT_EQ(LogCount("GE_EXC, ArmyLineMgr unknown line 77"), 1);
  EXPECT_EQ(m.army_line_pool.size(), 2u);
}

TEST_F(ArmyLineTest, AddingAnIdInUseClearsTheEarlierLine) {
  ArmyLine* a = Line(1, 0, 0, 3, 4, 0, 100);
  engine::GameObject* troop = a->TroopGameObject();
  ArmyLine* b = Line(1, 0, 0, 3, 4, 0, 100);
  EXPECT_TRUE(troop->IsDestroyed());
  EXPECT_EQ(m.DrivenCount(), 1u);
  EXPECT_EQ(m.army_line_dict.at(1), b);
  EXPECT_EQ(m.army_destination.at(3 | (4 << 16)).count, 1);
  m.Remove(1);
  EXPECT_EQ(m.DrivenCount(), 0u);
}

TEST_F(ArmyLineTest, SelectionByRoleAndArmyIndexReachesLinesResetLater) {
  const int64_t id = (int64_t{3} << 24) | 42;
  m.SelectArmyLineByRoleIdArmyIndex(7, 3);
  EXPECT_EQ(m.select_army_line_id, 0);
  ArmyLine* other = m.Add((int64_t{2} << 24) | 1);
  other->role_id = 7;
  ArmyLine* l = m.Add(id);
  l->role_id = 7;
  for (ArmyLine* x : {other, l}) {
    x->tx = 2;
    x->start_time = kNow;
    x->end_time = kNow + 50;
    x->troop_index = 2;
    x->color_index = 1;
    x->need_update_line = true;
    x->Reset();
  }
  EXPECT_EQ(m.select_army_line_id, id);
  ASSERT_NE(l->go_select.GetLive(), nullptr);
  EXPECT_EQ(l->TroopGameObject()->layer(), 0) << "selected troops leave their layer";
  EXPECT_EQ(other->go_select.GetLive(), nullptr);
  m.CancelSelectArmyLine();
  EXPECT_FALSE(l->go_select.GetLive()->activeSelf());
  EXPECT_EQ(l->TroopGameObject()->layer(), 8);
  EXPECT_EQ(m.SelectArmyLineByTroopGameObject(other->TroopGameObject()), other);
  other->can_select = false;
  EXPECT_EQ(m.SelectArmyLineByTroopGameObject(other->TroopGameObject()), nullptr);
}

TEST_F(ArmyLineTest, StillLinesHaveNoTroopAndMoveOnlyOnResync) {
  ArmyLine* l = Line(1, 0, 0, 3, 4, 0, 100, false);
  EXPECT_EQ(l->TroopGameObject(), nullptr);
  EXPECT_EQ(l->go_ui.GetLive(), nullptr);
  Seconds(30);
  ExpectNear(Split(l), Vector3(1, 0, 1));
  host::GCTime::Instance().SetServerUnixTime(kNow + 50);
  ExpectNear(Split(l), Vector3(5, 0, 4));
  ArmyLine* z = Line(2, 1, 1, 1, 1, 500, 0);
  EXPECT_EQ(z->end_time, z->start_time + 1);
  EXPECT_EQ(z->section, 1);
}

TEST_F(ArmyLineTest, OneFailingLineDoesNotStopTheOthers) {
  // A line template whose travelled part has a single position: its split cannot be set.
  MakeArchive("short.prefab.ab",
              {{"short.prefab", R"({"name": "short", "components": [{"type": "LineRenderer"}],
                  "children": [{"name": "pass", "components": [{"type": "LineRenderer",
                                "fields": {"position_count": 1}}]}]})"}});
  m.RegColorIndexPrefabId(3, Id("short.prefab.ab"));
  ArmyLine* bad = m.Add(1);
  bad->tx = 3;
  bad->ty = 4;
  bad->start_time = kNow;
  bad->end_time = kNow + 100;
  bad->color_index = 3;
  EXPECT_THROW(bad->Reset(), std::out_of_range);
  ArmyLine* good = Line(2, 0, 0, 3, 4, 0, 100, false);
  const size_t errors = Log().size();
  host::GCTime::Instance().SetServerUnixTime(kNow + 50);
  ExpectNear(Split(good), Vector3(5, 0, 4));
  EXPECT_GT(Log().size(), errors) << "the failing line's error is logged";
}

}  // namespace
