// What the presentation folder connects when it registers: the UI animation guard holds the
// touch input's own lock, so that fingers are ignored while a UI animation runs.
#include <gtest/gtest.h>

#include "engine/anim/ui_tween.h"
#include "host/input/touch_input.h"
#include "host/presentation/gc_animation.h"
#include "tests/presentation/animation_fixture.h"
#include "tests/support/modules_fixture.h"

namespace {

class PresentationLinks : public gctest::AnimationFixture {
 protected:
  void SetUp() override {
    AnimationFixture::SetUp();
    gctest::RegisterTestModules();
  }
};

TEST_F(PresentationLinks, AUIAnimationHoldsTheTouchInputLockUntilItEnds) {
  auto* guard = Object(host::GCAnimation::kObjectName)->AddComponent<host::GCAnimation>();
  host::GCLock& touch = host::TouchInput::GetTouchLock();
  ASSERT_FALSE(touch.IsLockedIndex(0));
  guard->AddUITweener(0.5f,
                      engine::UITween::MoveLocal(*Object("panel"), engine::Vector3(1, 0, 0), 0.5f));
  EXPECT_TRUE(touch.IsLockedIndex(0));
  Frames(4);
  EXPECT_FALSE(touch.IsLockedIndex(0));
}

}  // namespace
