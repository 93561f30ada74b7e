// The world map's screen step on a 1200 x 1200 world with decorations on every tile: a one-tile
// centre step in each direction and a teleport across the map, at three visible sizes, against
// a hand-written diff of the two rectangles over a preallocated flat array; heap allocations
// per step after warm-up, counted by replacing operator new in this program.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "bench/ratio_report.h"
#include "engine/assets/prefab.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/math/types.h"
#include "host/worldmap/grid_editor_mgr.h"
#include "host/worldmap/grid_object.h"
#include "host/worldmap/rect_iter.h"
#include "host/worldmap/screen_mgr.h"
#include "host/worldmap/world_map_mgr.h"

namespace {

using engine::Vector3;
constexpr int32_t kWorld = 1200;
constexpr int32_t kRing = 1;
constexpr int32_t kGrid = 2;

// The four one-tile steps, then back: the centre walks a small square and returns.
constexpr int kSteps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

engine::Prefab* MakePrefab(const std::string& name) {
  // Never released: the map keeps its templates while it lives.
  return new engine::Prefab(name, nlohmann::json{{"name", name}});
}

// The map set up once: two areas (the border follows the first, so every tile outside it gets
// four decorations), a template per link key, surface pieces for both areas.
void SetUpWorld() {
  static bool done = false;
  if (done) return;
  done = true;
  host::WorldMapMgr& world = host::WorldMapMgr::Instance();
  world.Init(kWorld, 10);
  world.SetGridSize(kGrid);
  host::GridEditorMgr& g = host::GridEditorMgr::Instance();
  g.InitSurface(10, "ground");
  g.RegResourceType(2, 500, 500, 540, 540, false);  // the reference area
  g.RegResourceType(3, 0, 0, kWorld, kWorld, false);
  for (host::ResourceRectInfo& area : g.resource_rect_list)
    for (size_t k = 0; k < area.surface_prefab_list.size(); ++k)
      area.surface_prefab_list[k] =
          MakePrefab("ground_" + std::to_string(area.id) + "_" + std::to_string(k + 1));
  int32_t id = 1;
  for (int q = 0; q < 4; ++q)
    for (int v = 2; v <= 7; ++v, ++id) {
      g.RegGridDecorateLinkToStringID(v | (q << 8), id);
      host::GridObjectMgr::Instance().grid_prefab_pool[id].prefab =
          MakePrefab("deco_" + std::to_string(id));
    }
}

// Puts the centre at (x, y) and refreshes the screen.
void Centre(int32_t x, int32_t y) {
  host::WorldMapMgr& world = host::WorldMapMgr::Instance();
  world.screen_grid_x = x;
  world.screen_grid_y = y;
  host::ScreenMgr::Instance().UpdateScreen();
}

// A step whose allocations are counted (only steps are: the benchmark library's own
// bookkeeping between iterations is left out).
void CountedCentre(int32_t x, int32_t y) {
  gcbench::g_count_allocations = true;
  Centre(x, y);
  gcbench::g_count_allocations = false;
}

void Visible(int32_t w, int32_t h) {
  SetUpWorld();
  host::WorldMapMgr& world = host::WorldMapMgr::Instance();
  // Far off first, so that the new size starts from an empty screen.
  Centre(-100000, -100000);
  world.screen_half_width_grid_cnt = w / 2;
  world.screen_half_height_grid_cnt = h / 2;
  host::ScreenMgr::Instance().SetExtendRingCnt(kRing);
}

// Two far apart centres: a teleport swaps every tile of the screen.
constexpr int32_t kA = 300, kB = 900;

void Report(benchmark::State& state, long allocs_before, long steps) {
  state.SetItemsProcessed(steps);
  state.counters["allocs_per_step"] =
      static_cast<double>(gcbench::g_allocations.load() - allocs_before) /
      static_cast<double>(steps);
}

void BM_HostStep(benchmark::State& state) {
  Visible(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  int32_t x = 600, y = 600;
  Centre(x, y);
  for (int i = 0; i < 4; ++i) Centre(x += kSteps[i][0], y += kSteps[i][1]);  // warm-up
  const long before = gcbench::g_allocations.load();
  long steps = 0;
  for (auto _ : state) {
    for (const auto& s : kSteps) CountedCentre(x += s[0], y += s[1]);
    steps += 4;
  }
  Report(state, before, steps);
}

void BM_HostTeleport(benchmark::State& state) {
  Visible(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  Centre(kA, kA);
  Centre(kB, kB);
  Centre(kA, kA);
  const long before = gcbench::g_allocations.load();
  long steps = 0;
  for (auto _ : state) {
    CountedCentre(kB, kB);
    CountedCentre(kA, kA);
    steps += 2;
  }
  Report(state, before, steps);
}

// The baseline: the screen's tiles in a flat array indexed by position modulo the rectangle's
// size, four scene objects made beforehand per tile; a step diffs the old and new rectangles,
// parks the leaving tiles' objects and writes the entering tiles' positions straight into
// their transforms (the same border codes computed).
class FlatScreen {
 public:
  FlatScreen(int32_t w, int32_t h)
      : cols_(w + 1 + 2 * kRing),
        rows_(h + 1 + 2 * kRing),
        hw_(w / 2 + kRing),
        hh_(h / 2 + kRing),
        slots_(static_cast<size_t>(cols_) * rows_) {
    auto& scenes = engine::SceneManager::Instance();
    engine::GameObject* root = scenes.CreateGameObject("FlatRoot");
    for (Tile& t : slots_)
      for (engine::GameObject*& go : t.go) {
        go = scenes.CreateGameObject("Flat");
        go->transform().SetParent(&root->transform());
      }
  }

  void Move(int32_t cx, int32_t cy) {
    const Rect next = Clip(cx, cy);
    ForDiff(cur_, next, [&](int32_t x, int32_t y) {
      for (engine::GameObject* go : Slot(x, y).go) go->transform().SetLocalPosition(Vector3(0));
    });
    ForDiff(next, cur_, [&](int32_t x, int32_t y) { Place(x, y); });
    cur_ = next;
  }
  float Sum() const {
    return slots_[0].go[0]->transform().localPosition().x +
           slots_.back().go[3]->transform().localPosition().z;
  }

 private:
  struct Rect {
    int32_t l = 1, t = 1, r = 0, b = 0;  // empty
    bool In(int32_t x, int32_t y) const { return l <= x && x <= r && t <= y && y <= b; }
  };
  struct Tile {
    int32_t code = 0;
    engine::GameObject* go[4];
  };
  Rect Clip(int32_t cx, int32_t cy) const {
    Rect r{std::max(cx - hw_, 0), std::max(cy - hh_, 0), std::min(cx + hw_, kWorld - 1),
           std::min(cy + hh_, kWorld - 1)};
    return r;
  }
  // The tiles of a that are not in b, by rows, visiting only those tiles.
  template <class F>
  static void ForDiff(const Rect& a, const Rect& b, F&& f) {
    for (int32_t y = a.t; y <= a.b; ++y) {
      if (y < b.t || y > b.b) {
        for (int32_t x = a.l; x <= a.r; ++x) f(x, y);
        continue;
      }
      for (int32_t x = a.l; x <= std::min(a.r, b.l - 1); ++x) f(x, y);
      for (int32_t x = std::max(a.l, b.r + 1); x <= a.r; ++x) f(x, y);
    }
  }
  Tile& Slot(int32_t x, int32_t y) {
    return slots_[static_cast<size_t>(y % rows_) * cols_ + static_cast<size_t>(x % cols_)];
  }
  void Place(int32_t x, int32_t y) {
    Tile& t = Slot(x, y);
    const auto& areas = host::GridEditorMgr::Instance().resource_rect_list;
    t.code = areas[0].Contains(x, y) ? 0 : areas[0].GetDecorate(x, y);
    for (int k = 0; k < 4; ++k) {
      const float a = static_cast<float>(x * kGrid) + ((k / 2) * 0.5f + 0.25f) * kGrid;
      const float b = static_cast<float>(y * kGrid) + ((k % 2) * 0.5f + 0.25f) * kGrid;
      t.go[k]->transform().SetLocalPosition(Vector3(b, 0, a));
    }
  }
  int32_t cols_, rows_, hw_, hh_;
  std::vector<Tile> slots_;
  Rect cur_;
};

void BM_BaselineStep(benchmark::State& state) {
  SetUpWorld();
  FlatScreen screen(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  int32_t x = 600, y = 600;
  screen.Move(x, y);
  long steps = 0;
  for (auto _ : state) {
    for (const auto& s : kSteps) screen.Move(x += s[0], y += s[1]);
    benchmark::DoNotOptimize(screen.Sum());
    steps += 4;
  }
  state.SetItemsProcessed(steps);
}

void BM_BaselineTeleport(benchmark::State& state) {
  SetUpWorld();
  FlatScreen screen(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  screen.Move(kA, kA);
  long steps = 0;
  for (auto _ : state) {
    screen.Move(kB, kB);
    screen.Move(kA, kA);
    benchmark::DoNotOptimize(screen.Sum());
    steps += 2;
  }
  state.SetItemsProcessed(steps);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({20, 15})->Args({40, 30})->Args({80, 60});
}

BENCHMARK(BM_HostStep)->Apply(Sizes);
BENCHMARK(BM_BaselineStep)->Apply(Sizes);
BENCHMARK(BM_HostTeleport)->Args({40, 30});
BENCHMARK(BM_BaselineTeleport)->Args({40, 30});

}  // namespace

int main(int argc, char** argv) {
  gcbench::g_count_allocations = false;
  gcbench::RunAndPrintRatios(
      argc, argv,
      {{"world map: one-tile step, 20 × 15 visible", "BM_HostStep/20/15", "BM_BaselineStep/20/15",
        "flat-array rectangle diff", 2},
       {"world map: one-tile step, 40 × 30 visible", "BM_HostStep/40/30", "BM_BaselineStep/40/30",
        "flat-array rectangle diff", 2},
       {"world map: one-tile step, 80 × 60 visible", "BM_HostStep/80/60", "BM_BaselineStep/80/60",
        "flat-array rectangle diff", 2},
       {"world map: teleport, 40 × 30 visible", "BM_HostTeleport/40/30",
        "BM_BaselineTeleport/40/30", "flat-array rectangle diff", 2},
       {"world map: one-tile step, 40 × 30 visible (ns per step)", "BM_HostStep/40/30", nullptr,
        nullptr, gcbench::kNoGoal, nullptr, "ns", 1e9},
       {"world map: one-tile step, 80 × 60 visible (ns per step)", "BM_HostStep/80/60", nullptr,
        nullptr, gcbench::kNoGoal, nullptr, "ns", 1e9},
       {"heap allocations per step after warm-up, 40 × 30 visible", "BM_HostStep/40/30", nullptr,
        nullptr, 0, "allocs_per_step", "allocations"},
       {"heap allocations per teleport after warm-up, 40 × 30 visible", "BM_HostTeleport/40/30",
        nullptr, nullptr, 0, "allocs_per_step", "allocations"}});
}
