// Script references to scene objects and components: weak, so that touching an object that
// was destroyed raises a script error (ReferenceError) instead of reaching freed memory.
// Binding-side header (pybind11).
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <map>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "host/script/delegate_bridge.h"
#include "host/script/safe_dispatcher.h"

namespace host::script {

[[noreturn]] void ThrowDestroyed(const char* what);

template <class T>
struct Ref {
  engine::WeakRef<T> ref;
  T& Live() const {
    T* p = ref.GetLive();
    if (!p) ThrowDestroyed(typeid(T).name());
    return *p;
  }
  bool alive() const { return ref.GetLive() != nullptr; }
};

// Component kinds that scripts add by type name (Engine.GameObject.AddComponent).
class GC_SCRIPT_HIDDEN ComponentTable {
 public:
  using Add = std::function<pybind11::object(engine::GameObject&)>;
  using Get = std::function<pybind11::object(engine::GameObject&)>;
  static ComponentTable& Instance();
  void Register(const std::string& name, Add add, Get get);
  template <class T>
  void Register(const std::string& name) {
    Register(
        name, [](engine::GameObject& go) { return pybind11::cast(Ref<T>{go.AddComponent<T>()}); },
        [](engine::GameObject& go) -> pybind11::object {
          T* c = go.GetComponent<T>();
          if (!c) return pybind11::none();
          return pybind11::cast(Ref<T>{c});
        });
  }
  const Add* FindAdd(const std::string& name) const;
  const Get* FindGet(const std::string& name) const;

 private:
  std::map<std::string, std::pair<Add, Get>> kinds_;
};

// A field of a referenced object, read and written through the liveness check.
template <class T, class V, class Cls>
void def_ref_field(Cls& cls, const char* name, V T::*field, const char* doc) {
  cls.def_property(
      name, [field](const Ref<T>& r) { return r.Live().*field; },
      [field](const Ref<T>& r, V v) { r.Live().*field = std::move(v); }, doc);
}

// A callback field of a referenced component, read and written through the liveness check;
// the script callables the old value had and the new one lacks are released.
template <class T, class... Args, class Cls>
void def_ref_callback(Cls& cls, const char* name, Delegate<Args...> T::*field, const char* doc) {
  cls.def_property(
      name, [field](const Ref<T>& r) { return DelegateValue<Args...>{r.Live().*field}; },
      [field](const Ref<T>& r, pybind11::object v) {
        Delegate<Args...> now = ToDelegate<Args...>(v, DelegateKind<Delegate<Args...>>::name);
        T& c = r.Live();
        Delegate<Args...> old = std::move(c.*field);
        c.*field = now;
        ReleaseReplaced(old, now);
      },
      doc);
}

}  // namespace host::script
