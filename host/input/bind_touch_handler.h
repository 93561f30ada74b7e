// Binding-side helpers shared by the touch receivers' bindings: script objects as touch
// receivers, the conversions of receivers between scripts and the host, and callback
// properties on referenced components.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>

#include "host/input/touch_handler.h"
#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"

namespace host::script {

// A bound receiver kind (a camera): from a script value to a reference when it is one, and
// back from a reference when it is one of this kind.
struct GC_SCRIPT_HIDDEN TouchHandlerKind {
  std::function<bool(pybind11::handle, TouchHandlerRef&)> to_ref;
  std::function<pybind11::object(const TouchHandlerRef&)> to_script;
};
void AddTouchHandlerKind(TouchHandlerKind kind);

// None, a bound receiver, or any script object with the gesture methods it wants to hear.
TouchHandlerRef TouchHandlerFromScript(pybind11::handle h);
pybind11::object TouchHandlerToScript(const TouchHandlerRef& ref);

// The receiver kind of a component bound as Ref<T>.
template <class T>
void AddComponentTouchHandlerKind() {
  AddTouchHandlerKind({[](pybind11::handle h, TouchHandlerRef& out) {
                         if (!pybind11::isinstance<Ref<T>>(h)) return false;
                         out = TouchHandlerRef::Of(h.cast<const Ref<T>&>().ref.GetLive());
                         return true;
                       },
                       [](const TouchHandlerRef& r) -> pybind11::object {
                         auto* c = dynamic_cast<T*>(r.Get());
                         if (!c) return pybind11::object();
                         return pybind11::cast(Ref<T>{c});
                       }});
}

// A callback field of a component bound as Ref<T>, read and set like def_callback_field.
template <class T, class... Args, class Cls>
void def_ref_callback_field(Cls& cls, const char* name, Delegate<Args...> T::*field,
                            const char* doc) {
  const char* kind = DelegateKind<Delegate<Args...>>::name;
  cls.def_property(
      name,
      [field, kind](const Ref<T>& self) {
        return DelegateValue<Args...>{self.Live().*field, kind};
      },
      [field, kind](const Ref<T>& self, pybind11::object v) {
        Delegate<Args...> now = ToDelegate<Args...>(v, kind);
        Delegate<Args...> old = std::move(self.Live().*field);
        self.Live().*field = now;
        ReleaseReplaced(old, now);
      },
      doc);
}

}  // namespace host::script
