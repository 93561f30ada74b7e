#include <pybind11/embed.h>

#include <functional>
#include <thread>

#include "host/frame/gc_time.h"
#include "host/script/delegate_bridge.h"
#include "host/script/gc_delegate.h"
#include "host/script/gc_python.h"
#include "tests/script/python_fixture.h"

namespace gctest {
namespace {

using host::GCPython;
using host::GCTime;

class DelegateBridge : public PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    StartPython();
    Run("calls = []\n"
        "def f(*a):\n"
        "    calls.append(a)\n"
        "def g(*a):\n"
        "    calls.append(('g',) + a)\n"
        "def bad(*a):\n"
        "    raise KeyError('in callback')\n"
        "T = Host.GCTime.Instance\n");
  }

 public:
  // The host delegate behind a script value, as a host object storing it would get it.
  template <class D>
  D Take(const std::string& expr) {
    py::gil_scoped_acquire gil;
    return py::eval(expr, py::module_::import("__main__").attr("__dict__")).cast<D>();
  }
  int RefCount(const std::string& name) { return Eval<int>("sys.getrefcount(" + name + ")"); }
};

TEST_F(DelegateBridge, PerFrameScriptCallbackAndErrorsInIt) {
  Run("T.UpdateCallback += f\n");
  int native = 0;
  auto& time = GCTime::Instance();
  Tick(3);
  EXPECT_EQ(Eval<int>("len(calls)"), 3);
  EXPECT_EQ(Eval<std::string>("repr(calls[0])"), "()");
  // A raising callback: logged each frame with its traceback; later subscribers still run.
  Run("T.UpdateCallback += bad\n");
  time.SetUpdateCallback(time.UpdateCallback() +
                         host::EmptyDelegate::Of(&native, nullptr, [&native] { ++native; }));
  Tick(2);
  std::string log = Log();
  EXPECT_EQ(Count(log, "KeyError: 'in callback'"), 2u) << log;
  EXPECT_EQ(Count(log, "in bad"), 2u);
  EXPECT_EQ(native, 2);
  EXPECT_EQ(Eval<int>("len(calls)"), 5);
  Run("T.UpdateCallback -= bad\nT.UpdateCallback -= f\n");
  Tick();
  EXPECT_EQ(Eval<int>("len(calls)"), 5);
  EXPECT_EQ(native, 3);
  // The native target counts into this test's frame: it leaves with the test.
  time.SetUpdateCallback(time.UpdateCallback() -
                         host::EmptyDelegate::Of(&native, nullptr, [&native] { ++native; }));
  Tick();
  EXPECT_EQ(native, 3);
}

TEST_F(DelegateBridge, ValuesCombineRemoveAndCall) {
  Run("d = Host.EmptyDelegate(f) + g + f\n"
      "d()\n"
      "first = list(calls)\n"
      "calls.clear()\n"
      "e = d - f\n"
      "e()\n"
      "n = (len(d), len(e), bool(Host.EmptyDelegate()), len(d - None))\n");
  EXPECT_EQ(Eval<std::string>("repr(first)"), "[(), ('g',), ()]");
  // The last occurrence goes.
  EXPECT_EQ(Eval<std::string>("repr(calls)"), "[(), ('g',)]");
  EXPECT_EQ(Eval<std::string>("repr(n)"), "(3, 2, False, 3)");
  Run("try:\n"
      "    Host.EmptyDelegate(5)\n"
      "    err = ''\n"
      "except TypeError as ex:\n"
      "    err = str(ex)\n");
  EXPECT_NE(Eval<std::string>("err").find("EmptyDelegate takes None, a callable"),
            std::string::npos);
}

TEST_F(DelegateBridge, UnregisteredKindGivesNoCallback) {
  Run("d = Host.StringByteArrayParamDelegate(f)\nn = len(d)\n");
  EXPECT_EQ(Eval<int>("n"), 0);
  EXPECT_NE(Log().find("GE_EXC, 未注册StringByteArrayParamDelegate"), std::string::npos);
}

// Every dispatcher's argument conversion, fired from the host as the callback kinds carry them.
TEST_F(DelegateBridge, DispatcherArgumentConversion) {
  using namespace host;
  const int64_t big = (int64_t{1} << 40) + 3;
  struct Case {
    const char* kind;
    std::function<void(DelegateBridge&)> fire;
    const char* expected;
  };
  const Case cases[] = {
      {"EmptyDelegate", [](DelegateBridge& t) { t.Take<EmptyDelegate>("v")(); }, "()"},
      {"IntParamDelegate", [](DelegateBridge& t) { t.Take<IntParamDelegate>("v")(INT32_MIN); },
       "(-2147483648,)"},
      {"LongParamDelegate", [&](DelegateBridge& t) { t.Take<LongParamDelegate>("v")(-big); },
       "(-1099511627779,)"},
      {"StringParamDelegate",
       [](DelegateBridge& t) { t.Take<StringParamDelegate>("v")("h\xc3\xa9"); }, "('hé',)"},
      {"LongLongParamDelegate",
       [&](DelegateBridge& t) { t.Take<LongLongParamDelegate>("v")(big, INT64_MAX); },
       "(1099511627779, 9223372036854775807)"},
      {"LongLongLongParamDelegate",
       [&](DelegateBridge& t) { t.Take<LongLongLongParamDelegate>("v")(big, big + 1, INT64_MIN); },
       "(1099511627779, 1099511627780, -9223372036854775808)"},
      {"StringStringParamDelegate",
       [](DelegateBridge& t) { t.Take<StringStringParamDelegate>("v")("a", ""); }, "('a', '')"},
      {"IntStringParamDelegate",
       [](DelegateBridge& t) { t.Take<IntStringParamDelegate>("v")(7, "x"); }, "(7, 'x')"},
      {"ByteArrayParamDelegate",
       [](DelegateBridge& t) {
         t.Take<ByteArrayParamDelegate>("v")(
             std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 255}));
       },
       "(b'\\x01\\x02\\xff',)"},
      // No answer (a failed request) is None, never an array without bytes.
      {"ByteArrayParamDelegate",
       [](DelegateBridge& t) { t.Take<ByteArrayParamDelegate>("v")(nullptr); }, "(None,)"},
      {"Vector3Delegate",
       [](DelegateBridge& t) { t.Take<Vector3Delegate>("v")(engine::Vector3(1.5f, 0, -3)); },
       "(Vector3(1.5, 0, -3),)"},
      {"IntVector3Delegate",
       [](DelegateBridge& t) { t.Take<IntVector3Delegate>("v")(2, engine::Vector3(1.5f, 0, -3)); },
       "(2, Vector3(1.5, 0, -3))"},
  };
  for (const Case& c : cases) {
    // Byte arrays reach scripts as byte-array objects; compare their content.
    Run(std::string("calls.clear()\n"
                    "def rec(*a):\n"
                    "    calls.append(tuple(bytes(x.GetBytes()) if hasattr(x, 'GetBytes') else x "
                    "for x in a))\n"
                    "v = Host.") +
        c.kind + "(rec)\n");
    c.fire(*this);
    EXPECT_EQ(Eval<std::string>("repr(calls[0]) if calls else 'not called'"), c.expected) << c.kind;
  }
}

// Host-only kinds have no registration row, but a dispatcher of any shape that carries a
// byte array hands a null one over as None, next to its other arguments.
TEST_F(DelegateBridge, NullByteArrayNextToOtherArgumentsIsNone) {
  using Dispatcher = host::BoxingDispatcher<const std::string&, const host::ByteArray&>;
  std::shared_ptr<Dispatcher> d;
  {
    py::gil_scoped_acquire gil;
    d = std::make_shared<Dispatcher>(py::module_::import("__main__").attr("f"),
                                     "StringByteArrayParamDelegate");
  }
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{7});
  d->Invoke("none", nullptr);
  d->Invoke("some", bytes);
  d->Dispose();
  EXPECT_EQ(Eval<std::string>("repr([(a, b if b is None else bytes(b.GetBytes())) "
                              "for a, b in calls])"),
            "[('none', None), ('some', b'\\x07')]")
      << Log();
}

TEST_F(DelegateBridge, CallbackFiredFromAnotherThreadDoesNotRunTheScript) {
  auto d = Take<host::IntParamDelegate>("Host.IntParamDelegate(f)");
  std::thread([&] { d(1); }).join();
  EXPECT_EQ(Eval<int>("len(calls)"), 0);
  EXPECT_EQ(Count(Log(), "Python Thread Error"), 1u);
  d(2);
  EXPECT_EQ(Eval<std::string>("repr(calls)"), "[(2,)]");
  GCPython::Instance().TryDisposePythonHandle(d);
}

// A run of script callbacks shares one hold of the interpreter lock; native targets between
// them run without it, as they do alone, and the lock is free again after the chain.
TEST_F(DelegateBridge, ScriptRunsHoldTheLockOnceAndNativeTargetsRunWithoutIt) {
  auto& time = GCTime::Instance();
  host::EmptyDelegate before = time.UpdateCallback();
  Run("T.UpdateCallback += f\nT.UpdateCallback += g\n");
  int native_with_lock = -1;
  time.SetUpdateCallback(time.UpdateCallback() +
                         host::EmptyDelegate::Of(&native_with_lock, nullptr,
                                                 [&] { native_with_lock = PyGILState_Check(); }));
  Run("T.UpdateCallback += bad\nT.UpdateCallback += g\n");
  Tick();
  EXPECT_EQ(native_with_lock, 0);
  EXPECT_EQ(PyGILState_Check(), 0);
  EXPECT_EQ(Eval<std::string>("repr(calls)"), "[(), ('g',), ('g',)]");
  EXPECT_EQ(Count(Log(), "KeyError: 'in callback'"), 1u);
  Run("for c in (g, bad, g, f):\n    T.UpdateCallback -= c\n");
  time.SetUpdateCallback(before);
}

// A chain fired from inside a script callback of a held run calls its scripts under the same
// hold, and the lock is free again once the outer chain ends.
TEST_F(DelegateBridge, ChainsNestedInAHeldRunCallTheirScripts) {
  auto& time = GCTime::Instance();
  host::EmptyDelegate before = time.UpdateCallback();
  Run("def outer():\n"
      "    calls.append('outer')\n"
      "    T.OnApplicationFocus(False)\n"
      "    calls.append('after')\n"
      "T.ApplicationFocusCallback += g\n"
      "T.UpdateCallback += outer\n"
      "T.UpdateCallback += f\n");
  Tick();
  EXPECT_EQ(Eval<std::string>("repr(calls)"), "['outer', ('g', 0), 'after', ()]") << Log();
  EXPECT_EQ(PyGILState_Check(), 0);
  // From another thread the same chain is still refused, script by script.
  std::thread([&] { time.UpdateCallback()(); }).join();
  EXPECT_EQ(Count(Log(), "Python Thread Error"), 2u);
  EXPECT_EQ(Eval<int>("len(calls)"), 4);
  Run("T.UpdateCallback -= outer\nT.UpdateCallback -= f\nT.ApplicationFocusCallback -= g\n");
  time.SetUpdateCallback(before);
}

TEST_F(DelegateBridge, ReplacingReleasesAndDroppingLeaks) {
  Run("import sys\nbase_f = sys.getrefcount(f)\n");
  Run("T.UpdateCallback = f\nT.UpdateCallback = g\n");
  EXPECT_EQ(RefCount("f"), Eval<int>("base_f"));  // f's dispatcher let go of it
  Run("T.UpdateCallback = None\n");
  // A host object dropping its callback without release: reported in a later frame.
  Run("T.update_driven = f\n");
  GCTime::Instance().update_driven = {};
  GCPython::Instance().CheckMemoryLeak();
  std::string log = Log();
  EXPECT_EQ(Count(log, "GE_EXC, python delegate memory leak(1)"), 1u) << log;
  EXPECT_NE(log.find("GE_EXC, Delegate Memory Leak <function f at"), std::string::npos);
  EXPECT_EQ(Count(log, "memory leak("), 1u);  // g was released when replaced by None
  // The leaked reference stays taken.
  EXPECT_EQ(RefCount("f"), Eval<int>("base_f") + 1);
}

TEST_F(DelegateBridge, HandlesAreRecognisedAndDisposed) {
  auto& py = GCPython::Instance();
  Run("import sys\nbase_f = sys.getrefcount(f)\n");
  auto script = Take<host::EmptyDelegate>("Host.EmptyDelegate(f)");
  EXPECT_TRUE(py.IsPythonHandle(script));
  EXPECT_EQ(RefCount("f"), Eval<int>("base_f") + 1);
  py.TryDisposePythonHandle(script);
  EXPECT_EQ(RefCount("f"), Eval<int>("base_f"));
  script();  // released: nothing runs
  EXPECT_EQ(Eval<int>("len(calls)"), 0);
  script = {};
  GCPython::Instance().CheckMemoryLeak();
  EXPECT_EQ(Log().find("memory leak("), std::string::npos) << Log();

  Run("v = Host.EmptyDelegate(f)\n"
      "a = Host.GCPython.Instance.IsPythonHandle(v)\n"
      "Host.GCPython.Instance.TryDisposePythonHandle(v)\n"
      "v()\n");
  EXPECT_TRUE(Eval<bool>("a"));
  EXPECT_EQ(Eval<int>("len(calls)"), 0);
}

TEST_F(DelegateBridge, HostOperationBecomesANativeTarget) {
  auto& time = GCTime::Instance();
  Run("T.UpdateCallback = None\n"
      "T.UpdateCallback += Host.GCPython.Instance.CheckMemoryLeak\n");
  const host::EmptyDelegate& d = time.UpdateCallback();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_FALSE(d.HasScriptTarget());
  EXPECT_FALSE(GCPython::Instance().IsPythonHandle(d));
  EXPECT_TRUE(
      d.Contains(host::EmptyDelegate::Member<&GCPython::CheckMemoryLeak>(&GCPython::Instance())));
  // Fired natively: even from another thread there is no interpreter crossing (no refusal).
  std::thread([&] { time.UpdateCallback()(); }).join();
  EXPECT_EQ(Log().find("Python Thread Error"), std::string::npos);
  Run("T.UpdateCallback -= Host.GCPython.Instance.CheckMemoryLeak\n");
  EXPECT_TRUE(time.UpdateCallback().empty());
}

TEST_F(DelegateBridge, UnreleasedDispatcherAfterStopOnlyCounts) {
  auto d = Take<host::EmptyDelegate>("Host.EmptyDelegate(f)");
  Run("del f\n");
  GCPython::Instance().Stop();
  int before = GCPython::Instance().python_delegate_dispose_error_cnt;
  d();  // nothing runs, nothing breaks
  d = {};
  EXPECT_EQ(GCPython::Instance().python_delegate_dispose_error_cnt, before + 1);
}

}  // namespace
}  // namespace gctest
