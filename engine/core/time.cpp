/*
 * Turns microsecond clock readings into frame durations and running totals, held in one state
 * shared by all callers.
 */
#include "engine/core/time.h"

#include "engine/core/clock.h"

namespace engine {

Time::State& Time::state() {
  static State* s = new State;
  return *s;
}

double Time::RealtimeSinceStartup() {
  State& s = state();
  if (s.start_micros < 0) s.start_micros = CurrentClock().NowMicros();
  return (CurrentClock().NowMicros() - s.start_micros) / 1e6;
}

void Time::BeginFrame(int64_t now) {
  State& s = state();
  if (s.start_micros < 0) s.start_micros = now;
  // The first frame has no predecessor and lasts 0; later, readings of 1000000 and 1033000 give
  // 0.033 seconds.
  s.delta_time = s.last_micros < 0 ? 0.f : static_cast<float>((now - s.last_micros) / 1e6);
  s.last_micros = now;
  s.scaled_time += static_cast<double>(s.delta_time) * s.time_scale;
  s.frame_count += 1;
}

void Time::Reset() {
  state() = State{};
}

}  // namespace engine
