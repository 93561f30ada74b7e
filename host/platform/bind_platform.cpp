// Script bindings of the platform layer: OSWrapper with its OSImpl, and AndroidSpecified's
// static operations on the Java activity.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "host/platform/android_specifics.h"
#include "host/platform/os_wrapper.h"
#include "host/script/bind_support.h"

namespace host {

namespace py = pybind11;

namespace {

// The argument list of an activity method: ints (32-bit), floats, bools and strings, boxed
// on the Java side as Integer, Double, Boolean and String. Anything else is refused.
std::vector<engine::JavaValue> JavaArgs(py::handle param) {
  std::vector<engine::JavaValue> args;
  // None stands for no arguments. It is the default of param in the three Call bindings below, so
  // a script may leave the list out.
  if (param.is_none()) return args;
  // A str is itself a sequence, so it is refused explicitly; otherwise "abc" would turn into three
  // one-letter arguments. A tuple passes as well as a list.
  if (py::isinstance<py::str>(param) || !py::isinstance<py::sequence>(param))
    throw py::type_error("activity arguments are a list");
  for (py::handle v : py::reinterpret_borrow<py::sequence>(param)) {
    // Tested before int because Python's bool is a subclass of int: True would pass PyLong_Check
    // and arrive in Java as an Integer.
    if (PyBool_Check(v.ptr())) {
      args.emplace_back(v.cast<bool>());
    } else if (PyLong_Check(v.ptr())) {
      int overflow = 0;
      // The flag is needed beside the range test. For 2**70 the call returns -1 with overflow set,
      // and -1 alone would look like a fitting value; for 2147483648 overflow stays 0 and the
      // INT32_MAX comparison refuses it.
      long long i = PyLong_AsLongLongAndOverflow(v.ptr(), &overflow);
      if (overflow || i < INT32_MIN || i > INT32_MAX)
        throw py::value_error("activity argument " + py::repr(v).cast<std::string>() +
                              " does not fit an int");
      args.emplace_back(static_cast<int32_t>(i));
    } else if (PyFloat_Check(v.ptr())) {
      args.emplace_back(v.cast<double>());
    } else if (py::isinstance<py::str>(v)) {
      args.emplace_back(v.cast<std::string>());
    } else {
      // None is accepted in place of the list but not inside it: [1, None] ends here with NoneType
      // in the message.
      throw py::type_error("activity arguments are ints, floats, bools or strings, not " +
                           std::string(Py_TYPE(v.ptr())->tp_name));
    }
  }
  return args;
}

}  // namespace

void bind_platform(py::module_& m) {
  py::class_<OSImpl>(m, "OSImpl")
      .def("GetCurrentLanguage", &OSImpl::GetCurrentLanguage,
           "Language code of the default locale.")
      .def("GetCurrentCountry", &OSImpl::GetCurrentCountry, "Country code of the default locale.")
      .def("GetFullLocaleInfo", &OSImpl::GetFullLocaleInfo,
           "Language and country joined by a dash.")
      .def("CheckPermission", &OSImpl::CheckPermission, "The activity's status of a permission.");

  py::class_<OSWrapper> wrapper(m, "OSWrapper");
  script::def_instance<OSWrapper>(wrapper);
  // Python gets a view without ownership, as the unique_ptr in the wrapper keeps the object. A
  // script must not use the view after the wrapper has dropped that object.
  wrapper.def("Init", &OSWrapper::Init, "Makes the platform implementation.")
      .def_property_readonly(
          "os_impl", [](OSWrapper& w) { return w.os_impl.get(); },
          py::return_value_policy::reference, "The platform implementation; None before Init.");

  py::class_<AndroidSpecified>(m, "AndroidSpecified")
      .def_static("GetInternalFileDir", &AndroidSpecified::GetInternalFileDir,
                  "Path of the activity's internal files folder.")
      .def_static("GetOSBuildInfo", &AndroidSpecified::GetOSBuildInfo,
                  "A text field of the system build information.")
      .def_static(
          "CallVoid",
          [](const std::string& function, py::object param) {
            // The arguments are converted before the bridge is called, so a refused one means that
            // the Java method does not run at all.
            AndroidSpecified::CallVoid(function, JavaArgs(param));
          },
          py::arg("function"), py::arg("param") = py::none(),
          "Calls an activity method that gives no result.")
      .def_static(
          "CallInt",
          [](const std::string& function, py::object param) {
            return AndroidSpecified::CallInt(function, JavaArgs(param));
          },
          py::arg("function"), py::arg("param") = py::none(),
          "Calls an activity method that gives an int.")
      .def_static(
          "CallString",
          [](const std::string& function, py::object param) {
            return AndroidSpecified::CallString(function, JavaArgs(param));
          },
          py::arg("function"), py::arg("param") = py::none(),
          "Calls an activity method that gives a string.");
}

}  // namespace host
