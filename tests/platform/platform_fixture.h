// A player with the file log open and the desktop activity read from the package's
// "activity.json", recording every call the host makes.
#pragma once

#include <string>
#include <vector>

#include "engine/java/java_activity.h"
#include "host/frame/gc_io.h"
#include "tests/support/player_fixture.h"

namespace gctest {

class PlatformFixture : public PlayerFixture {
 protected:
  using Call = engine::JavaActivity::Call;
  void SetUp() override {
    PlayerFixture::SetUp();
    host::GCIO::Instance().StartFileLog();
  }
  void TearDown() override {
    host::GCIO::Instance().Stop();
    PlayerFixture::TearDown();
  }
  void Activity(const std::string& json) {
    app.Write("activity.json", json);
    engine::JavaActivity::Instance().Reload();
  }
  std::string Log() const { return data.Read("gc_output.txt"); }
  static std::vector<Call> Calls() { return engine::JavaActivity::Instance().calls(); }
};

}  // namespace gctest
