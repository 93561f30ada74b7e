// Small helpers shared by the bind_*.cpp files: singletons as Host.X.Instance.
// Binding-side header (pybind11).
#pragma once

#include <pybind11/pybind11.h>

#include <utility>

namespace host::script {

// A read-only class attribute whose docstring lives on its getter: Python 3.11 drops the
// docstring of a static property itself, so tools read it from the getter.
template <class Cls, class Getter, class... Extra>
void def_static_value(Cls& cls, const char* name, Getter&& get, const char* doc,
                      const Extra&... extra) {
  cls.def_property_readonly_static(
      name, pybind11::cpp_function(std::forward<Getter>(get), extra..., doc), doc);
}

// Makes the static property name of cls keep the value its getter returns the first time and
// return that from then on, without calling the getter (it stays a read-only static property).
void KeepStaticValue(pybind11::handle cls, const char* name);

// Exposes T::Instance() as the class attribute Instance (a reference, never owned). The
// singleton is made on first read; later reads cost what a plain class attribute does.
template <class T, class Cls>
void def_instance(Cls& cls) {
  def_static_value(
      cls, "Instance", [](pybind11::object) -> T& { return T::Instance(); },
      "The one instance, made on first use.", pybind11::return_value_policy::reference);
  KeepStaticValue(cls, "Instance");
}

// The class object of T that a lower folder's bindings defined, to add operations to.
template <class T>
pybind11::class_<T> ExtendClass(pybind11::handle cls) {
  return pybind11::reinterpret_borrow<pybind11::class_<T>>(cls);
}

}  // namespace host::script
