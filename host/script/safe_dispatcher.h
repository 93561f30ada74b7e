// Dispatchers: the script side of a host callback. Each holds one script callable, converts
// the callback's arguments to script values on the stack and calls it on the main thread, safely.
// Binding-side header (pybind11): include it only from bind_*.cpp and host/script sources.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/math/types.h"
#include "host/frame/delegate.h"

// Classes holding script types share pybind11's hidden visibility.
#define GC_SCRIPT_HIDDEN __attribute__((visibility("hidden")))

namespace host {

// One boxed argument. Host objects travel as a maker of their script wrapper, so that the
// list never holds a script object (it may be destroyed without the interpreter lock).
using ScriptArg = std::variant<int32_t, int64_t, bool, std::string, ByteArray, engine::Vector3,
                               std::function<pybind11::object()>>;

pybind11::object ToScriptValue(const ScriptArg& arg);

// Host values → new script references for a call; null on failure, with the failure either
// set as the script error or already logged. The caller holds the interpreter lock.
namespace dispatch {
inline PyObject* ToScript(int32_t v) {
  return PyLong_FromLong(v);
}
inline PyObject* ToScript(int64_t v) {
  return PyLong_FromLongLong(v);
}
inline PyObject* ToScript(bool v) {
  return Py_NewRef(v ? Py_True : Py_False);
}
inline PyObject* ToScript(const std::string& s) {
  return PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), nullptr);
}
PyObject* ToScript(const ByteArray& b);
PyObject* ToScript(const engine::Vector3& v);
PyObject* ToScript(const std::function<pybind11::object()>& make);
}  // namespace dispatch

class GC_SCRIPT_HIDDEN SafeDispatcher : public ScriptHandle {
 public:
  // Takes one reference to the callable; the caller holds the interpreter lock.
  SafeDispatcher(pybind11::handle callable, std::string kind);
  // An unreleased dispatcher reports its callable as a leak and never touches the interpreter.
  ~SafeDispatcher() override;

  void Dispose() override;
  bool IsDisposed() const override { return callable_.load() == nullptr; }
  const void* Identity() const override { return identity_; }
  const std::string& kind() const { return kind_; }

  // Calls the callable with args; None on a wrong thread, after release or on a script error
  // (logged with the script's traceback). Never raises.
  pybind11::object SafeDispatch(const std::vector<ScriptArg>& args);
  // The same call with host values converted straight onto the stack; the result is dropped.
  // Inside a main-thread run of script calls that holds the lock (see ScriptCallScope) the
  // run's thread and running checks stand for each call's.
  template <class... A>
  void Dispatch(const A&... a) {
    if (InHeldRun()) return Send(a...);
    if (!Admit()) return;
    Lock lock;
    Send(a...);
  }
  void SafeBreakCycle() { Dispose(); }

  // The thread state of the main-thread run that holds the interpreter lock now (set by the
  // run's scope after its checks passed, cleared when it ends or the interpreter stops).
  static void SetHeldRun(PyThreadState* state) { held_run_ = state; }

 protected:
  std::vector<ScriptArg> arr;

 private:
  // Holds the interpreter lock for a call unless this thread holds it already (a chain of
  // script targets takes it once for the run: see ScriptCallScope).
  class Lock {
   public:
    Lock() : taken_(!PyGILState_Check()) {
      if (taken_) state_ = PyGILState_Ensure();
    }
    ~Lock() {
      if (taken_) PyGILState_Release(state_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    bool taken_;
    PyGILState_STATE state_{};
  };
  // The main thread, while the interpreter runs.
  bool Admit();
  // True only on the held run's own thread while it holds the lock.
  static bool InHeldRun() { return held_run_ && held_run_ == _PyThreadState_UncheckedGet(); }
  template <class... A>
  void Send(const A&... a) {
    PyObject* callable = callable_.load();
    if (!callable) return;
    PyObject* argv[sizeof...(A) + 1] = {nullptr, dispatch::ToScript(a)...};
    Py_XDECREF(Call(callable, argv + 1, sizeof...(A)));
  }
  // Calls callable with the n arguments at argv (argv[-1] is free for the callee) and
  // releases them; a null argument or a script error is logged and gives null.
  PyObject* Call(PyObject* callable, PyObject** argv, size_t n);

  // Per thread: only the run's own thread ever sees it set.
  static inline thread_local PyThreadState* held_run_ = nullptr;
  std::atomic<PyObject*> callable_;
  const void* identity_;
  std::string kind_;
};

// A dispatcher serving callbacks with these parameters.
template <class... Args>
class GC_SCRIPT_HIDDEN TypedDispatcher : public SafeDispatcher {
 public:
  using SafeDispatcher::SafeDispatcher;
  virtual void Invoke(Args... args) = 0;
};

class GC_SCRIPT_HIDDEN GCEmptyDispatcher : public TypedDispatcher<> {
 public:
  using TypedDispatcher::TypedDispatcher;
  void Invoke() override { Dispatch(); }
};

// The dispatchers whose arguments are converted one to one, in order.
template <class... Args>
class GC_SCRIPT_HIDDEN BoxingDispatcher : public TypedDispatcher<Args...> {
 public:
  using TypedDispatcher<Args...>::TypedDispatcher;
  void Invoke(Args... args) override { this->Dispatch(args...); }
};

class GC_SCRIPT_HIDDEN GCIntParamDispatcher : public BoxingDispatcher<int32_t> {
 public:
  using BoxingDispatcher::BoxingDispatcher;
};
class GC_SCRIPT_HIDDEN GCLongParamDispatcher : public BoxingDispatcher<int64_t> {
 public:
  using BoxingDispatcher::BoxingDispatcher;
};
class GC_SCRIPT_HIDDEN GCStringParamDispatcher : public BoxingDispatcher<const std::string&> {
 public:
  using BoxingDispatcher::BoxingDispatcher;
};
class GC_SCRIPT_HIDDEN GCLongLongParamDispatcher : public BoxingDispatcher<int64_t, int64_t> {
 public:
  using BoxingDispatcher::BoxingDispatcher;
};
class GC_SCRIPT_HIDDEN GCLongLongLongParamDispatcher
    : public BoxingDispatcher<int64_t, int64_t, int64_t> {
 public:
  using BoxingDispatcher::BoxingDispatcher;
};
class GC_SCRIPT_HIDDEN GCStringStringParamDispatcher
    : public BoxingDispatcher<const std::string&, const std::string&> {
 public:
  using BoxingDispatcher::BoxingDispatcher;
};
class GC_SCRIPT_HIDDEN GCIntStringParamDispatcher
    : public BoxingDispatcher<int32_t, const std::string&> {
 public:
  using BoxingDispatcher::BoxingDispatcher;
};
class GC_SCRIPT_HIDDEN GCByteArrayParamDispatcher : public BoxingDispatcher<const ByteArray&> {
 public:
  using BoxingDispatcher::BoxingDispatcher;
};
class GC_SCRIPT_HIDDEN GCVector3Dispatcher : public BoxingDispatcher<engine::Vector3> {
 public:
  using BoxingDispatcher::BoxingDispatcher;
};
class GC_SCRIPT_HIDDEN GCIntVector3Dispatcher : public BoxingDispatcher<int32_t, engine::Vector3> {
 public:
  using BoxingDispatcher::BoxingDispatcher;
};
// Defined for host objects of any kind; registered for no callback kind.
class GC_SCRIPT_HIDDEN GCobjectDispatcher
    : public TypedDispatcher<std::function<pybind11::object()>> {
 public:
  using TypedDispatcher::TypedDispatcher;
  void Invoke(std::function<pybind11::object()> obj) override { Dispatch(obj); }
};

}  // namespace host
