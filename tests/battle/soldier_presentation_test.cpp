// How soldiers look: a template holding a frame-by-frame sprite animation is driven through
// it (clips, one-shot end events, speed, alpha), one without keeps the timed stand-in, and
// soldiers and floating numbers turn once to the battle camera.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/component_registry.h"
#include "host/battle/sprite_animation_soldier.h"
#include "host/presentation/billboard.h"
#include "host/presentation/gc_sprite_animation.h"
#include "tests/battle/battle_fixture.h"

namespace {

using namespace host;

// Six clips in the clip order of soldier actions, each of four frames (0.5 s), except clip
// 3, which is empty.
std::shared_ptr<const GCSpriteAnimationAsset> SoldierClips() {
  static auto asset = [] {
    auto a = std::make_shared<GCSpriteAnimationAsset>();
    for (int c = 0; c < 6; ++c) {
      SpriteAnimationConfig clip;
      for (int f = 0; c != 3 && f < 4; ++f) {
        SpriteMeshConfig frame;
        frame.vertice.assign(4, engine::Vector3(static_cast<float>(c), static_cast<float>(f), 0));
        frame.uv.assign(4, engine::Vector2(0, 0));
        clip.sprite_mesh_config.push_back(frame);
      }
      a->sprite_animation_config.push_back(clip);
    }
    return a;
  }();
  return asset;
}

// A sprite animation whose clips a template cannot name: it brings its own.
class ClipAnimation : public GCSpriteAnimation {
 public:
  ClipAnimation() { sa_asset = SoldierClips(); }
};

class SoldierPresentationTest : public gctest::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    engine::ComponentRegistry::Instance().Register<ClipAnimation>("ClipAnimation");
    AddPrefab(12, R"({"name": "animated", "components": [{"type": "ClipAnimation"}]})");
    AddPlay(102, {{"kind", "create_team"}, {"formation_id", 1}, {"soldier_prefab_id", {12}}});
    Scene()->main_camera->transform().SetLocalRotation(
        engine::EulerDegrees(engine::Vector3(25, 10, 0)));
  }
  // Holds the battle open after its teams are placed.
  void Hold() {
    auto wait = std::make_shared<FightOperationWait>();
    wait->end_time = 100;
    w.AddOperation(wait);
  }
};

TEST_F(SoldierPresentationTest, AnAnimatedTemplateIsDrivenThroughItsAnimation) {
  w.BeginFightFun();
  w.CreateUnitFun(1, 4, 1000, 102);
  w.CreateUnitFun(2, -4, 1000, 100);
  Hold();
  w.EndFightFun(0);
  ASSERT_FALSE(w.IsFightDataError());
  Frames(1);
  w.PlayStart();
  FightSoldier* animated = mgr->GetTeam(1)->soldiers[0];
  FightSoldier* plain = mgr->GetTeam(2)->soldiers[0];
  auto* adapter = dynamic_cast<SpriteAnimationSoldier*>(animated->com_sprite);
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(animated->gameObject()->GetComponent<TimedSoldierSprite>(), nullptr);
  EXPECT_NE(dynamic_cast<TimedSoldierSprite*>(plain->com_sprite), nullptr)
      << "a template without an animation keeps the stand-in";
  GCSpriteAnimation* anim = adapter->animation();
  ASSERT_NE(anim, nullptr);
  Frames(1);
  EXPECT_EQ(anim->CurAnimationIndex(), FightMgr::GetSpriteAnimationIndex(SoldierActionFlag::stand));
  EXPECT_TRUE(anim->loop);

  // The pacing soldier's attack: sped up, its end reported once although the clip loops.
  int ended = 0;
  animated->action_complete_eh = [&](FightSoldier*) { ++ended; };
  animated->SetAction(SoldierActionFlag::attack, true);
  EXPECT_FLOAT_EQ(anim->speed, 1.5f);
  Frames(4);  // 0.5 s of clip at 1.5 times: 0.33 s
  EXPECT_EQ(anim->CurAnimationIndex(), 0);
  EXPECT_EQ(ended, 1);
  EXPECT_FLOAT_EQ(anim->speed, 1.0f) << "the end event sets the speed back";
  Frames(8);
  EXPECT_EQ(ended, 1) << "the end event fires once";

  // A missing clip cannot report; greying reaches the animation's mesh.
  EXPECT_FALSE(adapter->HasClip(3));
  EXPECT_FALSE(adapter->HasClip(6));
  EXPECT_TRUE(adapter->HasClip(5));
  animated->SetGray(true);
  ASSERT_EQ(anim->mesh()->colors().size(), 4u);
  EXPECT_FLOAT_EQ(anim->mesh()->colors()[0].a, 0.5f);
  animated->Die(SoldierActionFlag::die);
  Frames(1);
  EXPECT_EQ(anim->CurAnimationIndex(), 2);
  EXPECT_FALSE(anim->loop) << "a dead soldier's clip does not loop";
}

TEST_F(SoldierPresentationTest, AnAnimatedBattleEndsWithoutAStallWarning) {
  w.BeginFightFun();
  w.CreateUnitFun(1, 4, 1000, 102);
  w.CreateUnitFun(2, -4, 1000, 102);
  w.BeginPhaseFun(1, 200, 9);
  w.BeginTargetFun(2);
  w.ChangeHPFun(2, -100, 0);
  w.EndTargetFun();
  w.EndPhaseFun();
  w.EndFightFun(4);
  Frames(1);
  EXPECT_GT(PlayToEnd(), 20);
  EXPECT_EQ(result, 4);
  EXPECT_FALSE(LogHas("ActionCannotEnd"));
}

TEST_F(SoldierPresentationTest, SoldiersAndNumbersTurnOnceToTheCamera) {
  w.BeginFightFun();
  w.CreateUnitFun(1, 4, 1000, 100);
  Hold();
  w.EndFightFun(0);
  Frames(1);
  w.PlayStart();
  FightTeam* t = mgr->GetTeam(1);
  Frames(1);
  const engine::Quaternion cam = mgr->main_camera->transform().rotation();
  auto faces = [&](engine::Transform& tr) {
    engine::Vector3 f = tr.rotation() * engine::Vector3(0, 0, 1);
    engine::Vector3 c = cam * engine::Vector3(0, 0, 1);
    return std::abs(f.x - c.x) < 1e-4f && std::abs(f.y - c.y) < 1e-4f &&
           std::abs(f.z - c.z) < 1e-4f;
  };
  for (FightSoldier* s : t->soldiers) {
    EXPECT_TRUE(faces(s->transform()));
    EXPECT_EQ(s->gameObject()->GetComponent<Billboard>(), nullptr) << "applied once";
  }
  // A number sits unturned on its soldier: turned away from the camera here, so that only
  // the number's own billboard can face it to the camera.
  t->soldiers[0]->Turn();
  engine::Transform& soldier0 = t->soldiers[0]->transform();
  ASSERT_FALSE(faces(soldier0));
  auto op = std::make_shared<FightOperationUpdateHP>();
  op->delta = -30;
  op->prefab_effect = w.LoadPrefab(906);
  t->AddChangeHPOperation(op);
  Frames(2);
  ASSERT_GT(soldier0.childCount(), 0);
  engine::Transform& number = *soldier0.GetChild(soldier0.childCount() - 1);
  ASSERT_NE(number.gameObject().GetComponent<FloatingNumber>(), nullptr);
  EXPECT_TRUE(faces(number));
}

}  // namespace
