// The road tween: one tint channel of the first child's own material pulses with game time.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/time.h"
#include "engine/render/mesh_renderer.h"
#include "host/innercity/inner_city_road_tween.h"
#include "tests/presentation/animation_fixture.h"

namespace {

using engine::Color;
using host::InnerCityRoadTween;

// The tween sits on the parent and the renderer on its child, which is attached before the tween
// is added. Blue starts at 0.5 while the other channels are 1, so a write of ones to the whole
// colour would be noticed.
class RoadTweenTest : public gctest::AnimationFixture {
 protected:
  void SetUp() override {
    AnimationFixture::SetUp();
    shared.SetColor("_Tint", Color{1, 1, 0.5f, 1});
    engine::GameObject* road = Object("road");
    engine::GameObject* child = Object("surface");
    child->transform().SetParent(&road->transform(), false);
    renderer = child->AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(&shared);
    tween = road->AddComponent<InnerCityRoadTween>();
  }
  Color Tint() { return renderer->material()->GetColor("_Tint"); }
  // Repeats the tween's sine for the current game time, so it must be read before another frame
  // runs.
  static float Pulse() {
    return std::sin(5 * static_cast<float>(engine::Time::TimeSinceStartup()));
  }

  engine::Material shared{"road"};
  engine::MeshRenderer* renderer = nullptr;
  InnerCityRoadTween* tween = nullptr;
};

// The play flag is already set on a new tween, but that alone changes no colour.
TEST_F(RoadTweenTest, ANewTweenPulsesNothingUntilAKindStarts) {
  EXPECT_TRUE(tween->_play);
  Frames(3);
  EXPECT_EQ(Tint(), (Color{1, 1, 0.5f, 1}));
}

// With a sine from -1 to 1, alpha runs from 0.5 to 2.5, red from 1 to 3 and green from 1 to 1.6.
// The reset before each case puts the channel of the previous one back to 1.
TEST_F(RoadTweenTest, EachKindPulsesItsOwnChannel) {
  struct Case {
    void (*start)(InnerCityRoadTween&);
    int channel;  // 0 r, 1 g, 3 a
    float (*value)(float s);
  };
  const Case cases[] = {
      {[](InnerCityRoadTween& t) { t.Play(); }, 3, [](float s) { return s + 1.5f; }},
      {[](InnerCityRoadTween& t) { t.PlayRoad(); }, 0, [](float s) { return s + 2; }},
      {[](InnerCityRoadTween& t) { t.PlayGreen(); }, 1, [](float s) { return s * 0.3f + 1.3f; }},
  };
  for (const Case& c : cases) {
    tween->Reset();
    c.start(*tween);
    Frames(3);
    const Color got = Tint();
    const float ch[] = {got.r, got.g, got.b, got.a};
    EXPECT_NEAR(ch[c.channel], c.value(Pulse()), 1e-5f) << c.channel;
    for (int i : {0, 1, 3}) {
      if (i != c.channel) {
        EXPECT_EQ(ch[i], 1) << c.channel << " " << i;
      }
    }
    EXPECT_EQ(got.b, 0.5f);
  }
  EXPECT_EQ(shared.GetColor("_Tint"), (Color{1, 1, 0.5f, 1}));  // the asset is untouched
}

TEST_F(RoadTweenTest, SwitchingKindsKeepsTheLastPulsedRedAndResetRestoresOnes) {
  tween->PlayRoad();
  Frames(2);
  const float red = Tint().r;
  EXPECT_NEAR(red, Pulse() + 2, 1e-5f);
  // Red must differ from 1 here, or the later check that it was kept would also pass after a
  // reset.
  EXPECT_GT(red, 1);
  tween->PlayGreen();
  Frames(3);
  EXPECT_EQ(Tint().r, red);
  EXPECT_NEAR(Tint().g, Pulse() * 0.3f + 1.3f, 1e-5f);
  // Reset writes 1 to red, green and alpha but leaves blue alone, and it stops the pulse, so the
  // frames that follow change nothing.
  tween->Reset();
  EXPECT_EQ(Tint(), (Color{1, 1, 0.5f, 1}));
  EXPECT_FALSE(tween->_play);
  EXPECT_EQ(tween->type, 0);
  Frames(2);
  EXPECT_EQ(Tint(), (Color{1, 1, 0.5f, 1}));
}

}  // namespace
