// The script bridge against its baselines: a host operation called from a script through
// the bindings (the fast-call form of hot operations, and pybind11's generic dispatch for
// comparison) vs the raw CPython C API; 1,000,000 batched commands (GCBatchCall.CallAll into
// a native operation) vs 1,000,000 calls from a script loop; pack from scripts vs Python's
// msgpack (its C extension) and marshal. Rows are printed after the runs.
#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <iostream>
#include <string>

#include "bench/ratio_report.h"
#include "bench/script_rig.h"
#include "host/frame/gc_io.h"
#include "host/script/delegate_bridge.h"
#include "host/script/fast_op.h"
#include "host/script/gc_batch_call.h"
#include "host/script/script_bindings.h"

namespace py = pybind11;

// Named rather than anonymous, as the fast-call helper's templates capture the counter type,
// and hidden like the pybind11 types it holds.
namespace __attribute__((visibility("hidden"))) bridge_bench {

  // The operation both kinds of call reach.
  struct Counter {
    // The object is never deleted, so references held by scripts stay valid until the process
    // ends.
    static Counter& Instance() {
      static Counter* p = new Counter;
      return *p;
    }
    void Add(int32_t v) { total += v; }
    // The batched form: pulls its argument from the command stream.
    void Step() { Add(host::GCBatchCall::Instance().ReadNextInt32()); }
    // Wider than the argument because the sum outgrows 32 bits: one pass over 0 to 999,999 adds
    // 499,999,500,000.
    int64_t total = 0;
  };

  void BindCounter(py::module_ & m) {
    py::class_<Counter> cls(m, "BenchCounter");
    // The reference policy leaves ownership with C++, so Python does not delete the shared counter
    // when its wrapper goes away.
    cls.def_property_readonly_static(
        "Instance", [](py::object) -> Counter& { return Counter::Instance(); },
        py::return_value_policy::reference);
    // Add and GenericAdd reach the same C++ method, so a difference in their times comes from the
    // way the call is dispatched.
    host::script::def_fast<&Counter::Add>(cls, "Add", "Adds to the total.");
    cls.def("GenericAdd", &Counter::Add, "Adds to the total.");
    // Bound so that the setup script can put it in the function list of the batch.
    host::script::def_op<&Counter::Step>(cls, "Step");
  }

  // The same operation as a module function written against the C API directly.
  PyObject* RawAdd(PyObject*, PyObject * arg) {
    // PyLong_AsLong returns -1 both for the number -1 and for a failure, so only a pending
    // exception tells them apart. Returning null passes that exception on to the script.
    long v = PyLong_AsLong(arg);
    if (v == -1 && PyErr_Occurred()) return nullptr;
    Counter::Instance().Add(static_cast<int32_t>(v));
    Py_RETURN_NONE;
  }
  // METH_O hands over the single argument directly, without a tuple. The row of nulls ends the
  // table.
  PyMethodDef kRawMethods[] = {{"add", RawAdd, METH_O, nullptr}, {nullptr, nullptr, 0, nullptr}};
  // The -1 says that the module keeps its state in globals. CPython keeps pointing at this
  // definition, so it has to outlive the module.
  PyModuleDef kRawModule = {PyModuleDef_HEAD_INIT,
                            "rawbench",
                            nullptr,
                            -1,
                            kRawMethods,
                            nullptr,
                            nullptr,
                            nullptr,
                            nullptr};

  // Prepares all data once, outside the timed loops. Methods are bound to names first, so the call
  // loops do not look up attributes each time. A command is two little-endian 32-bit integers, the
  // index in function_list and the argument: command 5 fills bytes 40 to 47 with 0 and 5.
  // SetWriteCnt therefore gets 2,000,000 integers for 1,000,000 commands. The packed bytes are cut
  // to the write position, so their length is the true encoded size. Without the C extension
  // msgpack is None and mp is empty.
  const char* kSetup = R"(
import Host, marshal, struct, sys
sys.path.append(PY_MSGPACK_DIR)  # Python's msgpack, for comparison only
try:
    import msgpack
    from msgpack import _cmsgpack
    # The comparison is with the C extension, not the pure-Python fallback.
    if msgpack.Packer is not _cmsgpack.Packer or msgpack.unpackb is not _cmsgpack.unpackb:
        msgpack = None
except ImportError:
    msgpack = None
import rawbench
C = Host.BenchCounter.Instance
add = C.Add
generic_add = C.GenericAdd
raw_add = rawbench.add
def bridge_calls(n):
    for i in range(n):
        add(i)
def generic_calls(n):
    for i in range(n):
        generic_add(i)
def raw_calls(n):
    for i in range(n):
        raw_add(i)
N = 1000000
B = Host.GCBatchCall.Instance
B.function_list[0] = C.Step
batch = bytearray(8 * N)
for i in range(N):
    struct.pack_into('<2i', batch, 8 * i, 0, i)
B.BindInt32Buffer(batch)
B.SetWriteCnt(2 * N)
tree = {'code': 0, 'seq': 1234567, 'player': {'id': 99001, 'name': 'lord_of_rings',
        'level': 37, 'tags': ['vip', 'guild', 'new']},
        'troops': [{'id': i, 'kind': 'pike' if i % 2 else 'bow', 'hp': 100 + i,
                    'pos': [i, i * 2]} for i in range(40)],
        'events': [['march', i, 'tile_%d' % i] for i in range(30)]}
packed = bytes(Host.GCPack().PackObj(tree).GetByteArray().GetBytes())
pack_len = Host.GCPack().PackObj(tree).GetByteArray().GetPosition()
packed = packed[:pack_len]
def pack():
    Host.GCPack().PackObj(tree)
def unpack():
    p = Host.GCPack()
    p.Unpack(packed)
    p.UnpackObj()
mp = msgpack.packb(tree) if msgpack else b''
ms = marshal.dumps(tree)
)";

  struct Bridge : gcbench::ScriptRig {
    Bridge()
        : ScriptRig([] {
            host::AddScriptBinder(host::HostModules::Instance(), &BindCounter);
            // CPython accepts new built-in modules only before it is initialized, so this belongs
            // in the callback given to the rig and not in the constructor body, which already uses
            // the interpreter.
            PyImport_AppendInittab("rawbench", [] { return PyModule_Create(&kRawModule); });
          }) {
      py::gil_scoped_acquire gil;
      (*globals)["PY_MSGPACK_DIR"] = GCHOST_PY_MSGPACK_DIR;
      // Runs after PY_MSGPACK_DIR is set, because the script reads that name near its top.
      py::exec(kSetup, *globals);
    }
  };

  // Built on the first call and never destroyed, so no destructor touches the interpreter at exit.
  // Its files are removed by an explicit call in main.
  Bridge& B() {
    static Bridge* b = new Bridge;
    return *b;
  }

  // The cost of entering the script function is spread over this many calls, so it hardly shows in
  // the time per call.
  constexpr int kCalls = 10000;

  // Runs the script function fn(n) per iteration: n calls each.
  void ScriptLoop(benchmark::State & state, const char* fn, int n) {
    py::gil_scoped_acquire gil;
    // Looked up before the loop, so that only the calls are timed.
    py::object f = B().Get(fn);
    for (auto _ : state) f(n);
    // Counts single operations, not calls of fn: 5 iterations of 10,000 make 50,000 items.
    state.SetItemsProcessed(state.iterations() * n);
  }

  void BM_BridgeCall(benchmark::State & state) {
    ScriptLoop(state, "bridge_calls", kCalls);
  }
  BENCHMARK(BM_BridgeCall);

  void BM_GenericBridgeCall(benchmark::State & state) {
    ScriptLoop(state, "generic_calls", kCalls);
  }
  BENCHMARK(BM_GenericBridgeCall);

  void BM_RawCApiCall(benchmark::State & state) {
    ScriptLoop(state, "raw_calls", kCalls);
  }
  BENCHMARK(BM_RawCApiCall);

  // Must equal N in kSetup, as the batch holds exactly that many commands while this number sets
  // the item count.
  constexpr int kCommands = 1000000;

  void BM_BatchCallAll(benchmark::State & state) {
    py::gil_scoped_acquire gil;
    py::object call_all = B().Get("B").attr("CallAll");
    // Relies on the buffer and count that kSetup bound once; nothing is refilled between
    // iterations.
    for (auto _ : state) call_all();
    state.SetItemsProcessed(state.iterations() * kCommands);
  }
  BENCHMARK(BM_BatchCallAll)->Unit(benchmark::kMillisecond);

  void BM_ScriptLoopCalls(benchmark::State & state) {
    // Adds the same numbers, 0 to 999,999, as one pass over the batch, so the two can be compared
    // per command.
    ScriptLoop(state, "bridge_calls", kCommands);
  }
  BENCHMARK(BM_ScriptLoopCalls)->Unit(benchmark::kMillisecond);

  // The code is an expression evaluated among the names of kSetup: either a function's name or a
  // lambda. An expression that yields None marks a missing library, and the benchmark is skipped
  // instead of failing.
  void RunScript(benchmark::State & state, const char* code, const char* size_of) {
    py::gil_scoped_acquire gil;
    py::object fn = py::eval(code, *B().globals);
    if (fn.is_none()) {
      state.SkipWithError("python msgpack with its C extension is not installed");
      return;
    }
    // Each format is measured by the length of its own encoded form, so bytes per second also
    // reflect how compact it is. For one tree, time per call is the fairer comparison.
    size_t n = py::len(B().Get(size_of));
    for (auto _ : state) fn();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
  }
  void BM_ScriptPackEncode(benchmark::State & s) {
    RunScript(s, "pack", "packed");
  }
  void BM_ScriptMsgpackEncode(benchmark::State & s) {
    // The condition is evaluated once, when the callable is made, and adds nothing to the timed
    // calls.
    RunScript(s, "(lambda: msgpack.packb(tree)) if msgpack else None", "mp");
  }
  void BM_ScriptMarshalEncode(benchmark::State & s) {
    RunScript(s, "lambda: marshal.dumps(tree)", "ms");
  }
  void BM_ScriptPackDecode(benchmark::State & s) {
    RunScript(s, "unpack", "packed");
  }
  void BM_ScriptMsgpackDecode(benchmark::State & s) {
    RunScript(s, "(lambda: msgpack.unpackb(mp)) if msgpack else None", "mp");
  }
  void BM_ScriptMarshalDecode(benchmark::State & s) {
    RunScript(s, "lambda: marshal.loads(ms)", "ms");
  }
  BENCHMARK(BM_ScriptPackEncode);
  BENCHMARK(BM_ScriptMsgpackEncode);
  BENCHMARK(BM_ScriptMarshalEncode);
  BENCHMARK(BM_ScriptPackDecode);
  BENCHMARK(BM_ScriptMsgpackDecode);
  BENCHMARK(BM_ScriptMarshalDecode);

  // Keeps each benchmark's time per item for the ratios.
}  // namespace bridge_bench

using namespace bridge_bench;

int main(int argc, char** argv) {
  // Starts the interpreter and runs the setup script before a benchmark can, so that none of them
  // has to pay for it.
  B();
  gcbench::RunAndPrintRatios(
      argc, argv,
      {{"script calls a host operation (Add)", "BM_BridgeCall", "BM_RawCApiCall",
        "raw METH_O C function", 1.5},
       {"script calls a pybind11-dispatched operation (Add)", "BM_GenericBridgeCall",
        "BM_RawCApiCall", "raw METH_O C function", gcbench::kNoGoal},
       {"GCBatchCall.CallAll, per command", "BM_BatchCallAll", "BM_ScriptLoopCalls",
        "the same calls from a script loop", gcbench::kNoGoal},
       {"pack encode from scripts", "BM_ScriptPackEncode", "BM_ScriptMsgpackEncode",
        "msgpack C extension packb", gcbench::kNoGoal},
       {"pack encode from scripts", "BM_ScriptPackEncode", "BM_ScriptMarshalEncode",
        "marshal.dumps", gcbench::kNoGoal},
       {"pack decode from scripts", "BM_ScriptPackDecode", "BM_ScriptMsgpackDecode",
        "msgpack C extension unpackb", 1.0},
       {"pack decode from scripts", "BM_ScriptPackDecode", "BM_ScriptMarshalDecode",
        "marshal.loads", gcbench::kNoGoal}});
  {
    // The inner block gives the lock back before the files are removed.
    py::gil_scoped_acquire gil;
    std::cout << "counter total " << Counter::Instance().total << "\n";
  }
  // Needed because the object behind B() is never destroyed, so no destructor would do it.
  B().RemoveFiles();
  return 0;
}
