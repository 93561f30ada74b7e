// The frame profiler behind gchost --profile: times every per-frame and per-second subscriber
// of the clock, the network step and the late hook, and reports where the frames went.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "host/frame/delegate.h"
#include "host/frame/startup_steps.h"

namespace host {

class FrameProfiler {
 public:
  // The clock's frame budget; frames past it are reported.
  static constexpr int64_t kBudgetNs = 25'000'000;
  enum class Chain : uint8_t { kPerFrame, kPerSecond };

  // The recording profiler, or null: the clock tests this once per chain it runs, so a run
  // without --profile pays one branch there and nothing per subscriber.
  static FrameProfiler* Active() { return active_; }
  // What the clock and the entry component call: the chain (or the host step), timed when a
  // profiler records, plainly otherwise.
  static void Run(Chain chain, const EmptyDelegate& d) {
    if (FrameProfiler* p = active_) [[unlikely]]
      p->RunChain(chain, d);
    else
      d();
  }
  static void Run(Step step);

  // Starts recording; only one profiler records at a time.
  FrameProfiler();
  ~FrameProfiler();
  FrameProfiler(const FrameProfiler&) = delete;
  FrameProfiler& operator=(const FrameProfiler&) = delete;
  // Stops recording; what was recorded stays for the reports, which come after this.
  void Stop();

  void BeginFrame();
  // frame: the clock's frame count after the frame.
  void EndFrame(int32_t frame);
  // Calls d's targets in order like d() does, timing each one.
  void RunChain(Chain chain, const EmptyDelegate& d);
  // Runs a host step, timed under its name.
  void RunStep(Step step);

  // The trace in the Chrome trace-event format; false with the reason when it cannot be
  // written.
  bool WriteTrace(const std::string& path, std::string* error) const;
  // The ten costliest subscribers and every frame over the budget, as printable lines.
  std::string Summary() const;

 private:
  using Target = EmptyDelegate::Target;
  enum class Kind : uint8_t { kPerFrame, kPerSecond, kStep };
  struct Span {
    int32_t name;
    Kind kind;
    int64_t start_ns;
    int64_t dur_ns;
  };
  struct Frame {
    int32_t number;
    int64_t start_ns;
    int64_t dur_ns;
    size_t first_span;
    size_t end_span;
  };
  // The names of a chain's targets, kept while the chain is unchanged (the held copy keeps
  // the list alive, so its address identifies it).
  struct ChainNames {
    EmptyDelegate held;
    std::vector<int32_t> ids;
  };
  struct PairHash {
    size_t operator()(const std::pair<const void*, const void*>& p) const {
      return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
  };

  // Real time, not the engine's clock: the cost of a frame is what a virtual clock hides.
  // The time-stamp counter where there is one (a third of the cost of a clock read); the
  // ticks become nanoseconds when recording stops.
  static int64_t Now() {
#if defined(__x86_64__)
    return static_cast<int64_t>(__rdtsc());
#else
    return SteadyNs();
#endif
  }
  static int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  const std::vector<int32_t>& NamesOf(Chain chain, const EmptyDelegate& d);
  int32_t NameOf(const Target& t);
  int32_t Intern(const std::string& name);
  void Record(int32_t name, Kind kind, int64_t start, int64_t end);

  static inline FrameProfiler* active_ = nullptr;
  std::vector<Span> spans_;
  std::vector<Frame> frames_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, int32_t> name_ids_;
  std::unordered_map<std::pair<const void*, const void*>, int32_t, PairHash> target_ids_;
  ChainNames chains_[2];
  int32_t step_ids_[kStepCount];
  int64_t frame_start_ = -1;
  int64_t origin_ = -1;
  // The counter and the steady clock at the start, to turn ticks into nanoseconds.
  int64_t ticks0_ = 0, ns0_ = 0;
  bool stopped_ = false;
};

}  // namespace host
