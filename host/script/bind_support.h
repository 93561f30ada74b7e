// Small helpers shared by the bind_*.cpp files: singletons as Host.X.Instance.
// Binding-side header (pybind11).
#pragma once

#include <pybind11/pybind11.h>

namespace host::script {

// Exposes T::Instance() as the class attribute Instance (a reference, never owned).
template <class T, class Cls>
void def_instance(Cls& cls) {
  cls.def_property_readonly_static(
      "Instance", [](pybind11::object) -> T& { return T::Instance(); },
      pybind11::return_value_policy::reference);
}

// The class object of T that a lower folder's bindings defined, to add operations to.
template <class T>
pybind11::class_<T> ExtendClass(pybind11::handle cls) {
  return pybind11::reinterpret_borrow<pybind11::class_<T>>(cls);
}

}  // namespace host::script
