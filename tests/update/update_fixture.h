// A player on a manual clock with the host log open, the clock driven every frame as the
// entry component does, script calls recorded, and helpers for the built-in resources.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/java/java_activity.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_root.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/update/gc_hidden_rule.h"
#include "tests/support/player_fixture.h"

namespace gctest {

class TimeDriver final : public engine::Component {
 public:
  void OnUpdate() override { host::GCTime::Instance().Update(); }
};

// The start-up panel's package as the game ships it: two text lines and the backgrounds.
inline const char* kLanguagePackage = R"({
  "name": "language_com",
  "components": {"select_language": {
    "size": [1334, 750],
    "controllers": [{"name": "ctrl_bg", "pages": ["plain", "dirovod", "zidirav"]}],
    "children": [{"type": "image", "name": "bg", "size": [1334, 750]},
                 {"type": "text", "name": "debug_text"},
                 {"type": "text", "name": "net_text"}]}}})";

class UpdateFixture : public PlayerFixture {
 protected:
  explicit UpdateFixture(int frame_ms = 16) : PlayerFixture(frame_ms) {}
  void SetUp() override {
    PlayerFixture::SetUp();
    host::GCIO::Instance().StartFileLog();
    host::GCTime::Instance().Start();
    engine::SceneManager::Instance().CreateGameObject("GCInit")->AddComponent<TimeDriver>();
  }
  void TearDown() override {
    host::GCIO::Instance().Stop();
    PlayerFixture::TearDown();
  }
  // Built-in resources must be in place before the rules are first used.
  void Resource(const std::string& name, const std::string& text) {
    app.Write("resources/" + name, text);
  }
  void Activity(const std::string& json) {
    app.Write("activity.json", json);
    engine::JavaActivity::Instance().Reload();
  }
  host::GCHiddenRule& Rule() {
    host::GCHiddenRule& r = host::GCHiddenRule::Instance();
    r.call_script = [this](const std::string& m, const std::string& f) {
      script_calls.push_back(m + "." + f);
    };
    return r;
  }
  std::string Log() const { return data.Read("gc_output.txt"); }
  bool Logged(const std::string& s) const { return Log().find(s) != std::string::npos; }

  std::vector<std::string> script_calls;
};

}  // namespace gctest
