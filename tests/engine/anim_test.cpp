// The animation stand-in: curve evaluation, animator parameters, UI tweens on the clock and
// the skeletal figure's skins and completion events.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/anim/ui_tween.h"
#include "engine/core/scene.h"
#include "tests/support/player_fixture.h"

namespace {

using engine::AnimationCurve;
using engine::Keyframe;

// The curve and animator tests call their objects directly, while the tween and skeleton tests
// create scene objects and step the player in frames of 125 ms. The durations there are whole
// numbers of frames, such as 0.5 s for four, so the expected positions and completion counts
// follow from counting frames. Callbacks append to a list or raise a counter, which shows their
// order and whether any came twice.
struct CurveCase {
  const char* what;
  // A key lists its time, value, incoming tangent and outgoing tangent.
  std::vector<Keyframe> keys;
  float t;
  float expected;
};

TEST(AnimationCurveTest, EvaluatesBetweenAndOutsideItsKeys) {
  const float inf = std::numeric_limits<float>::infinity();
  // The values between keys fit a cubic Hermite curve. With flat tangents from 0 to 1, t = 0.25
  // gives 3 * 0.0625 - 2 * 0.015625 = 0.15625. In the line case the tangents must be multiplied by
  // the key distance of 2: the values add 0.625 and the tangents 0.375, which makes 1.0.
  const std::vector<CurveCase> cases = {
      {"no keys", {}, 3, 0},
      {"one key holds everywhere", {{1, 5, 0, 0}}, -10, 5},
      {"before the first key", {{1, 2, 0, 0}, {3, 4, 0, 0}}, 0, 2},
      {"after the last key", {{1, 2, 0, 0}, {3, 4, 0, 0}}, 9, 4},
      {"on a key", {{1, 2, 0, 0}, {3, 4, 0, 0}}, 3, 4},
      {"flat tangents ease in and out", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.25f, 0.15625f},
      {"flat tangents at the middle", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.5f, 0.5f},
      {"matching tangents are a line", {{0, 0, 2, 2}, {2, 4, 2, 2}}, 0.5f, 1.0f},
      {"tangents scale with the key distance", {{0, 0, 1, 1}, {2, 0, 1, 1}}, 1, 0},
      {"an infinite tangent is a step", {{0, 1, 0, inf}, {1, 3, 0, 0}}, 0.9f, 1},
  };
  for (const CurveCase& c : cases) {
    AnimationCurve curve(c.keys);
    EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << c.what;
  }
}

TEST(AnimationCurveTest, KeysStayInTimeOrderAndTheLastGivesTheLength) {
  AnimationCurve curve;
  EXPECT_EQ(curve.LastKeyTime(), 0);
  curve.AddKey(2, 20);
  // AddKey returns the index the key gets in time order, so a key earlier than the existing one
  // lands at 0.
  EXPECT_EQ(curve.AddKey(0.5f, 5), 0);
  curve.AddKey(1, 10);
  EXPECT_EQ(curve.AddKey(2, 30), 2);  // same time: replaced, not added
  ASSERT_EQ(curve.length(), 3);
  EXPECT_EQ(curve.keys()[1].value, 10);
  EXPECT_EQ(curve.LastKeyTime(), 2);
  // Past the end the last key's value holds, which also shows that 30 took the place of 20.
  EXPECT_EQ(curve.Evaluate(5), 30);
  // The line rises 8 over 4 seconds, so it stands at 2 after one.
  EXPECT_NEAR(AnimationCurve::Linear(0, 0, 4, 8).Evaluate(1), 2, 1e-5f);
}

TEST(AnimatorTest, ParametersOfEachTypeAreKeptApart) {
  engine::Animator a;
  a.SetInteger("state", 3);
  a.SetFloat("speed", 1.5f);
  a.SetBool("open", true);
  EXPECT_EQ(a.GetInteger("state"), 3);
  EXPECT_EQ(a.GetFloat("speed"), 1.5f);
  EXPECT_TRUE(a.GetBool("open"));
  // The float 1.5 is not converted to 1: asking for it as an integer gives the default 0.
  EXPECT_EQ(a.GetInteger("speed"), 0);
  EXPECT_FALSE(a.HasParameter("missing"));
  EXPECT_TRUE(a.HasParameter("open"));
}

class AnimClockTest : public gctest::PlayerFixture {
 protected:
  AnimClockTest() : PlayerFixture(125) {}
  // The first frame has no duration: run it, so that every frame of a test counts 0.125 s.
  void SetUp() override {
    // The base fixture has to be set up before a frame can run.
    PlayerFixture::SetUp();
    Frames(1);
  }
  engine::GameObject* Object(const std::string& name = "o") {
    return engine::SceneManager::Instance().CreateGameObject(name);
  }
};

TEST_F(AnimClockTest, TweenRunsOnTheClockThenCompletesAndReportsItsIndexOnce) {
  engine::GameObject* go = Object();
  engine::UITween* tw = engine::UITween::MoveLocal(*go, engine::Vector3(4, 0, 0), 0.5f);
  std::vector<std::string> calls;
  tw->SetOnComplete([&] { calls.push_back("complete"); });
  tw->SetOnKill([&](int i) { calls.push_back("kill " + std::to_string(i)); }, 7);
  // The tween is removed once it completes, so the test watches it through a weak reference and
  // does not touch tw afterwards.
  engine::WeakRef<engine::UITween> ref(tw);
  // Two frames are 0.25 s of 0.5 s, so the object is halfway to 4.
  Frames(2);
  EXPECT_FLOAT_EQ(go->transform().localPosition().x, 2);
  EXPECT_TRUE(calls.empty());
  Frames(2);
  EXPECT_FLOAT_EQ(go->transform().localPosition().x, 4);
  EXPECT_EQ(calls, (std::vector<std::string>{"complete", "kill 7"}));
  EXPECT_FALSE(ref.Get());  // removed at the end of that frame
  // Further frames must not repeat either callback.
  Frames(2);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(AnimClockTest, KillEndsATweenWithOrWithoutItsEndState) {
  for (bool complete : {true, false}) {
    engine::GameObject* go = Object();
    engine::UITween* tw = engine::UITween::MoveLocal(*go, engine::Vector3(0, 8, 0), 1);
    int completed = 0, killed = 0;
    tw->SetOnComplete([&] { ++completed; });
    tw->SetOnKill([&](int) { ++killed; }, 1);
    // After 0.25 s of 1 s the object has moved 2 of 8 units; a kill without completion leaves it
    // there.
    Frames(2);
    tw->Kill(complete);
    // This call comes before another frame runs, while the pointer from the first kill is still
    // usable.
    tw->Kill(complete);  // a second kill finds it ended
    EXPECT_FLOAT_EQ(go->transform().localPosition().y, complete ? 8.0f : 2.0f) << complete;
    EXPECT_EQ(completed, complete ? 1 : 0);
    EXPECT_EQ(killed, 1);
    // A tween that was still alive would have reached 5 after these frames.
    Frames(3);
    EXPECT_FLOAT_EQ(go->transform().localPosition().y, complete ? 8.0f : 2.0f) << complete;
  }
}

TEST_F(AnimClockTest, SkeletonKnowsItsSkinsAndCompletesEachLoopByName) {
  auto* s = Object()->AddComponent<engine::SkeletonAnimation>();
  s->AddSkin("default_run_3");
  // An unknown skin is refused and leaves the current one in place, as the last of these checks
  // shows.
  EXPECT_FALSE(s->SetSkin("default_run_4"));
  EXPECT_TRUE(s->SetSkin("default_run_3"));
  EXPECT_FALSE(s->SetSkin("nope"));
  EXPECT_EQ(s->skin(), "default_run_3");

  s->AddAnimation("run", 0.25f);
  s->AddAnimation("die", 0.375f);
  EXPECT_FALSE(s->SetAnimation("fly", true));
  std::vector<std::string> done;
  s->AddCompleteListener([&](const std::string& n) { done.push_back(n); });
  ASSERT_TRUE(s->SetAnimation("run", true));
  // Four frames are 0.5 s, two full loops of 0.25 s.
  Frames(4);
  EXPECT_EQ(done, (std::vector<std::string>{"run", "run"}));
  done.clear();
  ASSERT_TRUE(s->SetAnimation("die", false));
  // The animation ends after three frames; the other three show that without looping it completes
  // once.
  Frames(6);
  EXPECT_EQ(done, (std::vector<std::string>{"die"}));
}

TEST_F(AnimClockTest, ListenersRemovedDuringTheEventAreNotCalledAfterwards) {
  auto* s = Object()->AddComponent<engine::SkeletonAnimation>();
  s->AddAnimation("hit", 0.125f);
  std::vector<std::string> calls;
  int second = 0;
  // The listener captures second by reference because its value is assigned only after this
  // listener is registered. It is read when the event fires, by which time it holds the right id.
  s->AddCompleteListener([&](const std::string&) {
    calls.push_back("first");
    s->RemoveCompleteListener(second);
    s->AddCompleteListener([&](const std::string&) { calls.push_back("late"); });
  });
  second = s->AddCompleteListener([&](const std::string&) { calls.push_back("second"); });
  s->SetAnimation("hit", false);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  // The first listener and the late one remain. The late one was added during the event and so was
  // not called for it.
  EXPECT_EQ(s->completeListenerCount(), 2u);
}

}  // namespace
