/*
 * Runs the frame loop. Step sets the frame's time, delivers pending pause and focus changes,
 * samples input, then runs the start and update hooks, routines, late hooks and frame hooks, and
 * last flushes destroyed objects. Run repeats Step until Quit or the frame limit. With a manual
 * clock time moves by a fixed amount per frame and nothing sleeps.
 */
#include "engine/core/player.h"

#include <exception>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace engine {

namespace {
Player* g_current = nullptr;

struct FrameHook {
  int id;
  std::function<void()> run;
};
std::vector<FrameHook>& FrameHooks() {
  static std::vector<FrameHook> hooks;
  return hooks;
}

// Runs one hook and logs a std::exception it throws, so that a failing component does not keep the
// others from their turn. Other thrown types pass through.
template <class F>
void Guarded(Component& c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    GameObject* go = c.gameObject();
    LogError(std::string("Failed to run ") + hook + " of '" + (go ? go->name() : "?") +
             "': " + e.what() + ".");
  }
}
}  // namespace

Player::Player() {
  g_current = this;
}

std::unique_ptr<Player> Player::Virtual(int frame_ms) {
  auto p = std::make_unique<Player>();
  p->manual_ = std::make_unique<ManualClock>();
  p->frame_ms_ = frame_ms;
  SetClock(p->manual_.get());
  return p;
}

Player::~Player() {
  // The global clock still points at manual_, which dies with this player, so the steady clock is
  // put back first.
  if (manual_) SetClock(nullptr);
  if (g_current == this) g_current = nullptr;
}

Player* Player::Current() {
  return g_current;
}

int Player::AddFrameHook(std::function<void()> hook) {
  static int next_id = 0;
  FrameHooks().push_back({++next_id, std::move(hook)});
  return next_id;
}

void Player::RemoveFrameHook(int id) {
  auto& hooks = FrameHooks();
  for (auto it = hooks.begin(); it != hooks.end(); ++it)
    if (it->id == id) {
      hooks.erase(it);
      return;
    }
}

void Player::Quit(int code) {
  // The first call decides the exit code; later ones are ignored.
  if (quit_) return;
  quit_ = true;
  exit_code_ = code;
}

void Player::SetFocus(bool focus) {
  // Three states: -1 nothing pending, 0 lost, 1 gained. Several changes between two frames
  // collapse into the last one.
  pending_focus_ = focus ? 1 : 0;
}
void Player::SetPause(bool pause) {
  pending_pause_ = pause ? 1 : 0;
}

void Player::DeliverFocusAndPause() {
  auto& app = Application::Instance();
  auto& sm = SceneManager::Instance();
  if (pending_pause_ >= 0) {
    bool p = pending_pause_ == 1;
    // Cleared before the hooks run, so that a SetPause made inside OnPause is kept for the next
    // frame instead of being wiped.
    pending_pause_ = -1;
    app.SetPauseState(p);
    sm.ForEachComponent([&](Component& c) { Guarded(c, "OnPause", [&] { c.OnPause(p); }); });
  }
  if (pending_focus_ >= 0) {
    bool f = pending_focus_ == 1;
    pending_focus_ = -1;
    app.SetFocusState(f);
    sm.ForEachComponent([&](Component& c) { Guarded(c, "OnFocus", [&] { c.OnFocus(f); }); });
  }
}

void Player::Step() {
  // Must come before the clock is read, so that the frame sees its new time.
  if (manual_) manual_->AdvanceMillis(frame_ms_);
  Clock& clock = CurrentClock();
  int64_t frame_start = clock.NowMicros();
  Time::BeginFrame(frame_start);
  auto& sm = SceneManager::Instance();
  DeliverFocusAndPause();
  Input::Instance().Sample();
  sm.ForEachComponent([&](Component& c) {
    if (!c.IsActiveAndEnabled()) return;
    if (!c.started_) {
      // Set before the call, so a start hook that throws is not run again next frame.
      c.started_ = true;
      Guarded(c, "OnStart", [&] { c.OnStart(); });
      if (c.IsDestroyed()) return;
    }
    Guarded(c, "OnUpdate", [&] { c.OnUpdate(); });
  });
  sm.ResumeRoutines();
  sm.ForEachComponent([&](Component& c) {
    // A component added after the update pass has not started yet, so its late hook waits until a
    // frame has started it.
    if (c.started_ && c.IsActiveAndEnabled()) Guarded(c, "OnLateUpdate", [&] { c.OnLateUpdate(); });
  });
  // Over a copy: a hook may add or remove hooks.
  std::vector<FrameHook> hooks = FrameHooks();
  for (auto& h : hooks) {
    try {
      h.run();
    } catch (const std::exception& e) {
      LogError(std::string("Failed to run a frame hook: ") + e.what() + ".");
    }
  }
  sm.FlushDestroyed();
  if (!manual_) {
    int fps = Time::TargetFrameRate();
    // Measured from the start of the frame, so the work done counts towards it: at 60 frames per
    // second the target is 16666 microseconds after frame_start.
    if (fps > 0) clock.SleepUntil(frame_start + 1000000 / fps);
  }
}

int Player::Run(int64_t max_frames) {
  // The quit flag is looked at between frames only; a frame in which Quit is called still runs to
  // its end.
  for (int64_t n = 0; !quit_ && (max_frames < 0 || n < max_frames); ++n) Step();
  return exit_code_;
}

}  // namespace engine
