// The script module "Host": the delegate values, the script bridge's own classes, and the
// bindings of every host folder, assembled once when a script first imports it.
#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include <utility>
#include <vector>

#include "host/frame/host_modules.h"
#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/script/gc_delegate.h"
#include "host/script/gc_python.h"
#include "host/script/gc_python_state.h"
#include "host/script/script_bindings.h"
#include "host/script/script_modules.h"

namespace host {

namespace py = pybind11;
using script::def_instance;

namespace {

// Applies f to the delegate held by a delegate value of any kind; false for other values.
template <class F, class... Kinds>
bool WithDelegate(py::handle v, F&& f, std::tuple<Kinds...>*) {
  // The fold tries the kinds in tuple order, and found stops the tests at the first match, so f
  // runs at most once. The tuple pointer only lets the compiler deduce Kinds and is never read, so
  // callers pass null.
  bool found = false;
  (
      [&] {
        if (!found && py::isinstance<Kinds>(v)) {
          found = true;
          f(v.cast<Kinds&>().value);
        }
      }(),
      ...);
  return found;
}
using AllValues = std::tuple<
    script::DelegateValue<>, script::DelegateValue<int32_t>, script::DelegateValue<int64_t>,
    script::DelegateValue<const std::string&>, script::DelegateValue<int64_t, int64_t>,
    script::DelegateValue<int64_t, int64_t, int64_t>,
    script::DelegateValue<const std::string&, const std::string&>,
    script::DelegateValue<int32_t, const std::string&>, script::DelegateValue<const ByteArray&>,
    script::DelegateValue<const std::string&, const ByteArray&>,
    script::DelegateValue<engine::Vector3>, script::DelegateValue<int32_t, engine::Vector3>>;

// The shapes bound here are the same twelve as in AllValues. Add a new one to both: left out of
// AllValues, it would make WithDelegate return false, and IsPythonHandle and
// TryDisposePythonHandle would pass it over.
void BindDelegateValues(py::module_& m) {
  // DelegateKind supplies both the script class name and the default registration row for
  // callables, so a shape without one does not compile.
  script::BindDelegateValue<>(m);
  script::BindDelegateValue<int32_t>(m);
  script::BindDelegateValue<int64_t>(m);
  script::BindDelegateValue<const std::string&>(m);
  script::BindDelegateValue<int64_t, int64_t>(m);
  script::BindDelegateValue<int64_t, int64_t, int64_t>(m);
  script::BindDelegateValue<const std::string&, const std::string&>(m);
  script::BindDelegateValue<int32_t, const std::string&>(m);
  script::BindDelegateValue<const ByteArray&>(m);
  script::BindDelegateValue<const std::string&, const ByteArray&>(m);
  script::BindDelegateValue<engine::Vector3>(m);
  script::BindDelegateValue<int32_t, engine::Vector3>(m);
}

void BindPython(py::module_& m) {
  py::class_<GCPython> cls(m, "GCPython");
  // Defines Instance on the class, then swaps that property for one that keeps the first value
  // read.
  def_instance<GCPython>(cls);
  cls.def_readonly("main_thread_id", &GCPython::main_thread_id,
                   "Id of the thread that may call scripts.")
      .def_readonly("python_install_path", &GCPython::python_install_path,
                    "Folder holding the interpreter's files.")
      .def_readonly("python_lib_path", &GCPython::python_lib_path,
                    "The interpreter's library folder.")
      .def_readonly("python_dll_path", &GCPython::python_dll_path,
                    "The interpreter's extension module folder.")
      .def_readonly("python_code_path", &GCPython::python_code_path, "Folder of the game scripts.")
      .def_readwrite("python_return_int", &GCPython::python_return_int,
                     "Integer result of the last held-function call.");
  // std::atomic cannot be copied, so def_readwrite does not fit and the property goes through load
  // and store. field is captured by value because the accessors outlive this function; cls by
  // reference is enough, as counter is only called here.
  auto counter = [&](const char* name, std::atomic<int32_t> GCPython::*field, const char* doc) {
    cls.def_property(
        name, [field](const GCPython& p) { return (p.*field).load(); },
        [field](GCPython& p, int32_t v) { (p.*field).store(v); }, doc);
  };
  counter("python_gil_dispose_error_cnt", &GCPython::python_gil_dispose_error_cnt,
          "Interpreter-lock states dropped without release since the last report.");
  counter("python_object_dispose_error_cnt", &GCPython::python_object_dispose_error_cnt,
          "Script object handles dropped without release since the last report.");
  counter("python_exception_dispose_error_cnt", &GCPython::python_exception_dispose_error_cnt,
          "Script error objects dropped without release since the last report.");
  counter("python_delegate_dispose_error_cnt", &GCPython::python_delegate_dispose_error_cnt,
          "Script callables behind delegates dropped without release since the last report.");
  cls.def("CheckMainThread", &GCPython::CheckMainThread,
          "Whether this is the main thread (logs the stack otherwise).")
      .def("CallPythonModuleFunction", &GCPython::CallPythonModuleFunction, py::arg("module_name"),
           py::arg("function_name"), py::arg("s") = py::none(), py::arg("i") = INT32_MIN,
           "Calls a script module function by name.")
      .def("HoldPythonModuleFunction", &GCPython::HoldPythonModuleFunction,
           "Keeps a script module function and returns its index.")
      .def("CallHoldPythonFunction", &GCPython::CallHoldPythonFunction,
           "Calls a held function; true when it ran without error.")
      .def(
          "SetReturnObject",
          [](GCPython& p, py::object obj) { p.state().python_return_object = std::move(obj); },
          "Hands a value to the host.")
      .def("GetPythonReturnInt", &GCPython::GetPythonReturnInt,
           "Integer result of the last held-function call.")
      .def(
          "GetPythonReturnObject",
          [](GCPython& p) -> py::object {
            // A null py::object holds no Python object and cannot be returned to a script, so a
            // string takes its place. None is a real object and comes back as None.
            const py::object& o = p.state().python_return_object;
            return o ? o : py::str("");
          },
          "Value last handed to the host.")
      .def(
          "IsPythonHandle",
          [](GCPython& p, py::handle d) {
            // Stays false when d is not a delegate value, since the lambda then never runs; a bare
            // script function therefore gives false too.
            bool result = false;
            WithDelegate(
                d, [&](const auto& del) { result = p.IsPythonHandle(del); },
                static_cast<AllValues*>(nullptr));
            return result;
          },
          "Whether a delegate was made from a script callable.")
      .def(
          "TryDisposePythonHandle",
          [](GCPython& p, py::handle d) {
            // The result is ignored: a value that is not a delegate is left alone without an
            // error.
            WithDelegate(
                d, [&](const auto& del) { p.TryDisposePythonHandle(del); },
                static_cast<AllValues*>(nullptr));
          },
          "Releases the script callable behind a delegate.")
      // The reference handed over stays taken: a leaked object is never released.
      .def(
          "AddMemoryLeak",
          [](GCPython& p, py::object obj) { p.AddMemoryLeak(obj.release().ptr()); },
          "Reports an object dropped without release.")
      .def("GetExistPythonPackageFilePath", &GCPython::GetExistPythonPackageFilePath,
           "Full path of a script file, its package folders created.")
      .def("DebugThrowException", &GCPython::DebugThrowException,
           "Raises an error, to test error paths.")
      .def("DebugDivZero", &GCPython::DebugDivZero, "Divides 10 by a number, to test crash paths.");
  // def_op also records the method in NativeOps, so a script that passes this bound method as a
  // callback gets a native target instead of a dispatcher.
  script::def_op<&GCPython::CheckMemoryLeak>(cls, "CheckMemoryLeak",
                                             "Reports objects dropped without release.");

  py::class_<GCDelegate> del(m, "GCDelegate");
  def_instance<GCDelegate>(del);
  del.def("RegDelegateForPython", &GCDelegate::RegDelegateForPython,
          "Registers the callback dispatchers with the bridge.")
      .def("LockDelegate", &GCDelegate::LockDelegate, "Switches on the bridge's delegate lock.")
      .def_readwrite("delegate_locked", &GCDelegate::delegate_locked,
                     "Whether the delegate lock is on.");
}

}  // namespace

void bind_script(py::module_& m) {
  BindPython(m);
  bind_formats(m);
}

// InitModule runs this as the body of the Host module's init function and turns an exception
// thrown here into a failed import. Delegate values are bound before the folders, so a folder
// binding with a delegate as a default argument finds its script class already registered.
void script::BindHostModule(py::module_& m) {
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      // Rethrowing is how the type is found. Anything but DivideByZero leaves this function again,
      // and pybind11 then offers it to the translators registered earlier.
      if (p) std::rethrow_exception(p);
    } catch (const DivideByZero& e) {
      PyErr_SetString(PyExc_ZeroDivisionError, e.what());
    }
  });
  BindDelegateValues(m);
  // The frame's and the bridge's classes come first: every folder above builds on them.
  BindFolderScripts(m);
}

// Binders run in list order, which matters because pybind11 needs a base class bound before the
// classes derived from it. The list holds untyped function pointers; each must really be a
// ScriptBinder, as calling one through another type is undefined behaviour.
void BindFolderScripts(py::module_& m) {
  for (HostModules::OpaqueFunction f : HostModules::Instance().script_binders())
    reinterpret_cast<ScriptBinder>(f)(m);
}

// Runs the extenders listed for class_name at the time of the call; one added later is not run by
// it. An extender can wrap cls with ExtendClass to add methods. The cast back follows the same
// rule as in BindFolderScripts.
void ExtendScriptClassNow(py::module_& m, const std::string& class_name, const py::handle& cls) {
  for (HostModules::OpaqueFunction f : HostModules::Instance().ScriptClassExtensions(class_name))
    reinterpret_cast<ScriptClassExtender>(f)(m, cls);
}

}  // namespace host
