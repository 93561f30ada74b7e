// The engine's frame time as the player measures it: frame count, last frame's duration
// (scaled and unscaled), time scale, real time since start-up and the target frame rate.
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  static int FrameCount() { return state().frame_count; }
  // Seconds of the last frame, multiplied by the time scale.
  static float DeltaTime() { return state().delta_time * state().time_scale; }
  static float UnscaledDeltaTime() { return state().delta_time; }
  static float TimeScale() { return state().time_scale; }
  static void SetTimeScale(float s) { state().time_scale = s < 0 ? 0 : s; }
  // Seconds of scaled time since start-up, summed over frames.
  static double TimeSinceStartup() { return state().scaled_time; }
  // Seconds of real time since the engine started, read from the clock now.
  static double RealtimeSinceStartup();
  static int TargetFrameRate() { return state().target_frame_rate; }
  static void SetTargetFrameRate(int fps) { state().target_frame_rate = fps; }

  // Called by the player at the start of each frame.
  static void BeginFrame(int64_t now_micros);
  static void Reset();

 private:
  struct State {
    int frame_count = 0;
    float delta_time = 0;
    float time_scale = 1;
    double scaled_time = 0;
    int64_t start_micros = -1;
    int64_t last_micros = -1;
    int target_frame_rate = 30;
  };
  static State& state();
};

}  // namespace engine
