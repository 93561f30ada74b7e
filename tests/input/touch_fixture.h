// A touch input on a manual-clock player with a 1000 x 500 screen, receivers that record
// their callbacks as text, and frame-by-frame finger sequences.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "host/frame/gc_io.h"
#include "host/input/touch_input.h"
#include "tests/support/player_fixture.h"
#include "tests/support/text_count.h"

namespace gctest {

// A lifted finger, as the tables write it.
inline constexpr engine::TouchPhase kUp = engine::TouchPhase::kEnded;

// Records "name:callback(args)" into a shared journal and answers `takes` to every
// callback but ClearState.
class Recorder : public host::TouchHandler {
 public:
  // The journal is held by reference and must outlive the recorder. Several recorders can share
  // one, which shows the order of calls between them.
  Recorder(std::string name, std::vector<std::string>& journal, bool takes = true)
      : takes_(takes), name_(std::move(name)), journal_(journal) {}
  void ClearState() override { Note("clear"); }
  bool OnMouseWheel(engine::Vector2 p, float d) override { return Note("wheel", p, d); }
  bool OnOneFingerStart(engine::Vector2 p) override { return Note("start", p); }
  bool OnOneFingerUpdate(engine::Vector2 p, float d) override { return Note("hold", p, d); }
  bool OnOneFingerEnd(engine::Vector2 p) override { return Note("end", p); }
  // The two points change roles between the drag callbacks: at the start the current position
  // comes first and the press position second, while an update gives the previous position first
  // and the new one second.
  bool OnDragStart(engine::Vector2 a, engine::Vector2 b) override {
    return Note("dragstart", a, b);
  }
  bool OnDragUpdate(engine::Vector2 a, engine::Vector2 b) override { return Note("drag", a, b); }
  bool OnDragStop(engine::Vector2 p) override { return Note("dragstop", p); }
  bool OnPinchStart(engine::Vector2 c, float d) override { return Note("pinchstart", c, d); }
  bool OnPinchUpdate(float d) override { return Note("pinch", d); }
  bool OnPinchStop() override { return Note("pinchstop"); }
  // Public, so a test can change the answer between frames.
  bool takes_;

 private:
  // %g gives six significant digits without trailing zeros, so a float 0.1 reads 0.1 and a pinch
  // distance reads 0.412311. Expected texts have to be written in that form.
  static std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  static std::string V(engine::Vector2 p) { return F(p.x) + "," + F(p.y); }
  // Each Note overload ends here, so what is recorded and what is answered cannot drift apart.
  bool Add(const std::string& text) {
    journal_.push_back(name_ + ":" + text);
    return takes_;
  }
  bool Note(const char* what) { return Add(std::string(what)); }
  bool Note(const char* what, float d) { return Add(std::string(what) + "(" + F(d) + ")"); }
  bool Note(const char* what, engine::Vector2 p) {
    return Add(std::string(what) + "(" + V(p) + ")");
  }
  // A semicolon separates the arguments because the comma already splits x from y, as in
  // hold(120,100;0.1).
  bool Note(const char* what, engine::Vector2 p, float d) {
    return Add(std::string(what) + "(" + V(p) + ";" + F(d) + ")");
  }
  bool Note(const char* what, engine::Vector2 a, engine::Vector2 b) {
    return Add(std::string(what) + "(" + V(a) + ";" + V(b) + ")");
  }
  std::string name_;
  std::vector<std::string>& journal_;
};

// One finger event of a frame: finger id, position, phase.
struct Finger {
  int id;
  float x, y;
  // The tables leave the phase at kMoved even for a finger's first frame, and that still counts as
  // a press. A finger that a frame does not list stays down where it was.
  engine::TouchPhase phase = engine::TouchPhase::kMoved;
};
using FrameFingers = std::vector<Finger>;

class TouchFixture : public PlayerFixture {
 protected:
  // Frames last 100 ms, which is why the hold times grow in steps of 0.1.
  TouchFixture() : PlayerFixture(100) {}
  void SetUp() override {
    PlayerFixture::SetUp();
    host::GCIO::Instance().StartFileLog();
    engine::Application::Instance().SetScreenSize(1000, 500);
    // The handlers are shared by the whole process, so they are reset before and after each test
    // to keep one test's receivers out of the next.
    host::TouchInput::ResetShared();
    auto* go = engine::SceneManager::Instance().CreateGameObject("TouchInput");
    touch = go->AddComponent<host::TouchInput>();
  }
  void TearDown() override {
    host::TouchInput::ResetShared();
    host::GCIO::Instance().Stop();
    PlayerFixture::TearDown();
  }
  // Injects each frame's fingers, then runs that frame.
  void Play(const std::vector<FrameFingers>& frames) {
    for (const FrameFingers& f : frames) {
      // All fingers of a frame go in before it runs, so a lift and a new touch can fall into the
      // same frame.
      for (const Finger& g : f) engine::Input::Instance().InjectTouch(g.id, {g.x, g.y}, g.phase);
      Frames(1);
    }
  }
  // Gives an empty text when no log file exists, so a test can search the result without checking
  // first.
  std::string Log() const { return data.Exists("gc_output.txt") ? data.Read("gc_output.txt") : ""; }
  static size_t Count(const std::string& text, const std::string& what) {
    return CountIn(text, what);
  }

  host::TouchInput* touch = nullptr;
  std::vector<std::string> journal;
};

}  // namespace gctest
