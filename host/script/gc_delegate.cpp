/*
 * Carries calls and values between the host and Python callables. A SafeDispatcher owns one
 * callable; SafeDispatch checks that Python may be entered, takes the lock, converts the arguments
 * with dispatch::ToScript and hands them to Call, which logs a script error instead of passing it
 * on. Dispose must release the callable before the destructor runs. The tables below map delegate
 * kinds to dispatcher factories, and Python functions to native makers, while the FromScript
 * functions convert values the other way.
 */
#include "host/script/gc_delegate.h"

#include <pybind11/pybind11.h>

#include <algorithm>

#include "engine/core/game_object.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/host_modules.h"
#include "host/script/delegate_bridge.h"
#include "host/script/gc_byte_array.h"
#include "host/script/gc_python.h"
#include "host/script/script_error.h"

namespace host {

namespace py = pybind11;

GCDelegate& GCDelegate::Instance() {
  static GCDelegate* p = new GCDelegate;
  return *p;
}

void GCDelegate::RegDelegateForPython() {
  auto& t = script::DispatcherTable::Instance();
  t.Register<GCEmptyDispatcher>("EmptyDelegate", "GCEmptyDispatcher");
  t.Register<GCIntParamDispatcher>("IntParamDelegate", "GCIntParamDispatcher");
  t.Register<GCLongParamDispatcher>("LongParamDelegate", "GCLongParamDispatcher");
  t.Register<GCStringParamDispatcher>("StringParamDelegate", "GCStringParamDispatcher");
  t.Register<GCLongLongParamDispatcher>("LongLongParamDelegate", "GCLongLongParamDispatcher");
  t.Register<GCLongLongLongParamDispatcher>("LongLongLongParamDelegate",
                                            "GCLongLongLongParamDispatcher");
  t.Register<GCStringStringParamDispatcher>("StringStringParamDelegate",
                                            "GCStringStringParamDispatcher");
  t.Register<GCIntStringParamDispatcher>("IntStringParamDelegate", "GCIntStringParamDispatcher");
  t.Register<GCByteArrayParamDispatcher>("ByteArrayParamDelegate", "GCByteArrayParamDispatcher");
  t.Register<GCVector3Dispatcher>("Vector3Delegate", "GCVector3Dispatcher");
  t.Register<GCIntVector3Dispatcher>("IntVector3Delegate", "GCIntVector3Dispatcher");
  // The UI toolkit, the tweening library and the asynchronous requests live above the
  // bridge: their folders declared their rows.
  HostModules::Instance().AddAllDispatcherRows(t);
}

// ---- SafeDispatcher ----

SafeDispatcher::SafeDispatcher(py::handle callable, std::string kind)
    : callable_(callable.inc_ref().ptr()), identity_(callable.ptr()), kind_(std::move(kind)) {}

// Finding a callable here means Dispose was never called. Dropping a reference needs the GIL,
// which is not taken here, so the pointer is handed to AddMemoryLeak and counted.
SafeDispatcher::~SafeDispatcher() {
  if (PyObject* p = callable_.exchange(nullptr)) {
    GCPython& python = GCPython::Instance();
    python.AddMemoryLeak(p);
    ++python.python_delegate_dispose_error_cnt;
  }
}

void SafeDispatcher::Dispose() {
  // The exchange lets one caller alone get the pointer, so a repeated Dispose does nothing and the
  // destructor finds null. It comes before the running test, so a dispatcher disposed after
  // shutdown is not reported as a leak.
  PyObject* p = callable_.exchange(nullptr);
  if (!p) return;
  // After the interpreter stopped there is nothing left to release.
  if (!GCPython::Instance().IsRunning()) return;
  py::gil_scoped_acquire gil;
  Py_DECREF(p);
}

bool SafeDispatcher::Admit() {
  GCPython& python = GCPython::Instance();
  return python.CheckMainThread() && python.IsRunning();
}

// Consumes the argument references, whether or not the call is made, and returns a new reference
// or null. The slot before argv must exist and be writable, because the offset flag lets Python
// use it temporarily. A null argument marks a failed conversion and skips the call.
PyObject* SafeDispatcher::Call(PyObject* callable, PyObject** argv, size_t n) {
  PyObject* result = nullptr;
  if (std::all_of(argv, argv + n, [](PyObject* a) { return a != nullptr; })) {
    // The callable may release itself while it runs: keep it alive for the call.
    Py_INCREF(callable);
    result = PyObject_Vectorcall(callable, argv, n | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
    Py_DECREF(callable);
  }
  for (size_t i = 0; i < n; ++i) Py_XDECREF(argv[i]);
  // A conversion that failed with a C++ exception was logged already and leaves no Python error,
  // hence the second test. Constructing error_already_set takes the pending error, so it does not
  // leak into later Python calls.
  if (!result && PyErr_Occurred()) {
    py::error_already_set e;
    GCIO::Instance().WriteLine(ScriptErrorText(e));
  }
  return result;
}

// Returns None when the call is refused, the callable was disposed of or the call failed, so the
// caller cannot tell these from a script that returned None.
py::object SafeDispatcher::SafeDispatch(const std::vector<ScriptArg>& args) {
  if (!Admit()) return py::none();
  Lock lock;
  PyObject* callable = callable_.load();
  if (!callable) return py::none();
  // One slot more than the arguments: two arguments make three slots, with slot 0 left as the
  // spare that Call requires.
  std::vector<PyObject*> argv(args.size() + 1, nullptr);
  for (size_t i = 0; i < args.size(); ++i)
    argv[i + 1] = std::visit([](const auto& v) { return dispatch::ToScript(v); }, args[i]);
  PyObject* r = Call(callable, argv.data() + 1, args.size());
  if (!r) return py::none();
  return py::reinterpret_steal<py::object>(r);
}

namespace dispatch {

namespace {
// A conversion through the bindings: a binding error becomes the script error, any other
// error is logged here.
template <class F>
PyObject* Guarded(F make) {
  try {
    return make().release().ptr();
  } catch (py::error_already_set& e) {
    // Makes the error pending again, so that Call or ToScriptValue finds it through
    // PyErr_Occurred.
    e.restore();
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
  }
  return nullptr;
}
}  // namespace

PyObject* ToScript(const ByteArray& b) {
  return Guarded([&] { return ToScriptValue(b); });
}
PyObject* ToScript(const engine::Vector3& v) {
  return Guarded([&] { return py::cast(v); });
}
PyObject* ToScript(const std::function<py::object()>& make) {
  return Guarded([&] { return make ? make() : py::none(); });
}

}  // namespace dispatch

// Throws a pending script error, where SafeDispatch logs it. The byte array case must be built
// here: dispatch::ToScript for a byte array calls back into this function, so forwarding it would
// recurse without end.
py::object ToScriptValue(const ScriptArg& arg) {
  return std::visit(
      [](const auto& v) -> py::object {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, ByteArray>) {
          // A null array is "no answer" (a failed request): scripts test it with "is None".
          if (!v) return py::none();
          // Once GCByteArray is bound, the script gets an object sharing this storage; before that
          // it gets a copy as bytes.
          if (py::detail::get_type_info(typeid(GCByteArray))) return py::cast(GCByteArray(v));
          return py::bytes(reinterpret_cast<const char*>(v->data()), v->size());
        } else if constexpr (std::is_same_v<T, std::function<py::object()>>) {
          return v ? v() : py::none();
        } else {
          PyObject* p = dispatch::ToScript(v);
          if (!p && PyErr_Occurred()) throw py::error_already_set();
          return p ? py::reinterpret_steal<py::object>(p) : py::none();
        }
      },
      arg);
}

namespace script {

DispatcherTable& DispatcherTable::Instance() {
  static DispatcherTable* p = new DispatcherTable;
  return *p;
}

void DispatcherTable::Register(const std::string& kind, const std::string& dispatcher,
                               Factory make) {
  // The first row for a kind wins, so registering again keeps the original factory.
  if (Find(kind)) return;
  rows_.push_back(Row{kind, dispatcher, std::move(make)});
}

const DispatcherTable::Row* DispatcherTable::Find(const std::string& kind) const {
  for (const Row& r : rows_)
    if (r.kind == kind) return &r;
  return nullptr;
}

NativeOps& NativeOps::Instance() {
  static NativeOps* p = new NativeOps;
  return *p;
}

void NativeOps::Add(py::handle function, std::type_index kind, Maker make) {
  // A class holds its methods wrapped as instance methods; bound methods carry the function
  // inside. It lives in its class for the whole run, so its address is stable.
  PyObject* f = function.ptr();
  if (PyInstanceMethod_Check(f)) f = PyInstanceMethod_GET_FUNCTION(f);
  // Unlike the dispatcher table, a later maker replaces the earlier one. The delegate type is part
  // of the key, so one function can have a different maker for each type.
  ops_.insert_or_assign({f, kind}, std::move(make));
}

// Does no unwrapping, so the caller must pass the inner function that Add stored, not a bound
// method around it.
const NativeOps::Maker* NativeOps::Find(py::handle function, std::type_index kind) const {
  auto it = ops_.find({function.ptr(), kind});
  return it == ops_.end() ? nullptr : &it->second;
}

void WarnUnregistered(const std::string& kind) {
  GCIO::Instance().WriteLine("GE_EXC, 未注册" + kind);
}

void ThrowNotCallback(const std::string& kind, py::handle value) {
  throw py::type_error(kind + " takes None, a callable or a delegate value, not " +
                       std::string(py::str(py::type::handle_of(value).attr("__name__"))));
}

ByteArray ByteArrayFromScript(py::handle h) {
  if (h.is_none()) return nullptr;
  // A GCByteArray hands over its storage itself, so writes that do not replace the storage are
  // seen on both sides; any other buffer is copied below.
  if (py::detail::get_type_info(typeid(GCByteArray)) && py::isinstance<GCByteArray>(h))
    return h.cast<GCByteArray&>().GetBytes();
  py::buffer_info info = py::reinterpret_borrow<py::buffer>(h).request();
  const auto* p = static_cast<const uint8_t*>(info.ptr);
  // size counts items, not bytes: four items of two bytes each copy eight bytes.
  return std::make_shared<std::vector<uint8_t>>(p, p + info.size * info.itemsize);
}

engine::Vector3 Vector3FromScript(py::handle h) {
  if (py::detail::get_type_info(typeid(engine::Vector3)) && py::isinstance<engine::Vector3>(h))
    return h.cast<engine::Vector3>();
  py::sequence s = py::reinterpret_borrow<py::sequence>(h);
  // Checked before indexing, so a list of two or four numbers raises a type error and is not
  // padded or cut.
  if (s.size() != 3) throw py::type_error("a vector takes three numbers");
  return engine::Vector3(s[0].cast<float>(), s[1].cast<float>(), s[2].cast<float>());
}

}  // namespace script
}  // namespace host
