// The per-frame cost of the clock's drive: GCTime.Update with N native subscribers,
// reported as nanoseconds per subscriber against real calls of the same handlers.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/ratio_report.h"
#include "engine/core/clock.h"
#include "host/frame/gc_time.h"

namespace {

// The handler is a real call on both sides: never inlined into the caller's loop.
struct Subscriber {
  __attribute__((noinline)) void Tick() { benchmark::DoNotOptimize(++n); }
  long n = 0;
};

constexpr int kSubscribers = 100;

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
  state.SetItemsProcessed(state.iterations() * n);
  t.SetUpdateCallback({});
  engine::SetClock(nullptr);
}
BENCHMARK(BM_GCTimeUpdate)->Arg(kSubscribers);

// Baseline: the same handlers called through a list of object pointers, one real call each,
// and the clock advanced the same way.
void BM_DirectCalls(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::ManualClock clock;
  std::vector<Subscriber> subs(n);
  std::vector<Subscriber*> ptrs;
  for (auto& s : subs) ptrs.push_back(&s);
  benchmark::DoNotOptimize(ptrs.data());
  for (auto _ : state) {
    clock.AdvanceMicros(16000);
    for (Subscriber* s : ptrs) s->Tick();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DirectCalls)->Arg(kSubscribers);

}  // namespace

int main(int argc, char** argv) {
  gcbench::RunAndPrintRatios(
      argc, argv,
      {{"GCTime.Update, 100 native subscribers (per call)", "BM_GCTimeUpdate/100",
        "BM_DirectCalls/100", "100 real calls of the same handlers", 1.2}});
  return 0;
}
