// Curve timelines: lengths, timed events across loop wraps, one-shot completion and the
// properties they drive.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/presentation/gc_curve.h"
#include "tests/presentation/animation_fixture.h"

namespace {

using host::GCCurve;
using host::GCCurveEvent;

// Steps curves on a manual clock and checks when they fire events, complete, and write to
// transforms and cameras. Events, properties and UpdateLength give a curve its length; each frame
// then moves cur_time on by the fixed frame time. Callbacks record the frame number or index they
// saw, so expected values follow from frame count times frame length.
class CurveTest : public gctest::AnimationFixture {};

// The callback reads the frame counter when it fires, not when it is made, so both pointers must
// stay valid as long as the event can fire.
std::shared_ptr<GCCurveEvent> Event(float time, std::vector<int>* fired, const int* frame) {
  auto e = std::make_shared<GCCurveEvent>();
  e->time = time;
  e->event_callback =
      host::EmptyDelegate::Of(e.get(), nullptr, [fired, frame] { fired->push_back(*frame); });
  return e;
}

TEST_F(CurveTest, ATimelineOfLengthZeroNeverAdvancesNorCompletes) {
  for (bool loop : {true, false}) {
    auto* c = Object()->AddComponent<GCCurve>();
    c->SetLoop(loop);
    int completions = 0;
    c->external_complete_handler = [&](int32_t) { ++completions; };
    // A curve that completed would be destroyed, so the weak reference is checked before c is used
    // again.
    engine::WeakRef<GCCurve> ref(c);
    Frames(40);
    ASSERT_TRUE(ref.GetLive()) << loop;
    EXPECT_EQ(c->cur_time, 0) << loop;
    EXPECT_FALSE(c->finished) << loop;
    EXPECT_EQ(completions, 0) << loop;
  }
}

class CurveLoopTest : public gctest::AnimationFixture {
 protected:
  // With 0.3 s frames the 2 s length is not a whole number of frames, so the wrap falls inside a
  // frame.
  CurveLoopTest() : AnimationFixture(300) {}
};

TEST_F(CurveLoopTest, EventsFireOncePerCycleAcrossTheWrap) {
  auto* c = Object()->AddComponent<GCCurve>();
  int frame = 0;
  std::vector<int> at_end, at_start;
  c->AddEvent(Event(2.0f, &at_end, &frame));
  c->AddEvent(Event(0.0f, &at_start, &frame));
  // The length comes from the latest event, with no call to UpdateLength.
  ASSERT_FLOAT_EQ(c->length, 2.0f);
  // The loop variable is the counter that the events read, so they record frames from 1 on.
  for (frame = 1; frame <= 16; ++frame) Frames(1);
  // 0.3 s frames: 2.1 wraps to 0.1 in frame 7, then 2.2 to 0.2 in frame 14.
  EXPECT_EQ(at_end, (std::vector<int>{7, 14}));
  EXPECT_EQ(at_start, (std::vector<int>{1, 7, 14}));
}

TEST_F(CurveTest, AOneShotCompletesAtTheEndAndAgainWhenDestroyed) {
  auto* c = Object()->AddComponent<GCCurve>();
  c->SetLoop(false);
  c->UpdateLength(0.5f);
  c->external_complete_index = 9;
  std::vector<int32_t> calls;
  c->external_complete_handler = [&](int32_t i) { calls.push_back(i); };
  engine::WeakRef<GCCurve> ref(c);
  Frames(4);  // exactly 0.5: not past the end
  EXPECT_TRUE(calls.empty());
  Frames(1);
  // The fifth frame reaches 0.625 s, past the end. The handler gets index 9 twice: once for
  // completing and once for the destruction that follows.
  EXPECT_EQ(calls, (std::vector<int32_t>{9, 9}));
  EXPECT_FALSE(ref.Get());

  auto* quiet = Object()->AddComponent<GCCurve>();
  quiet->SetLoop(false);
  quiet->UpdateLength(0.125f);
  // Turns off the second call, leaving the one for completing, which comes in frame 2 at 0.25 s.
  quiet->invoke_complete_when_destroy = false;
  int n = 0;
  quiet->external_complete_handler = [&](int32_t) { ++n; };
  Frames(3);
  EXPECT_EQ(n, 1);
}

TEST_F(CurveTest, AnEventMayChangeTheEventListWhileItIsWalked) {
  auto* c = Object()->AddComponent<GCCurve>();
  c->UpdateLength(1);
  int frame = 0;
  std::vector<int> later;
  auto first = std::make_shared<GCCurveEvent>();
  first->event_callback = host::EmptyDelegate::Of(first.get(), nullptr, [&] {
    // Drops every event, this one included, and adds a new one.
    c->events.clear();
    c->AddEvent(Event(0.5f, &later, &frame));
  });
  c->AddEvent(first);
  c->AddEvent(Event(0, &later, &frame));
  for (frame = 1; frame <= 4; ++frame) Frames(1);
  // The event at 0 was dropped before its turn, or a 1 would be listed. The new one fires in frame
  // 4, at exactly 0.5 s: an event needs its time only to be reached, whereas completion needs the
  // end to be passed.
  EXPECT_EQ(later, (std::vector<int>{4}));
  EXPECT_EQ(c->events.size(), 1u);
}

struct VectorCase {
  host::GCCurveVector3Type prop;
  engine::Vector3 expected;
};

TEST_F(CurveTest, AVectorPropertyDrivesItsTransformWithMissingCurvesAtZero) {
  const VectorCase cases[] = {
      {host::GCCurveVector3Type::position, {0, 2, 0}},
      {host::GCCurveVector3Type::scale, {0, 2, 0}},
  };
  for (const VectorCase& vc : cases) {
    engine::GameObject* target = Object("target");
    // Starts away from zero so that x and z, which have no curve, are seen to be written as 0 and
    // not left alone.
    target->transform().SetLocalPosition(engine::Vector3(5, 5, 5));
    auto p = std::make_shared<host::GCCurvePropertyVector3>();
    p->transform = target;
    p->prop = vc.prop;
    // Rises by 8 per second, so two frames, 0.25 s, give y = 2.
    p->y_curve =
        std::make_shared<engine::AnimationCurve>(engine::AnimationCurve::Linear(0, 0, 1, 8));
    auto* c = Object()->AddComponent<GCCurve>();
    c->AddProperty(p);
    EXPECT_FLOAT_EQ(c->length, 1);
    Frames(2);
    engine::Transform& t = target->transform();
    engine::Vector3 got =
        vc.prop == host::GCCurveVector3Type::position ? t.localPosition() : t.localScale();
    EXPECT_NEAR(got.x, vc.expected.x, 1e-5f);
    EXPECT_NEAR(got.y, vc.expected.y, 1e-5f);
    EXPECT_NEAR(got.z, vc.expected.z, 1e-5f);
  }
  engine::GameObject* turned = Object("turned");
  auto r = std::make_shared<host::GCCurvePropertyVector3>();
  r->transform = turned;
  r->prop = host::GCCurveVector3Type::rotation;
  r->y_curve =
      std::make_shared<engine::AnimationCurve>(engine::AnimationCurve::Linear(0, 0, 1, 360));
  Object()->AddComponent<GCCurve>()->AddProperty(r);
  Frames(1);  // 0.125 s: 45 degrees about y
  EXPECT_NEAR(turned->transform().localEulerAngles().y, 45, 1e-3f);
}

TEST_F(CurveTest, ACameraPropertyDrivesTheOrthographicSize) {
  auto* cam = Object("cam")->AddComponent<engine::Camera>();
  auto p = std::make_shared<host::GCCurvePropertyCamera>();
  p->camera = cam;
  // Halfway through, after four frames, the size is 4 + 0.5 * 2 = 5.
  p->curve = std::make_shared<engine::AnimationCurve>(engine::AnimationCurve::Linear(0, 4, 1, 6));
  auto* c = Object()->AddComponent<GCCurve>();
  c->AddProperty(p);
  // An empty property has to be passed over without stopping the one before it.
  c->AddProperty(std::make_shared<host::GCCurvePropertyCamera>());  // no camera, no curve
  Frames(4);
  EXPECT_NEAR(cam->orthographicSize, 5, 1e-5f);
}

}  // namespace
