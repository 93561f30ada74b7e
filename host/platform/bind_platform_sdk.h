// Binding helpers of the platform layer's components. Binding-side header (pybind11).
#pragma once

#include <pybind11/pybind11.h>

#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"

namespace host {

// A callback field of a component, through the component's liveness check; setting it
// releases the script callables the old value had and the new one lacks.
template <class T, class... Args, class Cls>
void DefRefCallback(Cls& cls, const char* name, Delegate<Args...> T::*field, const char* doc) {
  const char* kind = script::DelegateKind<Delegate<Args...>>::name;
  cls.def_property(
      name,
      [field, kind](const script::Ref<T>& r) {
        return script::DelegateValue<Args...>{r.Live().*field, kind};
      },
      [field, kind](const script::Ref<T>& r, pybind11::object v) {
        Delegate<Args...> now = script::ToDelegate<Args...>(v, kind);
        Delegate<Args...> old = std::move(r.Live().*field);
        r.Live().*field = now;
        script::ReleaseReplaced(old, now);
      },
      doc);
}

void bind_platform_sdk(pybind11::module_& m);

}  // namespace host
