// The one time source of the engine: steady time in a normal run, manual time in tests
// and under a fixed frame step, so that frame-exact behaviour is deterministic.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since an arbitrary fixed origin; never decreases. Safe from any thread.
  virtual int64_t NowMicros() const = 0;
  // Waits until NowMicros() reaches the given time (a manual clock jumps there).
  virtual void SleepUntil(int64_t micros) = 0;
};

class SteadyClock final : public Clock {
 public:
  int64_t NowMicros() const override;
  void SleepUntil(int64_t micros) override;
};

class ManualClock final : public Clock {
 public:
  int64_t NowMicros() const override { return now_.load(); }
  void SleepUntil(int64_t micros) override;
  void AdvanceMillis(int64_t ms) { now_ += ms * 1000; }
  void AdvanceMicros(int64_t us) { now_ += us; }

 private:
  std::atomic<int64_t> now_{0};
};

// The clock every engine and host timer reads. Defaults to a steady clock.
Clock& CurrentClock();
// Installs a clock (the caller keeps it alive); nullptr restores the steady clock.
void SetClock(Clock* clock);

// A monotonic stopwatch on the current clock, created stopped.
class Stopwatch {
 public:
  void Start();
  bool IsRunning() const { return running_; }
  int64_t ElapsedMilliseconds() const;

 private:
  bool running_ = false;
  int64_t start_ = 0;
};

}  // namespace engine
