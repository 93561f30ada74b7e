// Tweens on the manual clock: easing ends, delay, yoyo loops coming back, completion once,
// scaled time, and a tween that dies with its target without calling back.
#include <gtest/gtest.h>

#include "engine/anim/tween.h"
#include "engine/core/time.h"
#include "tests/support/player_fixture.h"

namespace {

class TweenTest : public gctest::PlayerFixture {
 protected:
  // A frame is 100 ms of clock time, so a tween of 0.2 s takes two frames at normal speed.
  TweenTest() : PlayerFixture(100) {}
  engine::GameObject* Obj() { return engine::SceneManager::Instance().CreateGameObject("t"); }
};

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (auto e : {engine::Ease::kLinear, engine::Ease::kInQuad, engine::Ease::kOutQuad,
                 engine::Ease::kInOutQuad}) {
    EXPECT_FLOAT_EQ(engine::EaseValue(e, 0), 0);
    EXPECT_FLOAT_EQ(engine::EaseValue(e, 1), 1);
    EXPECT_FLOAT_EQ(engine::EaseValue(e, 2), 1) << "clamped";
  }
  // Quadratic ease-out is 1 - (1 - t)^2, so halfway through it has covered 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(engine::EaseValue(engine::Ease::kOutQuad, 0.5f), 0.75f);
}

TEST_F(TweenTest, DelayedYoyoGoesOutAndBackThenCallsBackOnce) {
  auto* go = Obj();
  go->transform().SetLocalPosition({1, 0, 0});
  int done = 0;
  engine::Tween::LocalMove(go, {3, 0, 0}, 0.2f)
      ->SetDelay(0.3f)
      ->SetLoops(2, engine::LoopType::kYoyo)
      ->SetEase(engine::Ease::kLinear)
      ->OnComplete([&] { ++done; });
  Frames(4);  // the first frame has no elapsed time; then 0.3 s of delay
  EXPECT_FLOAT_EQ(go->transform().localPosition().x, 1);
  Frames(1);
  // 0.1 s of the 0.2 s leg has passed, so x is midway between 1 and 3.
  EXPECT_NEAR(go->transform().localPosition().x, 2, 1e-4);
  Frames(1);
  EXPECT_NEAR(go->transform().localPosition().x, 3, 1e-4);
  EXPECT_EQ(done, 0);
  Frames(2);
  // The second loop runs from 3 back to 1. Completion belongs to the last loop, which is why done
  // was still 0 at the far end.
  EXPECT_NEAR(go->transform().localPosition().x, 1, 1e-4);
  EXPECT_EQ(done, 1);
  Frames(3);
  EXPECT_EQ(done, 1);
  // A finished tween removes its own component from the object.
  EXPECT_EQ(go->GetComponent<engine::Tween>(), nullptr);
}

TEST_F(TweenTest, RunsOnScaledTime) {
  auto* go = Obj();
  engine::Time::SetTimeScale(2);
  int done = 0;
  engine::Tween::LocalMove(go, {0, 4, 0}, 1)->OnComplete([&] { ++done; });
  Frames(5);  // 0.4 s real, 0.8 s scaled
  EXPECT_EQ(done, 0);
  // The scaled time reaches 1.2 s, past the duration of 1 s, yet y stops at exactly 4.
  Frames(2);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(go->transform().localPosition().y, 4);
  engine::Time::SetTimeScale(1);
}

TEST_F(TweenTest, DiesWithItsTargetWithoutCallingBack) {
  auto* go = Obj();
  int done = 0;
  engine::Tween::LocalMove(go, {5, 0, 0}, 0.2f)->OnComplete([&] { ++done; });
  // This leaves the tween halfway, with 0.1 s of 0.2 s run; the five frames after Destroy would
  // have been enough to finish it.
  Frames(2);
  engine::SceneManager::Instance().Destroy(go);
  Frames(5);
  EXPECT_EQ(done, 0);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
  auto* go = Obj();
  int done = 0;
  auto* t = engine::Tween::LocalMove(go, {5, 0, 0}, 1)->OnComplete([&] { ++done; });
  Frames(2);
  // Kill(true) sets the end value and calls back at once, with no frame needed.
  t->Kill(true);
  EXPECT_FLOAT_EQ(go->transform().localPosition().x, 5);
  EXPECT_EQ(done, 1);
  auto* u = engine::Tween::LocalMove(go, {9, 0, 0}, 1)->OnComplete([&] { ++done; });
  Frames(2);
  u->Kill();
  // Twenty frames are 2 s, twice the tween's duration: without the flag, Kill leaves the object
  // where it was and does not call back.
  Frames(20);
  EXPECT_EQ(done, 1);
  EXPECT_LT(go->transform().localPosition().x, 9);
}

}  // namespace
