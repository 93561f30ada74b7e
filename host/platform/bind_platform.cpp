// Script bindings of the platform layer: OSWrapper with its OSImpl, and AndroidSpecified's
// static operations on the Java activity.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "host/platform/android_specifics.h"
#include "host/platform/os_wrapper.h"
#include "host/script/bind_support.h"

namespace host {

namespace py = pybind11;

void bind_platform(py::module_& m) {
  py::class_<OSImpl>(m, "OSImpl")
      .def("GetCurrentLanguage", &OSImpl::GetCurrentLanguage)
      .def("GetCurrentCountry", &OSImpl::GetCurrentCountry)
      .def("GetFullLocaleInfo", &OSImpl::GetFullLocaleInfo)
      .def("CheckPermission", &OSImpl::CheckPermission);

  py::class_<OSWrapper> wrapper(m, "OSWrapper");
  script::def_instance<OSWrapper>(wrapper);
  wrapper.def("Init", &OSWrapper::Init)
      .def_property_readonly(
          "os_impl", [](OSWrapper& w) { return w.os_impl.get(); },
          py::return_value_policy::reference);

  // Arguments travel as texts: a value that is not a str is refused with TypeError.
  py::class_<AndroidSpecified>(m, "AndroidSpecified")
      .def_static("GetInternalFileDir", &AndroidSpecified::GetInternalFileDir)
      .def_static("GetOSBuildInfo", &AndroidSpecified::GetOSBuildInfo)
      .def_static("CallVoid", &AndroidSpecified::CallVoid, py::arg("function"),
                  py::arg("param") = std::vector<std::string>{})
      .def_static("CallInt", &AndroidSpecified::CallInt, py::arg("function"),
                  py::arg("param") = std::vector<std::string>{})
      .def_static("CallString", &AndroidSpecified::CallString, py::arg("function"),
                  py::arg("param") = std::vector<std::string>{});
}

}  // namespace host
