// Binding-side helpers (pybind11) of the folders above presentation: a field of a host class
// as a property with a docstring, and scene objects to and from scripts.
#pragma once

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <type_traits>

#include "engine/core/game_object.h"
#include "host/script/script_ref.h"

namespace host::script {

// A get-and-set property over a plain field of T.
template <class Cls, class T, class V>
void def_value_property(Cls& cls, const char* name, V T::*field, const char* doc) {
  cls.def_property(
      name, [field](const T& s) { return s.*field; }, [field](T& s, V v) { s.*field = v; }, doc);
}

inline pybind11::object GameObjectOrNone(engine::GameObject* go) {
  if (!go) return pybind11::none();
  return pybind11::cast(Ref<engine::GameObject>{go});
}

// The live scene object of a script value; null for None or a destroyed object.
inline engine::GameObject* GameObjectOf(const pybind11::object& o) {
  if (o.is_none()) return nullptr;
  return o.cast<const Ref<engine::GameObject>&>().ref.GetLive();
}

}  // namespace host::script
