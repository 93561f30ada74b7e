// The frame loop: input sample, per-frame hooks, step routines, late hooks and the
// end-of-frame destruction, on real time at the target frame rate or on a virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/clock.h"

namespace engine {

class Player {
 public:
  // Real time on the steady clock, sleeping to the target frame rate.
  Player();
  // Virtual time: a manual clock that advances frame_ms before every frame, no sleeping.
  static std::unique_ptr<Player> Virtual(int frame_ms);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Runs one frame.
  void Step();
  // Runs until Quit, or until max_frames frames ran (< 0: no limit); returns the exit code.
  int Run(int64_t max_frames);
  void Quit(int code);
  bool quitRequested() const { return quit_; }
  int exitCode() const { return exit_code_; }

  // Focus and pause changes reach the components at the start of the next frame.
  void SetFocus(bool focus);
  void SetPause(bool pause);

  ManualClock* manualClock() const { return manual_.get(); }
  int frameMs() const { return frame_ms_; }

  // The player that runs the frames of this process, when there is one.
  static Player* Current();

  // Engine systems that run once per frame after the late hooks (the audio mixer), in the
  // order they were added; the id removes one.
  static int AddFrameHook(std::function<void()> hook);
  static void RemoveFrameHook(int id);

 private:
  void DeliverFocusAndPause();

  std::unique_ptr<ManualClock> manual_;
  int frame_ms_ = 0;
  bool quit_ = false;
  int exit_code_ = 0;
  int pending_focus_ = -1;
  int pending_pause_ = -1;
};

}  // namespace engine
