// Map labels and march lines per frame: 5,000 lines gliding and 2,000 countdown labels
// refreshed once a second, against a plain loop over line structs with the same glide maths
// and snprintf when the second changes; add-and-remove bursts of 1k, 5k and 20k lines (time
// per line must stay flat); heap allocations per frame in steady state, counted by replacing
// operator new in this program.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "bench/ratio_report.h"
#include "engine/assets/prefab.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/ui/ui_package.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_time.h"
#include "host/worldmap/army_line_mgr.h"
#include "host/worldmap/grid_ui_mgr.h"

namespace {

// The host benchmark and the plain baseline both take their sizes from here, so the two keep doing
// the same amount of work.
constexpr int kLines = 5000;
constexpr int kLabels = 2000;
// Server time in seconds at which every march here starts; both countdowns are measured from it.
constexpr int32_t kNow = 1000000;

// Installs a hand-driven clock as the engine's clock on the first call. It is never deleted, so
// the pointer given to SetClock stays valid until the process ends.
engine::ManualClock& Clock() {
  static engine::ManualClock* c = [] {
    auto* clock = new engine::ManualClock;
    engine::SetClock(clock);
    return clock;
  }();
  return *c;
}

// The application package with the labels' UI designs, the clock and the templates, once.
struct World {
  // ArmyLineMgr gets raw pointers to these two, so the World must outlive every line built from
  // them.
  std::unique_ptr<engine::Prefab> line, troop;
  // The order matters: the clock is installed before GCTime starts, and the package file is
  // written before Configure and AddPackage look for it.
  World() {
    Clock();
    const auto dir =
        std::filesystem::temp_directory_path() / ("gc_labels_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "resources/UI");
    // The names must match the settings below and the "city" id the frame benchmark registers:
    // "time" is the countdown text, "troop_label" the line's label.
    std::ofstream(dir / "resources/UI/world.json") << R"({"name": "world", "components": {
      "city": {"children": [{"type": "text", "name": "time"}]},
      "troop_label": {"controllers": [{"name": "panel_type", "pages": ["a", "b"]}],
                      "children": [{"type": "text", "name": "title"},
                                   {"type": "progress", "name": "time_progress"}]}}})";
    engine::Application::Instance().Configure(dir.string(), dir.string(), dir.string());
    engine::SceneManager::Instance().LoadEmptyScene("Bench");
    engine::ui::UIPackage::AddPackage("UI/world");
    host::GCHelp::Instance().RegisterStringId("-");
    auto& g = host::GridUIMgr::Instance();
    g.GridUIPackageName = "world";
    g.RemainingTimeName = "time";
    // Gives the same text as the baseline's "%02d:%02d:%02d": 36,000 seconds left reads 10:00:00.
    g.CountDownFormatTemp = "{0:D2}:{1:D2}:{2:D2}";
    auto& a = host::ArmyLineMgr::Instance();
    a.UIPackage = "world";
    a.UIComponent = "troop_label";
    line = std::make_unique<engine::Prefab>(
        "line", nlohmann::json::parse(R"({"name": "line", "components": [{"type": "LineRenderer"}],
            "children": [{"name": "pass", "components": [{"type": "LineRenderer"}]}]})"));
    troop = std::make_unique<engine::Prefab>("troop", nlohmann::json::parse(R"({"name": "t"})"));
    // Only template slot 0 is filled; the burst benchmark relies on slot 9 staying empty.
    a.line_prefab[0] = line.get();
    a.troop_prefab[0] = troop.get();
    host::GCTime::Instance().Start();
    host::GCTime::Instance().SetServerUnixTime(kNow);
  }
};
// The library may call a benchmark function several times while it settles on an iteration count,
// so the set-up sits behind a static and runs once.
World& TheWorld() {
  static World* w = new World;
  return *w;
}

// One frame of 16 ms. The clock moves first, so that Update sees the new time; the second changes
// every 62 or 63 steps.
void Step() {
  Clock().AdvanceMicros(16000);
  host::GCTime::Instance().Update();
}

// Builds all labels and lines, warms up, measures only the steps, then hands everything back so
// that a repeated call can use the same ids again.
void BM_LinesAndLabelsFrame(benchmark::State& state) {
  TheWorld();
  auto& a = host::ArmyLineMgr::Instance();
  auto& g = host::GridUIMgr::Instance();
  const int32_t city = host::GCHelp::Instance().RegisterStringId("city");
  std::vector<host::GridUI*> labels;
  // Labels fill a grid of 40 by 50 cells, and each ends one second after the one before: the first
  // shows 10:00:00 when the last shows 10:33:19.
  for (int i = 0; i < kLabels; ++i)
    labels.push_back(g.GetGridUIFromPool(city, i / 50, i % 50, 0, 0, kNow + 36000 + i, 0));
  for (int i = 0; i < kLines; ++i) {
    host::ArmyLine* l = a.Add(i + 1);
    l->fx = i % 100;
    l->fy = i / 100;
    l->tx = (i + 37) % 100;
    l->ty = (i / 100 + 13) % 100;
    l->start_time = kNow;
    l->end_time = kNow + 36000;
    l->need_update_line = true;
    l->Reset();
  }
  // 200 steps are 3.2 seconds of clock time, so several second changes, with their first-time
  // allocations, fall before the count begins.
  for (int i = 0; i < 200; ++i) Step();  // past every label's first refresh
  const long before = gcbench::AllocationCount();
  for (auto _ : state) Step();
  // The right-hand side is evaluated before the counter's map entry is created, so that entry's
  // own allocation is not counted.
  state.counters["allocs_per_frame"] = static_cast<double>(gcbench::AllocationCount() - before) /
                                       static_cast<double>(state.iterations());
  for (int i = 0; i < kLines; ++i) a.Remove(i + 1);
  for (host::GridUI* ui : labels) g.BackGridUIToPool(ui);
  engine::SceneManager::Instance().FlushDestroyed();
}
BENCHMARK(BM_LinesAndLabelsFrame)->Unit(benchmark::kMicrosecond);

// Baseline: the same work over plain structs: per frame the glide (anchor + speed × real
// time, clamped to the target) written to a position, per second the line split in whole
// sections and, for every label and line, the countdown text by snprintf.
struct PlainLine {
  // The anchor (px, pz) and target (tx, tz) stay fixed after set-up; each frame derives the output
  // position from them afresh, so rounding errors do not add up.
  float px, pz, tx, tz, cos_v, sin_v, speed, anchor_time;
  int32_t start, end, section;
  float out_x, out_z, split_x, split_z;
  char title[32];
};
struct PlainLabel {
  int32_t end;
  char text[32];
};

// Uses a clock of its own and fills its structs before the timed loop, so only the per-frame
// arithmetic and text formatting are measured.
void BM_PlainLoop(benchmark::State& state) {
  std::vector<PlainLine> lines(kLines);
  for (int i = 0; i < kLines; ++i) {
    PlainLine& l = lines[static_cast<size_t>(i)];
    // A cell maps to its centre on a grid of 2 units: cell 0 gives 1, cell 37 gives 75. Columns
    // run along z and rows along x.
    const float fz = 2.f * (static_cast<float>(i % 100) + 0.5f);
    const float fx = 2.f * (static_cast<float>(i / 100) + 0.5f);
    l.tz = 2.f * (static_cast<float>((i + 37) % 100) + 0.5f);
    l.tx = 2.f * (static_cast<float>((i / 100 + 13) % 100) + 0.5f);
    const float d = std::hypot(l.tz - fz, l.tx - fx);
    // The z difference comes first, so the cosine belongs to x and the sine to z in every step
    // below.
    const double ang = std::atan2(l.tz - fz, l.tx - fx);
    l.cos_v = static_cast<float>(std::cos(ang));
    l.sin_v = static_cast<float>(std::sin(ang));
    l.px = fx;
    l.pz = fz;
    l.start = kNow;
    l.end = kNow + 36000;
    l.section = std::max(1, static_cast<int32_t>(d));
    l.speed = d / 36000.f;
    l.anchor_time = 0;
  }
  std::vector<PlainLabel> labels(kLabels);
  for (int i = 0; i < kLabels; ++i) labels[static_cast<size_t>(i)].end = kNow + 36000 + i;
  engine::ManualClock clock;
  // No real time equals -1, so the first frame counts as a new second and fills every text.
  int32_t second = -1;
  for (auto _ : state) {
    clock.AdvanceMicros(16000);
    const float real = static_cast<float>(clock.NowMicros()) / 1e6f;
    const int32_t now = kNow + static_cast<int32_t>(clock.NowMicros() / 1000000);
    const bool new_second = now != second;
    second = now;
    for (PlainLine& l : lines) {
      if (new_second) {
        const int32_t rem = l.end - now;
        // Whole sections still to go, multiplied in 64 bits before the division. Halfway, with
        // 18,000 of 36,000 seconds left, 78 sections give 39, and the split lies 39 units back
        // from the target.
        const int64_t k = (static_cast<int64_t>(l.section) * rem) / (l.end - l.start);
        l.split_x = l.tx - static_cast<float>(k) * l.cos_v;
        l.split_z = l.tz - static_cast<float>(k) * l.sin_v;
        std::snprintf(l.title, sizeof l.title, "%02d:%02d:%02d", rem / 3600, rem % 3600 / 60,
                      rem % 60);
      }
      const float left = std::hypot(l.tx - l.px, l.tz - l.pz);
      // The distance covered is capped at the distance from anchor to target, so a line stops
      // there instead of running past.
      const float s = std::min(l.speed * (real - l.anchor_time), left);
      l.out_x = l.px + s * l.cos_v;
      l.out_z = l.pz + s * l.sin_v;
    }
    if (new_second)
      for (PlainLabel& b : labels) {
        const int32_t rem = b.end - now;
        std::snprintf(b.text, sizeof b.text, "%02d:%02d:%02d", rem / 3600, rem % 3600 / 60,
                      rem % 60);
      }
    // Together with ClobberMemory this makes the compiler treat the results as read, so it cannot
    // drop the writes.
    benchmark::DoNotOptimize(lines.data());
    benchmark::DoNotOptimize(labels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

// Adds N lines (reset, registered with the clock) and removes them again, in one burst.
void BM_AddRemoveBurst(benchmark::State& state) {
  // Ids from 1,000,000 up keep clear of the frame benchmark's 1 to 5,000. Each iteration removes
  // all it added, so the next one can add the same ids.
  TheWorld();
  auto& a = host::ArmyLineMgr::Instance();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      host::ArmyLine* l = a.Add(1000000 + i);
      l->fx = i % 100;
      l->tx = (i + 7) % 100;
      l->start_time = kNow;
      l->end_time = kNow + 600;
      l->color_index = 9;  // no line template: the line's own work, not object building
      l->hidden_target = true;
      l->need_update_line = false;  // script fields outlive a pooled line's Clear
      l->Reset();
    }
    for (int i = 0; i < n; ++i) a.Remove(1000000 + i);
  }
  // One item is one line added and removed, which makes bursts of different sizes comparable per
  // line.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddRemoveBurst)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Rows find their results by registered name, and the library appends the argument, as in
// "BM_AddRemoveBurst/20000"; a changed Arg must be changed here too. The last row has no baseline
// and takes its value from the allocs_per_frame counter.
int main(int argc, char** argv) {
  gcbench::RunAndPrintRatios(
      argc, argv,
      {{"5,000 march lines + 2,000 countdown labels, one frame", "BM_LinesAndLabelsFrame",
        "BM_PlainLoop", "plain loop: same glide maths, snprintf each second", 1.5},
       {"march lines: add + remove burst of 20k, per line", "BM_AddRemoveBurst/20000",
        "BM_AddRemoveBurst/1000", "the same burst of 1k, per line (O(N): ≈ 1)", 1.5},
       {"march lines: add + remove burst of 5k, per line", "BM_AddRemoveBurst/5000",
        "BM_AddRemoveBurst/1000", "the same burst of 1k, per line (O(N): ≈ 1)", 1.5},
       {"lines and labels frame: heap allocations", "BM_LinesAndLabelsFrame", nullptr, nullptr, 0,
        "allocs_per_frame", "allocs", 1}});
  return 0;
}
