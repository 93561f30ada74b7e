// Battlefield geometry: config positions to keys and marker places, where an attacker
// stands, the keys a skill's range walks, field-of-view and floor fit, clips by action.
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "tests/battle/battle_fixture.h"

namespace {

using host::FightMgr;

class FightGeometryTest : public gctest::BattleFixture {};

TEST_F(FightGeometryTest, ConfigPositionsLandOnTheirMarkers) {
  Scene();
  const std::pair<int, float> cases[] = {{1, -70}, {2, -50}, {3, -30}, {4, -10},
                                         {-1, 70}, {-2, 50}, {-3, 30}, {-4, 10}};
  for (auto [config, x] : cases)
    EXPECT_FLOAT_EQ(mgr->GetGridPos(FightMgr::KeyOfConfigPos(config)).x, x) << config;
  EXPECT_EQ(mgr->GetGridPos(5), engine::Vector3(0));
  EXPECT_EQ(mgr->GetGridPos(0), engine::Vector3(0));
}

TEST_F(FightGeometryTest, ActionPositionTable) {
  Scene();
  struct Case {
    int actor, target;
    float x;
  } cases[] = {
      {1, -3, 31},   // key -2 (x 30) plus one unit toward +x
      {1, -1, -9},   // stays at its own key 1
      {1, 4, -31},   // heals an ally at 4 from key 2
      {1, 2, -11},   // ally next to it: stays at 1
      {-1, 3, -31},  // the mirror: key 2, one unit toward -x
      {-4, -1, 31},  // same side, (-1 - 4) / 2 truncates to -2
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(mgr->ActionPosOfKeys(c.actor, c.target).x, c.x)
        << c.actor << " -> " << c.target;
}

TEST_F(FightGeometryTest, PhaseKeysWalkTowardAndAcrossTheCentre) {
  EXPECT_EQ(FightMgr::PhaseKeys(3, 4), (std::vector<int>{3, 2, 1, -1, -2}));
  EXPECT_EQ(FightMgr::PhaseKeys(-1, 2), (std::vector<int>{-1, 1, 2}));
  EXPECT_EQ(FightMgr::PhaseKeys(2, 0), (std::vector<int>{2}));
  EXPECT_TRUE(FightMgr::PhaseKeys(2, -1).empty());
}

TEST_F(FightGeometryTest, FirstFrameFitsFieldOfViewAndFloorAndHidesMarkers) {
  struct Case {
    int w, h;
    float fov_factor, floor_factor;
  } cases[] = {{1920, 1080, 1 + 0.5625f - 750.0f / 1334, 0.5625f / (750.0f / 1334)},
               {2048, 1536, 1 + 0.75f - 750.0f / 1334, 0.75f / (750.0f / 1334)}};
  for (const Case& c : cases) {
    engine::SceneManager::Instance().Reset();
    engine::Application::Instance().SetScreenSize(c.w, c.h);
    Scene();
    w.BeginFightFun();
    Frames(1);
    auto* cam =
        engine::SceneManager::Instance().Find("s_05_camera")->GetComponent<engine::Camera>();
    EXPECT_NEAR(cam->fieldOfView, 60 * c.fov_factor, 1e-3) << c.w;
    EXPECT_NEAR(engine::SceneManager::Instance().Find("s_05_floor")->transform().localScale().y,
                c.floor_factor, 1e-5);
    ASSERT_EQ(mgr->blue_grids.size(), 8u);
    EXPECT_FALSE(mgr->blue_grids[-3]->activeSelf());
    EXPECT_FLOAT_EQ(mgr->red_select_grids[-3]->transform().localPosition().x, 50);
  }
  EXPECT_NEAR(1 + 0.75f - 750.0f / 1334, 1.1878f, 1e-4);
}

TEST(FightClipTest, ActionsMapToClips) {
  using A = host::SoldierActionFlag;
  const std::pair<A, int> cases[] = {{A::attack, 0},  {A::skill, 1}, {A::prepare, 1}, {A::die, 2},
                                     {A::explode, 3}, {A::stand, 4}, {A::run, 5}};
  for (auto [a, clip] : cases) EXPECT_EQ(FightMgr::GetSpriteAnimationIndex(a), clip);
}

}  // namespace
