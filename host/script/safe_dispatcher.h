// Dispatchers: the script side of a host callback. Each holds one script callable, boxes the
// callback's arguments into a reused list and calls the script on the main thread, safely.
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
  void SafeBreakCycle() { Dispose(); }

 protected:
  std::vector<ScriptArg> arr;

 private:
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
  void Invoke() override { SafeDispatch(arr); }
};

// The dispatchers whose arguments are boxed one to one, in order.
template <class... Args>
class GC_SCRIPT_HIDDEN BoxingDispatcher : public TypedDispatcher<Args...> {
 public:
  using TypedDispatcher<Args...>::TypedDispatcher;
  void Invoke(Args... args) override {
    this->arr.clear();
    (this->arr.emplace_back(ScriptArg(std::in_place_type<std::decay_t<Args>>, args)), ...);
    this->SafeDispatch(this->arr);
  }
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
  void Invoke(std::function<pybind11::object()> obj) override {
    arr.clear();
    arr.emplace_back(std::move(obj));
    SafeDispatch(arr);
  }
};

}  // namespace host
