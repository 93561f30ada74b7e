// The frame with scripts in it: host → script callbacks through SafeDispatch (the path script
// callables take) against raw PyObject_Vectorcall; a whole frame of 1,000 components and 100
// script per-frame callbacks; heap allocations per frame in steady state, counted by
// replacing operator new in this program.
#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/counting_new.h"
#include "bench/ratio_report.h"
#include "bench/script_rig.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "host/frame/gc_time.h"
#include "host/script/delegate_bridge.h"

namespace {

namespace py = pybind11;
constexpr int kCallbacks = 100;
constexpr int kComponents = 1000;

const char* kSetup = R"(
def make():
    def on_event(i):
        pass
    def per_frame():
        pass
    return on_event, per_frame
pairs = [make() for _ in range(100)]
on_event = [p[0] for p in pairs]
per_frame = [p[1] for p in pairs]
)";

gcbench::ScriptRig& Rig() {
  static gcbench::ScriptRig* r = [] {
    auto* rig = new gcbench::ScriptRig;
    py::gil_scoped_acquire gil;
    py::exec(kSetup, *rig->globals);
    return rig;
  }();
  return *r;
}

// Script callables as host delegates, made the way a callback property makes them.
template <class... Args>
host::Delegate<Args...> ScriptChain(const char* list, const char* kind) {
  py::gil_scoped_acquire gil;
  host::Delegate<Args...> d;
  for (py::handle f : py::list(Rig().Get(list))) d += host::script::ToDelegate<Args...>(f, kind);
  return d;
}

void BM_SafeDispatchCallbacks(benchmark::State& state) {
  host::IntParamDelegate d = ScriptChain<int32_t>("on_event", "IntParamDelegate");
  for (auto _ : state) d(7);
  state.SetItemsProcessed(state.iterations() * kCallbacks);
  py::gil_scoped_acquire gil;
  d = {};
}
BENCHMARK(BM_SafeDispatchCallbacks);

// Baseline: the same callables called with the C API, the lock taken once per run of calls
// as the host takes it once per chain.
void BM_RawVectorcall(benchmark::State& state) {
  std::vector<PyObject*> fns;
  {
    py::gil_scoped_acquire gil;
    for (py::handle f : py::list(Rig().Get("on_event"))) fns.push_back(f.inc_ref().ptr());
  }
  for (auto _ : state) {
    PyGILState_STATE g = PyGILState_Ensure();
    for (PyObject* f : fns) {
      PyObject* argv[2] = {nullptr, PyLong_FromLong(7)};
      PyObject* r = PyObject_Vectorcall(f, argv + 1, 1 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
      if (!r) std::abort();
      Py_DECREF(r);
      Py_DECREF(argv[1]);
    }
    PyGILState_Release(g);
  }
  state.SetItemsProcessed(state.iterations() * kCallbacks);
  py::gil_scoped_acquire gil;
  for (PyObject* f : fns) Py_DECREF(f);
}
BENCHMARK(BM_RawVectorcall);

struct Spinner : engine::Component {
  void OnUpdate() override { benchmark::DoNotOptimize(++n); }
  long n = 0;
};
struct ClockDrive : engine::Component {
  void OnUpdate() override { host::GCTime::Instance().Update(); }
};

// The per-frame delegate holds the interpreter's own native target and 100 script callables.
struct FrameRig {
  std::unique_ptr<engine::Player> player = engine::Player::Virtual(16);
  host::EmptyDelegate before;
  FrameRig() {
    auto& t = host::GCTime::Instance();
    before = t.UpdateCallback();
    t.SetUpdateCallback(before + ScriptChain<>("per_frame", "EmptyDelegate"));
    t.Start();
  }
  ~FrameRig() {
    py::gil_scoped_acquire gil;
    host::GCTime::Instance().SetUpdateCallback(before);
  }
};

void CountAllocations(benchmark::State& state, long before) {
  state.counters["allocs_per_frame"] = static_cast<double>(gcbench::AllocationCount() - before) /
                                       static_cast<double>(state.iterations());
}

void BM_WholeFrame(benchmark::State& state) {
  Rig();
  FrameRig rig;
  auto& sm = engine::SceneManager::Instance();
  sm.LoadEmptyScene("Bench");
  engine::GameObject* root = sm.CreateGameObject("Root");
  for (int i = 0; i < kComponents; ++i) sm.CreateGameObject("Unit", root)->AddComponent<Spinner>();
  root->AddComponent<ClockDrive>();
  for (int i = 0; i < 10; ++i) rig.player->Step();  // past every component's start
  long before = gcbench::AllocationCount();
  for (auto _ : state) rig.player->Step();
  CountAllocations(state, before);
  sm.Destroy(root);
  sm.FlushDestroyed();
}
BENCHMARK(BM_WholeFrame);

// The host's own part of a frame: the clock's drive with its 100 script callbacks.
void BM_HostFramePath(benchmark::State& state) {
  Rig();
  FrameRig rig;
  auto& t = host::GCTime::Instance();
  for (int i = 0; i < 10; ++i) {
    rig.player->manualClock()->AdvanceMillis(16);
    t.Update();
  }
  long before = gcbench::AllocationCount();
  for (auto _ : state) {
    rig.player->manualClock()->AdvanceMillis(16);
    t.Update();
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_HostFramePath);

}  // namespace

int main(int argc, char** argv) {
  Rig();
  gcbench::RunAndPrintRatios(
      argc, argv,
      {{"host calls a script callback through SafeDispatch (chain of 100)",
        "BM_SafeDispatchCallbacks", "BM_RawVectorcall", "raw PyObject_Vectorcall", 1.3},
       {"whole frame: 1,000 components, 100 script per-frame callbacks", "BM_WholeFrame", nullptr,
        nullptr, gcbench::kNoGoal, nullptr, "µs/frame", 1e6},
       {"heap allocations per frame, whole frame (engine stand-in included)", "BM_WholeFrame",
        nullptr, nullptr, gcbench::kNoGoal, "allocs_per_frame", "allocations"},
       {"heap allocations per frame, host path (GCTime.Update, 100 script callbacks)",
        "BM_HostFramePath", nullptr, nullptr, 0, "allocs_per_frame", "allocations"}});
  Rig().RemoveFiles();
  return 0;
}
