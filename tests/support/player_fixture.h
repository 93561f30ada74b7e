// A player on a manual clock with a temporary application package and persistent folder:
// frames advance exactly frame_ms, so time-dependent cases are deterministic.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/application.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "tests/support/temp_dir.h"

namespace gctest {

class PlayerFixture : public ::testing::Test {
 protected:
  explicit PlayerFixture(int frame_ms = 16) : frame_ms_(frame_ms) {}
  void SetUp() override {
    engine::SceneManager::Instance().Reset();
    engine::Time::Reset();
    engine::Input::Instance().Reset();
    app.Write("resources/.keep", "");
    engine::Application::Instance().Configure(app.path(), data.path(), internal.path());
    player = engine::Player::Virtual(frame_ms_);
  }
  void TearDown() override {
    engine::SceneManager::Instance().Reset();
    player.reset();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player->Step();
  }
  // Moves the clock without running a frame (a stall between frames).
  void Stall(int ms) { player->manualClock()->AdvanceMillis(ms); }

  TempDir app, data, internal;
  std::unique_ptr<engine::Player> player;

 private:
  int frame_ms_;
};

}  // namespace gctest
