// How callbacks cross into scripts: the table of callback kinds and their dispatchers, the
// conversion of script values (None, callables, host operations, delegate values) to host
// delegates and back, and the binding helpers for callback fields and host operations.
// Binding-side header (pybind11): every bind_*.cpp that binds a delegate must include it.
#pragma once

#include <pybind11/pybind11.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "host/frame/delegate.h"
#include "host/script/safe_dispatcher.h"

// Hidden like the pybind11 types these templates hold, so that their closures may hold them.
#pragma GCC visibility push(hidden)
namespace host::script {

namespace py = pybind11;

// The script name of each callback kind.
template <class D>
struct DelegateKind;
#define GC_DELEGATE_KIND(D)                 \
  template <>                               \
  struct DelegateKind<D> {                  \
    static constexpr const char* name = #D; \
  }
GC_DELEGATE_KIND(EmptyDelegate);
GC_DELEGATE_KIND(IntParamDelegate);
GC_DELEGATE_KIND(LongParamDelegate);
GC_DELEGATE_KIND(StringParamDelegate);
GC_DELEGATE_KIND(LongLongParamDelegate);
GC_DELEGATE_KIND(LongLongLongParamDelegate);
GC_DELEGATE_KIND(StringStringParamDelegate);
GC_DELEGATE_KIND(IntStringParamDelegate);
GC_DELEGATE_KIND(ByteArrayParamDelegate);
GC_DELEGATE_KIND(StringByteArrayParamDelegate);
GC_DELEGATE_KIND(Vector3Delegate);
GC_DELEGATE_KIND(IntVector3Delegate);
#undef GC_DELEGATE_KIND

// Callback kind → dispatcher kind, in registration order. Later layers add their rows (UI
// toolkit events, tweens, asynchronous requests) under their own kind names.
class GC_SCRIPT_HIDDEN DispatcherTable {
 public:
  using Factory =
      std::function<std::shared_ptr<SafeDispatcher>(py::handle callable, const std::string& kind)>;
  struct GC_SCRIPT_HIDDEN Row {
    std::string kind;
    std::string dispatcher;
    Factory make;
  };
  static DispatcherTable& Instance();

  // A kind is registered once; a second registration is ignored.
  void Register(const std::string& kind, const std::string& dispatcher, Factory make);
  template <class Dispatcher>
  void Register(const std::string& kind, const std::string& dispatcher) {
    Register(kind, dispatcher, [](py::handle c, const std::string& k) {
      return std::shared_ptr<SafeDispatcher>(std::make_shared<Dispatcher>(c, k));
    });
  }
  const Row* Find(const std::string& kind) const;
  const std::vector<Row>& rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
};

// Host operations that scripts may hand as callbacks; they become native targets, so that
// firing them never enters the interpreter. Keyed by the bound function and the kind.
class GC_SCRIPT_HIDDEN NativeOps {
 public:
  using Maker = std::function<std::any(py::handle self)>;
  static NativeOps& Instance();
  void Add(py::handle function, std::type_index kind, Maker make);
  const Maker* Find(py::handle function, std::type_index kind) const;
  // The keys are function addresses of one interpreter: forgotten when it stops.
  void Clear() { ops_.clear(); }

 private:
  std::map<std::pair<const void*, std::type_index>, Maker> ops_;
};

// Writes the "not registered" warning for a kind (the host gets no callback).
void WarnUnregistered(const std::string& kind);
// The error raised when a value cannot serve as a callback.
[[noreturn]] void ThrowNotCallback(const std::string& kind, py::handle value);

// A delegate value as scripts see it: supports +, - and calling. kind is the registration
// row that callables added to it join (one C++ shape may serve several rows, as the complete
// and progress handlers of a request do); null means the row named after the shape.
template <class... Args>
struct DelegateValue {
  Delegate<Args...> value;
  const char* kind = nullptr;
};

// Script value → host delegate. kind names the registration row for script callables.
template <class... Args>
Delegate<Args...> ToDelegate(py::handle src, const std::string& kind) {
  using D = Delegate<Args...>;
  if (src.is_none()) return {};
  if (py::isinstance<DelegateValue<Args...>>(src)) return src.cast<DelegateValue<Args...>&>().value;
  if (PyMethod_Check(src.ptr())) {
    if (const auto* make = NativeOps::Instance().Find(PyMethod_GET_FUNCTION(src.ptr()), typeid(D)))
      return std::any_cast<D>((*make)(PyMethod_GET_SELF(src.ptr())));
  }
  if (!PyCallable_Check(src.ptr())) ThrowNotCallback(kind, src);
  const DispatcherTable::Row* row = DispatcherTable::Instance().Find(kind);
  if (!row) {
    WarnUnregistered(kind);
    return {};
  }
  std::shared_ptr<SafeDispatcher> base = row->make(src, kind);
  auto typed = std::dynamic_pointer_cast<TypedDispatcher<Args...>>(base);
  if (!typed) {
    base->Dispose();
    throw py::type_error("dispatcher " + row->dispatcher + " does not serve " + kind);
  }
  return D::Script(std::move(typed));
}

// Script value → a delegate that only carries identities, for removal: a script callable
// is matched as itself and no dispatcher is made for it.
template <class... Args>
Delegate<Args...> ToIdentity(py::handle src, const std::string& kind) {
  if (!src.is_none() && !py::isinstance<DelegateValue<Args...>>(src) &&
      !(PyMethod_Check(src.ptr()) &&
        NativeOps::Instance().Find(PyMethod_GET_FUNCTION(src.ptr()), typeid(Delegate<Args...>))))
    return Delegate<Args...>::Of(src.ptr(), nullptr, [](Args...) {});
  return ToDelegate<Args...>(src, kind);
}

// Releases the script callables of old that are no longer in now (a host object replacing
// its stored callback releases what it drops).
template <class... Args>
void ReleaseReplaced(const Delegate<Args...>& old, const Delegate<Args...>& now) {
  for (const auto& t : old.targets()) {
    if (!t.script) continue;
    bool kept = false;
    for (const auto& n : now.targets()) kept = kept || n.script == t.script;
    if (!kept) t.script->Dispose();
  }
}

// One script argument → the host value a delegate of that kind takes.
ByteArray ByteArrayFromScript(py::handle h);
engine::Vector3 Vector3FromScript(py::handle h);
template <class T>
std::decay_t<T> FromScript(py::handle h) {
  using V = std::decay_t<T>;
  if constexpr (std::is_same_v<V, ByteArray>)
    return ByteArrayFromScript(h);
  else if constexpr (std::is_same_v<V, engine::Vector3>)
    return Vector3FromScript(h);
  else
    return h.cast<V>();
}

// Calls d with script arguments converted to its parameters (the count already checked).
template <class... Args, size_t... I>
void CallFromScript(const Delegate<Args...>& d, const py::args& args, std::index_sequence<I...>) {
  d(FromScript<Args>(args[I])...);
}

// Binds the delegate value of a shape as the script class name; kind serves values that
// carry none.
template <class... Args>
void BindDelegateValue(py::module_& m, const char* name, const char* kind) {
  using V = DelegateValue<Args...>;
  auto kind_of = [kind](const V& a) { return a.kind ? a.kind : kind; };
  py::class_<V>(m, name)
      .def(py::init([kind](py::object o) {
             return V{ToDelegate<Args...>(o, kind), kind};
           }),
           py::arg("callback") = py::none())
      .def("__add__",
           [kind_of](const V& a, py::object b) {
             return V{a.value + ToDelegate<Args...>(b, kind_of(a)), a.kind};
           })
      .def("__sub__",
           [kind_of](const V& a, py::object b) {
             return V{a.value - ToIdentity<Args...>(b, kind_of(a)), a.kind};
           })
      .def("__len__", [](const V& a) { return a.value.size(); })
      .def("__bool__", [](const V& a) { return !a.value.empty(); })
      .def("__call__", [](const V& a, py::args args) {
        if (args.size() != sizeof...(Args))
          throw py::type_error("expected " + std::to_string(sizeof...(Args)) + " arguments");
        CallFromScript(a.value, args, std::index_sequence_for<Args...>{});
      });
}

template <class... Args>
void BindDelegateValue(py::module_& m) {
  const char* name = DelegateKind<Delegate<Args...>>::name;
  BindDelegateValue<Args...>(m, name, name);
}

// A callback property: reading gives a delegate value, setting takes any callback value
// and releases the script callables the old value had and the new one lacks. kind names the
// registration row of script callables handed to it; doc is the one-line docstring.
template <class T, class... Args, class Cls>
void def_callback(Cls& cls, const char* name, const Delegate<Args...>& (T::*get)() const,
                  void (T::*set)(Delegate<Args...>), const char* kind, const char* doc) {
  cls.def_property(
      name,
      [get, kind](const T& self) {
        return DelegateValue<Args...>{(self.*get)(), kind};
      },
      [get, set, kind](T& self, py::object v) {
        Delegate<Args...> now = ToDelegate<Args...>(v, kind);
        Delegate<Args...> old = (self.*get)();
        (self.*set)(now);
        ReleaseReplaced(old, now);
      },
      doc);
}
template <class T, class... Args, class Cls>
void def_callback(Cls& cls, const char* name, const Delegate<Args...>& (T::*get)() const,
                  void (T::*set)(Delegate<Args...>), const char* doc) {
  def_callback(cls, name, get, set, DelegateKind<Delegate<Args...>>::name, doc);
}

// A callback field, with the same conversions.
template <class T, class... Args, class Cls>
void def_callback_field(Cls& cls, const char* name, Delegate<Args...> T::*field, const char* kind,
                        const char* doc) {
  cls.def_property(
      name,
      [field, kind](const T& self) {
        return DelegateValue<Args...>{self.*field, kind};
      },
      [field, kind](T& self, py::object v) {
        Delegate<Args...> now = ToDelegate<Args...>(v, kind);
        Delegate<Args...> old = std::move(self.*field);
        self.*field = now;
        ReleaseReplaced(old, now);
      },
      doc);
}
template <class T, class... Args, class Cls>
void def_callback_field(Cls& cls, const char* name, Delegate<Args...> T::*field, const char* doc) {
  def_callback_field(cls, name, field, DelegateKind<Delegate<Args...>>::name, doc);
}

template <auto Method>
struct MethodTraits;
template <class T, class... Args, void (T::*Method)(Args...)>
struct MethodTraits<Method> {
  using Class = T;
  using Kind = Delegate<Args...>;
  static Kind Make(T* obj) {
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      // Components may be destroyed while the callback is stored: call only a live one.
      engine::WeakRef<T> ref(obj);
      static const char tag = 0;
      return Kind::Of(obj, &tag, [ref](Args... a) {
        if (T* o = ref.GetLive()) (o->*Method)(a...);
      });
    } else {
      return Kind::template Member<Method>(obj);
    }
  }
};

// Binds a host operation and lets scripts hand it as a callback of its own shape.
template <auto Method, class Cls, class... Extra>
void def_op(Cls& cls, const char* name, const Extra&... extra) {
  using Tr = MethodTraits<Method>;
  cls.def(name, Method, extra...);
  NativeOps::Instance().Add(cls.attr(name), typeid(typename Tr::Kind), [](py::handle self) {
    return std::any(Tr::Make(self.cast<typename Tr::Class*>()));
  });
}

}  // namespace host::script
#pragma GCC visibility pop

namespace pybind11::detail {

// Host delegates in bound signatures take any callback value and read as delegate values.
template <class... Args>
struct type_caster<host::Delegate<Args...>> {
  PYBIND11_TYPE_CASTER(host::Delegate<Args...>, const_name("Delegate"));
  bool load(handle src, bool) {
    value = host::script::ToDelegate<Args...>(
        src, host::script::DelegateKind<host::Delegate<Args...>>::name);
    return true;
  }
  static handle cast(const host::Delegate<Args...>& d, return_value_policy, handle) {
    return pybind11::cast(host::script::DelegateValue<Args...>{d}).release();
  }
};

}  // namespace pybind11::detail
