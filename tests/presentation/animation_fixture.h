// Animation and visuals tests: a player on a manual clock with a fixed frame time (125 ms unless a
// test asks otherwise), the host log in the temporary persistent folder, and one frame run
// so that every frame of a test lasts its full time.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "host/frame/gc_io.h"
#include "tests/support/player_fixture.h"

namespace gctest {

class AnimationFixture : public PlayerFixture {
 protected:
  explicit AnimationFixture(int frame_ms = 125) : PlayerFixture(frame_ms) {}
  void SetUp() override {
    PlayerFixture::SetUp();
    host::GCIO::Instance().StartFileLog();
    Frames(1);
  }
  static engine::GameObject* Object(const std::string& name = "o") {
    return engine::SceneManager::Instance().CreateGameObject(name);
  }
  int LogCount(const std::string& line) const {
    std::ifstream in(data.File("gc_output.txt"));
    int n = 0;
    for (std::string l; std::getline(in, l);)
      if (l == line) ++n;
    return n;
  }
};

}  // namespace gctest
