/*
 * Supplies the time that engine timers read: the steady clock, unless SetClock has installed
 * another. A Stopwatch keeps only its start time and asks CurrentClock again on each reading.
 */
#include "engine/core/clock.h"

#include <chrono>
#include <thread>

namespace engine {

int64_t SteadyClock::NowMicros() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepUntil(int64_t micros) {
  int64_t now = NowMicros();
  if (micros > now) std::this_thread::sleep_for(std::chrono::microseconds(micros - now));
}

void ManualClock::SleepUntil(int64_t micros) {
  int64_t cur = now_.load();
  // A failed exchange reloads cur, so the loop also ends once another thread has moved time to
  // micros or beyond; time never goes back here.
  while (cur < micros && !now_.compare_exchange_weak(cur, micros)) {
  }
}

namespace {
SteadyClock& Steady() {
  static SteadyClock* c = new SteadyClock;
  return *c;
}
std::atomic<Clock*> g_clock{nullptr};
}  // namespace

Clock& CurrentClock() {
  Clock* c = g_clock.load();
  return c ? *c : Steady();
}

void SetClock(Clock* clock) {
  g_clock.store(clock);
}

void Stopwatch::Start() {
  if (running_) return;
  running_ = true;
  start_ = CurrentClock().NowMicros();
}

int64_t Stopwatch::ElapsedMilliseconds() const {
  if (!running_) return 0;
  // Whole milliseconds, rounded down: 1999 microseconds give 1.
  return (CurrentClock().NowMicros() - start_) / 1000;
}

}  // namespace engine
