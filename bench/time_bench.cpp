// The per-frame cost of the clock's drive: GCTime.Update with N native subscribers,
// reported as nanoseconds per subscriber against a plain loop over the same handlers.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/ratio_report.h"
#include "engine/core/clock.h"
#include "host/frame/gc_time.h"

namespace {

struct Subscriber {
  void Tick() { benchmark::DoNotOptimize(++n); }
  long n = 0;
};

void BM_GCTimeUpdate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::ManualClock clock;
  engine::SetClock(&clock);
  std::vector<Subscriber> subs(n);
  auto& t = host::GCTime::Instance();
  t.SetUpdateCallback({});
  for (auto& s : subs)
    t.SetUpdateCallback(t.UpdateCallback() + host::EmptyDelegate::Member<&Subscriber::Tick>(&s));
  t.Start();
  for (auto _ : state) {
    clock.AdvanceMicros(16000);
    t.Update();
  }
  state.counters["ns_per_subscriber"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  t.SetUpdateCallback({});
  engine::SetClock(nullptr);
}
BENCHMARK(BM_GCTimeUpdate)->Arg(100);

// Baseline: the same handlers called directly through a vector of member pointers.
void BM_DirectCalls(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Subscriber> subs(n);
  std::vector<Subscriber*> ptrs;
  for (auto& s : subs) ptrs.push_back(&s);
  for (auto _ : state)
    for (Subscriber* s : ptrs) s->Tick();
  state.counters["ns_per_subscriber"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectCalls)->Arg(100);

}  // namespace

int main(int argc, char** argv) {
  gcbench::RunAndPrintRatios(
      argc, argv, {{"BM_GCTimeUpdate/100", "BM_DirectCalls/100", "time per subscriber call"}});
  return 0;
}
