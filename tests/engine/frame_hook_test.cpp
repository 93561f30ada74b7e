// Frame hooks run once per frame after the late hooks; one may remove itself or add another
// while the hooks are walked, and an error in one is logged without stopping the rest.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "tests/support/player_fixture.h"

namespace {

class FrameHookTest : public gctest::PlayerFixture {
 protected:
  void TearDown() override {
    for (int id : ids) engine::Player::RemoveFrameHook(id);
    engine::SetLogSink(nullptr);
    PlayerFixture::TearDown();
  }
  std::vector<int> ids;
  std::vector<std::string> calls;
};

TEST_F(FrameHookTest, HooksChangedWhileWalkedTakeEffectNextFrame) {
  std::vector<std::string> log;
  engine::SetLogSink([&](const std::string& l) { log.push_back(l); });
  int self = 0;
  self = engine::Player::AddFrameHook([&] {
    calls.push_back("once");
    engine::Player::RemoveFrameHook(self);
    ids.push_back(engine::Player::AddFrameHook([&] { calls.push_back("added"); }));
  });
  ids.push_back(engine::Player::AddFrameHook([] { throw std::runtime_error("boom"); }));
  ids.push_back(engine::Player::AddFrameHook([&] { calls.push_back("last"); }));
  Frames(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"once", "last", "last", "added"}));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Failed to run a frame hook: boom.");
}

}  // namespace
