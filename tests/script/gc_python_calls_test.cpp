/*
 * Calls script functions from the host, either once by module and function name or repeatedly
 * through integer handles, and checks arguments, results, errors and leak reports. SetUp writes
 * the module rec, whose calls list records what really ran, and the tests read that list back with
 * Eval. A failing or refused call does not throw into the host: it shows as a log line, with -1
 * for a handle or false for a held call. A successful held call leaves its result in GCPython,
 * where separate getters read it until the next held call replaces it.
 */
#include <climits>
#include <filesystem>
#include <optional>
#include <thread>

#include "host/script/gc_python.h"
#include "tests/script/python_fixture.h"

namespace gctest {
namespace {

namespace fs = std::filesystem;
using host::GCPython;

class PythonCalls : public PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    StartPython();
    // hand_back delivers two results at once: an object through SetReturnObject and an integer
    // through its return value.
    WriteModule("rec",
                "calls = []\n"
                "def f(*a):\n"
                "    calls.append(a)\n"
                "def boom():\n"
                "    raise ValueError('boom ' + 'x')\n"
                "def seven():\n"
                "    calls.append('seven')\n"
                "    return 7\n"
                "def nothing():\n"
                "    return None\n"
                "def big():\n"
                "    return 2**40 + 7\n"
                "def hand_back():\n"
                "    import Host\n"
                "    Host.GCPython.Instance.SetReturnObject({'k': 1})\n"
                "    return -3\n");
  }
  GCPython& py() { return GCPython::Instance(); }
};

TEST_F(PythonCalls, ModuleFunctionArguments) {
  // Either argument can be left out: nullopt means no text and INT32_MIN means no number.
  // INT32_MIN therefore cannot be passed as a value, whereas an empty string still counts as an
  // argument.
  struct Case {
    std::optional<std::string> s;
    int32_t i;
    const char* expected;
  };
  const Case cases[] = {
      {std::nullopt, INT32_MIN, "()"},
      {"x", 5, "('x', 5)"},
      {std::nullopt, 5, "(5,)"},
      {"x", INT32_MIN, "('x',)"},
      {"", -1, "('', -1)"},
      {"\xc3\xa9", INT32_MAX, "('\xc3\xa9', 2147483647)"},
  };
  for (const Case& c : cases) {
    // An imported module stays loaded, so the list would otherwise still hold the calls of earlier
    // rows.
    Run("import rec\nrec.calls.clear()\n");
    py().CallPythonModuleFunction("rec", "f", c.s, c.i);
    EXPECT_EQ(Eval<std::string>(
                  "repr(rec.calls[0]) if len(rec.calls) == 1 else 'calls: %d' % len(rec.calls)"),
              c.expected);
  }
}

TEST_F(PythonCalls, ScriptErrorsAreLoggedOnceWithTracebackAndTheHostGoesOn) {
  // The three calls fail at different stages: inside the function, while importing the module, and
  // while looking up the function.
  py().CallPythonModuleFunction("rec", "boom", std::nullopt, INT32_MIN);
  py().CallPythonModuleFunction("no_such_module", "f", std::nullopt, INT32_MIN);
  py().CallPythonModuleFunction("rec", "missing", std::nullopt, INT32_MIN);
  std::string log = Log();
  // Failures inside the interpreter's import machinery carry no script frames.
  EXPECT_EQ(Count(log, "Traceback (most recent call last):"), 1u) << log;
  EXPECT_EQ(Count(log, "ValueError: boom x"), 1u);
  EXPECT_NE(log.find("in boom"), std::string::npos);
  EXPECT_NE(log.find("ModuleNotFoundError: No module named 'no_such_module'"), std::string::npos);
  EXPECT_NE(log.find("AttributeError"), std::string::npos);
  // A text argument that is no valid UTF-8 is an error too, not a crash.
  py().CallPythonModuleFunction("rec", "f", std::string("\xff\xfe"), INT32_MIN);
  EXPECT_NE(Log().find("UnicodeDecodeError"), std::string::npos);
  // Only this call appears in the list, so the one with invalid text failed before f was entered,
  // and the interpreter still works after all four errors.
  py().CallPythonModuleFunction("rec", "f", "after", INT32_MIN);
  EXPECT_EQ(Eval<std::string>("repr(__import__('rec').calls)"), "[('after',)]");
}

TEST_F(PythonCalls, HeldFunctionsAndReturnValues) {
  EXPECT_EQ(py().HoldPythonModuleFunction("rec", "missing"), -1);
  EXPECT_EQ(py().HoldPythonModuleFunction("nope", "f"), -1);
  // Failed holds take no slot, which is why the first successful one below gets handle 0 and the
  // fifth gets 4.
  EXPECT_EQ(py().HeldFunctionCount(), 0u);
  EXPECT_NE(Log().find("AttributeError"), std::string::npos);

  int seven = py().HoldPythonModuleFunction("rec", "seven");
  int nothing = py().HoldPythonModuleFunction("rec", "nothing");
  int big = py().HoldPythonModuleFunction("rec", "big");
  int back = py().HoldPythonModuleFunction("rec", "hand_back");
  int boom = py().HoldPythonModuleFunction("rec", "boom");
  EXPECT_EQ(seven, 0);
  EXPECT_EQ(boom, 4);

  EXPECT_TRUE(py().CallHoldPythonFunction(seven));
  EXPECT_EQ(py().GetPythonReturnInt(), 7);
  EXPECT_TRUE(py().CallHoldPythonFunction(nothing));
  // The previous call left 7, so reading 0 shows that a None result overwrites it.
  EXPECT_EQ(py().GetPythonReturnInt(), 0);
  EXPECT_TRUE(py().CallHoldPythonFunction(big));
  // 2**40 is a multiple of 2**32, so the low 32 bits of 2**40 + 7 are just 7.
  EXPECT_EQ(py().GetPythonReturnInt(), 7);  // cut to 32 bits
  EXPECT_TRUE(py().CallHoldPythonFunction(back));
  EXPECT_EQ(py().GetPythonReturnInt(), -3);
  EXPECT_EQ(py().GetPythonReturnObjectText(), "{'k': 1}");
  EXPECT_FALSE(py().CallHoldPythonFunction(boom));
  EXPECT_NE(Log().find("ValueError: boom x"), std::string::npos);
  EXPECT_EQ(py().GetPythonReturnObjectText(), "");  // reset by every held call

  // Leaves 7 as the return value, so that the 0 read after the refused handles proves they reset
  // it.
  EXPECT_TRUE(py().CallHoldPythonFunction(seven));
  Run("import rec\nrec.calls.clear()\n");
  EXPECT_FALSE(py().CallHoldPythonFunction(5));  // == the number of held functions
  EXPECT_FALSE(py().CallHoldPythonFunction(-1));
  EXPECT_EQ(py().GetPythonReturnInt(), 0);
  EXPECT_EQ(Eval<int>("len(rec.calls)"), 0);
}

TEST_F(PythonCalls, CallsFromAnotherThreadAreRefused) {
  int seven = py().HoldPythonModuleFunction("rec", "seven");
  Run("import rec\nrec.calls.clear()\n");
  // Both results start with values that a refusal must change, 0 to -1 and true to false, so a
  // call that returned nothing new would be noticed.
  int held = 0;
  bool called = true;
  std::thread([&] {
    py().CallPythonModuleFunction("rec", "f", "x", 1);
    held = py().HoldPythonModuleFunction("rec", "f");
    called = py().CallHoldPythonFunction(seven);
  }).join();
  // The thread has been joined, so the locals it wrote through references can be read here.
  EXPECT_EQ(held, -1);
  EXPECT_FALSE(called);
  EXPECT_EQ(Eval<int>("len(rec.calls)"), 0);
  std::string log = Log();
  // One line for each refused entry point: the direct call, the hold and the held call.
  EXPECT_EQ(Count(log, "Python Thread Error"), 3u);
  EXPECT_NE(log.find("CallPythonModuleFunction"), std::string::npos);  // the stack trace
}

TEST_F(PythonCalls, LeakQueueDrainsAboutHalfPerFrame) {
  Run("class Leak:\n"
      "    def __init__(self, n): self.n = n\n"
      "    def __str__(self): return 'leak%d' % self.n\n"
      "for n in range(4):\n"
      "    Host.GCPython.Instance.AddMemoryLeak(Leak(n))\n");
  const char* line = "GE_EXC, Delegate Memory Leak leak";
  // The log accumulates, so these are running totals: 2 of 4 objects, then 1 of the remaining 2,
  // then the last one, then none. A single leftover object is still reported, so half of one does
  // not round down to zero.
  size_t expected[] = {2, 3, 4, 4};
  for (size_t total : expected) {
    Tick();  // CheckMemoryLeak is on the per-frame chain
    EXPECT_EQ(Count(Log(), line), total);
  }
  EXPECT_NE(Log().find("Delegate Memory Leak leak3"), std::string::npos);
}

TEST_F(PythonCalls, LeakCountersAreReportedInOrderAndReset) {
  // The counters get distinct values, so each log line can be matched to its counter, and they are
  // set in a different order from the one in which they are reported.
  py().python_delegate_dispose_error_cnt = 4;
  py().python_gil_dispose_error_cnt = 1;
  py().python_object_dispose_error_cnt = 2;
  py().python_exception_dispose_error_cnt = 3;
  py().CheckMemoryLeak();
  std::string log = Log();
  size_t gil = log.find("GE_EXC, python gil memory leak(1)");
  size_t obj = log.find("GE_EXC, python object memory leak(2)");
  size_t exc = log.find("GE_EXC, python except memory leak(3)");
  size_t del = log.find("GE_EXC, python delegate memory leak(4)");
  // Checking the last position is enough: a missing earlier line would give npos, the largest
  // size_t, and the chain of comparisons below would fail.
  ASSERT_NE(del, std::string::npos) << log;
  EXPECT_TRUE(gil < obj && obj < exc && exc < del);
  py().CheckMemoryLeak();
  // The count covers the whole log, so still having four lines means the second check found the
  // counters at zero and reported nothing.
  EXPECT_EQ(Count(Log(), "memory leak("), 4u);
}

TEST_F(PythonCalls, PackageFilePathsAndDebugOperations) {
  // Asking for a path creates the folders above the file and makes each a package with its own
  // __init__.py, but leaves the file itself to the caller.
  std::string path = py().GetExistPythonPackageFilePath("game/ui/panel.py");
  std::string code = py().python_code_path;
  EXPECT_EQ(path, code + "/game/ui/panel.py");
  EXPECT_TRUE(fs::exists(code + "/game/__init__.py"));
  EXPECT_TRUE(fs::exists(code + "/game/ui/__init__.py"));
  EXPECT_FALSE(fs::exists(path));
  // Refused are paths that climb out of the code folder, an empty path, an empty component and an
  // absolute path.
  for (const char* bad : {"../escape.py", "a/../../b.py", "", "a//b.py", "/abs.py"})
    EXPECT_THROW(py().GetExistPythonPackageFilePath(bad), std::exception) << bad;

  // err returns None when nothing is raised, so r1 and r2 also fail their checks if the exception
  // never comes.
  Run("H = Host.GCPython.Instance\n"
      "def err(f):\n"
      "    try:\n"
      "        f()\n"
      "    except Exception as e:\n"
      "        return type(e).__name__ + ':' + str(e)\n"
      "r1 = err(H.DebugThrowException)\n"
      "r2 = err(lambda: H.DebugDivZero(0, 1))\n"
      "r3 = (H.DebugDivZero(5, 2), H.DebugDivZero(0, 3), H.DebugDivZero(-3, 0))\n");
  EXPECT_EQ(Eval<std::string>("r1"), "RuntimeError:except");
  EXPECT_EQ(Eval<std::string>("r2"), "ZeroDivisionError:division by zero");
  // A second argument of 0 does not raise here: (-3, 0) returns -3, while (0, 1) above is the pair
  // that ends in the division error.
  EXPECT_EQ(Eval<std::string>("repr(r3)"), "(2, 0, -3)");
}

}  // namespace
}  // namespace gctest
