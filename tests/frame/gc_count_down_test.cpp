/*
 * Drives the countdown component through whole frames of 0.25 s and records what its two handlers
 * receive. Make builds a scene object with the component and connects the handlers to the
 * fixture's list and counter, and the tests then advance frames and compare. Quarter-second steps
 * are exact in binary floating point, so the reported milliseconds can be compared for equality.
 */
#include "host/frame/gc_count_down.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/player_fixture.h"

namespace {

using host::EmptyDelegate;
using host::GCCountDown;
using host::IntParamDelegate;

class GCCountDownTest : public gctest::PlayerFixture {
 protected:
  GCCountDownTest() : PlayerFixture(250) {}
  void SetUp() override {
    PlayerFixture::SetUp();
    Frames(1);  // the first frame has no duration; later ones last 0.25 s
  }
  GCCountDown* Make(float seconds, bool destroy_object) {
    go = engine::SceneManager::Instance().CreateGameObject("cd");
    auto* cd = go->AddComponent<GCCountDown>();
    cd->count_down = seconds;
    cd->destroy_game_object = destroy_object;
    cd->update_handler =
        IntParamDelegate::Of(nullptr, nullptr, [&](int32_t ms) { seen.push_back(ms); });
    cd->end_handler = EmptyDelegate::Of(nullptr, nullptr, [&] { ++ended; });
    return cd;
  }
  engine::GameObject* go = nullptr;
  std::vector<int> seen;
  int ended = 0;
};

TEST_F(GCCountDownTest, ReportsTheRemainingTimeThenRemovesItself) {
  // A weak reference turns false once the component is destroyed, so it can be tested after the
  // removal.
  engine::WeakRef<GCCountDown> cd = Make(0.5f, false);
  Frames(5);
  // The time is reported before the frame is subtracted, so 0.5 s gives 500 first, then 250, and
  // the final 0 is reported too.
  EXPECT_EQ(seen, (std::vector<int>{500, 250, 0}));
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(cd);
  EXPECT_NE(engine::SceneManager::Instance().Find("cd"), nullptr);  // only the component went
}

TEST_F(GCCountDownTest, DestroysItsSceneObjectWhenAsked) {
  Make(0.25f, true);
  Frames(3);
  EXPECT_EQ(seen, (std::vector<int>{250, 0}));
  EXPECT_EQ(engine::SceneManager::Instance().Find("cd"), nullptr);
  EXPECT_EQ(ended, 1);
}

TEST_F(GCCountDownTest, AHandlerThatRaisesTheTimeExtendsTheCountDown) {
  GCCountDown* cd = Make(0.25f, false);
  bool extended = false;
  cd->update_handler = IntParamDelegate::Of(nullptr, nullptr, [&, cd](int32_t ms) {
    seen.push_back(ms);
    if (!extended) {
      extended = true;
      cd->count_down = 1.0f;
    }
  });
  Frames(6);
  // The handler sets 1.0 s during the report of 250, and that frame's 0.25 s is then taken from
  // the new value, giving 750 next.
  EXPECT_EQ(seen, (std::vector<int>{250, 750, 500, 250, 0}));
  EXPECT_EQ(ended, 1);
}

TEST_F(GCCountDownTest, ANegativeTimeIsStoppedAndAnUnloadStillCallsTheEndHandler) {
  Make(-1.f, false);
  Frames(3);
  EXPECT_TRUE(seen.empty());
  engine::SceneManager::Instance().LoadEmptyScene("Other");
  Frames(1);
  EXPECT_EQ(ended, 1);
}

}  // namespace
