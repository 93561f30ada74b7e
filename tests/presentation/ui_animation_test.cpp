// The UI animation guard: touch index 0 held while registrations run, the duration rules
// and the forced end; and the animation event and animator components.
#include <gtest/gtest.h>

#include "engine/anim/ui_tween.h"
#include "host/presentation/gc_animation.h"
#include "tests/presentation/animation_fixture.h"

namespace {

using host::GCAnimation;

// Steps the guard frame by frame and watches when touch index 0 is released. A registration takes
// the lock, adds an entry to ui_dict or curve_dict and sets a countdown of the given duration plus
// 3 s. The lock goes when the last entry ends, or when the countdown drops below zero and the
// guard forces what is left. Frames last 125 ms, or 250 ms in the slow variant, both exact in
// binary, so the frame counts below hit these limits precisely.
class UIAnimationTest : public gctest::AnimationFixture {
 protected:
  explicit UIAnimationTest(int ms = 125) : AnimationFixture(ms) {}
  void SetUp() override {
    AnimationFixture::SetUp();
    // The guard reaches the lock through a static pointer, so it is set before the guard exists
    // and cleared in TearDown, before this fixture's lock member is destroyed.
    host::GCAnimation::SetTouchLock(&lock);
    guard = Object(GCAnimation::kObjectName)->AddComponent<GCAnimation>();
  }
  void TearDown() override {
    host::GCAnimation::SetTouchLock(nullptr);
    AnimationFixture::TearDown();
  }
  bool Locked() const { return lock.IsLockedIndex(0); }
  // Each call makes a panel of its own and moves it to local x = 1, so a tween's end state can be
  // read from its object.
  engine::UITween* Tween(float seconds) {
    return engine::UITween::MoveLocal(*Object("panel"), engine::Vector3(1, 0, 0), seconds);
  }

  host::GCLock lock;
  GCAnimation* guard = nullptr;
};

TEST_F(UIAnimationTest, AShortTweenLocksTouchUntilItEnds) {
  EXPECT_EQ(guard->AddUITweener(0.5f, Tween(0.5f)), 1);
  EXPECT_TRUE(Locked());
  EXPECT_TRUE(guard->has_lock);
  // 0.5 s is four frames of 0.125 s: three leave the tween running, the fourth ends it.
  Frames(3);
  EXPECT_TRUE(Locked());
  Frames(1);
  EXPECT_FALSE(Locked());
  EXPECT_TRUE(guard->ui_dict.empty());
  // The countdown began at 0.5 + 3 = 3.5 s and four frames took 0.5 s off. It keeps running
  // although the lock is already released.
  EXPECT_FLOAT_EQ(guard->cur_remain_time, 3.0f);
  Frames(25);  // the 3.5 s timer runs out with nothing left to force
  EXPECT_EQ(guard->cur_remain_time, -1);
  EXPECT_FALSE(Locked());
  EXPECT_EQ(LogCount("GE_EXC [GCAnimation] UpdateCheck"), 0);
}

TEST_F(UIAnimationTest, TwoRegistrationsGetConsecutiveNumbersAndBothMustEnd) {
  // Numbers are counted up before use, so 40 gives 41 first.
  guard->index = 40;
  EXPECT_EQ(guard->AddUITweener(0.25f, Tween(0.25f)), 41);
  EXPECT_EQ(guard->AddUITweener(0.5f, Tween(0.5f)), 42);
  // Two frames, 0.25 s, end only the first tween; the second keeps the lock.
  Frames(2);
  EXPECT_TRUE(Locked());
  EXPECT_EQ(guard->ui_dict.size(), 1u);
  Frames(2);
  EXPECT_FALSE(Locked());
}

TEST_F(UIAnimationTest, ATweenThatOutlastsItsTimeIsForcedToItsEnd) {
  engine::UITween* tw = Tween(100);
  engine::GameObject* panel = tw->gameObject();
  engine::UITween* other = Tween(100);
  int other_completed = 0;
  other->SetOnComplete([&] { ++other_completed; });
  // Forcing the first ends the second from inside the walk.
  tw->SetOnComplete([&] { other->Kill(false); });
  // Both are registered for 1 s though they run for 100, so the countdown starts at 4 s, which is
  // 32 frames.
  guard->AddUITweener(1, tw);
  guard->AddUITweener(1, other);
  Frames(32);  // 4 s: the timer is at 0, not yet past it
  EXPECT_TRUE(Locked());
  Frames(1);
  EXPECT_FALSE(Locked());
  EXPECT_TRUE(guard->ui_dict.empty());
  EXPECT_FLOAT_EQ(panel->transform().localPosition().x, 1);  // its end state
  // Kill(false) ends a tween without completing it, so the guard must not go on to complete the
  // second one after the first one's handler has killed it.
  EXPECT_EQ(other_completed, 0);
  EXPECT_EQ(guard->cur_remain_time, -1);
}

TEST_F(UIAnimationTest, DurationsOutsideTheLimitsCountAsTheLongest) {
  guard->AddUITweener(0, Tween(0.125f));
  EXPECT_EQ(LogCount("GE_EXC [GCAnimation] ResetMaxTime 0"), 1);
  // A duration of 0 is replaced by 10 s, and the 3 s margin makes 13.
  EXPECT_FLOAT_EQ(guard->cur_remain_time, 13);
}

// Doubling the frame time halves the steps needed to sit through 13 s: 52 frames instead of 104.
class UIAnimationSlowTest : public UIAnimationTest {
 protected:
  UIAnimationSlowTest() : UIAnimationTest(250) {}
};

TEST_F(UIAnimationSlowTest, ALongTimelineIsResetToTenSecondsAndForcedAfterThirteen) {
  auto* curve = Object("timeline")->AddComponent<host::GCCurve>();
  curve->UpdateLength(100);  // loops far longer than the lock may last
  engine::WeakRef<host::GCCurve> ref(curve);
  // 12 s is over the limit and becomes 10, so the countdown is 13 s. The returned number is also
  // stored in the curve as external_complete_index.
  EXPECT_EQ(guard->AddCurve(12, curve), 1);
  EXPECT_EQ(curve->external_complete_index, 1);
  EXPECT_EQ(LogCount("GE_EXC [GCAnimation] ResetMaxTime 12"), 1);
  Frames(52);  // 13 s: the timer is at 0, not yet past it
  EXPECT_TRUE(Locked());
  EXPECT_TRUE(ref.GetLive());
  Frames(1);
  EXPECT_FALSE(Locked());
  // A forced timeline is destroyed, not just unregistered, hence the weak reference: the raw curve
  // pointer must not be used after this frame.
  EXPECT_FALSE(ref.Get());
  EXPECT_TRUE(guard->curve_dict.empty());
  Frames(4);
  EXPECT_EQ(LogCount("GE_EXC [GCAnimation] UpdateCheck"), 0);
}

TEST_F(UIAnimationTest, AFinishedTimelineUnregistersEvenThoughItsHandlerRunsTwice) {
  auto* curve = Object("timeline")->AddComponent<host::GCCurve>();
  curve->SetLoop(false);
  curve->UpdateLength(0.25f);
  guard->AddCurve(0.25f, curve);
  auto* longer = Object("timeline2")->AddComponent<host::GCCurve>();
  longer->SetLoop(false);
  longer->UpdateLength(1);
  guard->AddCurve(1, longer);
  // One frame past the first curve's 0.25 s. Its handler running a second time must not remove the
  // entry of the longer one.
  Frames(3);
  EXPECT_EQ(guard->curve_dict.size(), 1u);
  EXPECT_TRUE(Locked());
  // Nine frames in all, 1.125 s, one more than the longer curve needs.
  Frames(6);
  EXPECT_FALSE(Locked());
}

TEST_F(UIAnimationTest, EventsAndAnimatorParametersReachTheirTargets) {
  engine::GameObject* go = Object("figure");
  auto* animator = go->AddComponent<engine::Animator>();
  auto* ctl = go->AddComponent<host::GCAnimatorController>();
  // The three values go out under one name and are read back by type, so the animator has to keep
  // them apart. float_value must arrive through these calls too, although none of them is named
  // after it.
  ctl->param = "state";
  ctl->int_value = 3;
  ctl->float_value = 0.5f;
  ctl->bool_value = true;
  ctl->SetIntParam();
  ctl->SetStringParam();
  ctl->SetBoolParam();
  EXPECT_EQ(animator->GetInteger("state"), 3);
  EXPECT_EQ(animator->GetFloat("state"), 0.5f);
  EXPECT_TRUE(animator->GetBool("state"));

  auto* ev = go->AddComponent<host::GCAnimationEvent>();
  ev->InvokeInt(1);  // no callback: nothing
  int got = 0;
  ev->event_callback = host::IntParamDelegate::Of(ev, nullptr, [&](int32_t v) { got = v; });
  ev->InvokeInt(17);
  EXPECT_EQ(got, 17);
}

}  // namespace
