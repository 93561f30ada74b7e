// Hot host operations as plain fast-call method descriptors on their pybind11 classes, and
// singleton Instance attributes that cost a dictionary read once the singleton exists.
// Binding-side header (pybind11).
#pragma once

#include <pybind11/pybind11.h>

#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#pragma GCC visibility push(hidden)
namespace host::script {

namespace fast_detail {

namespace py = pybind11;

// What a fast operation is made of: a member function, or a function whose first parameter
// is the object (T&), or the script object itself (py::object) followed by the object.
template <class F>
struct Traits;
template <class R, class C, class... A>
struct Traits<R (C::*)(A...)> {
  using Self = C;
  using Ret = R;
  using Args = std::tuple<A...>;
  static constexpr bool kWantsHandle = false;
};
template <class R, class C, class... A>
struct Traits<R (C::*)(A...) const> : Traits<R (C::*)(A...)> {};
template <class R, class S, class... A>
struct Traits<R (*)(S&, A...)> {
  using Self = std::remove_const_t<S>;
  using Ret = R;
  using Args = std::tuple<A...>;
  static constexpr bool kWantsHandle = false;
};
template <class R, class S, class... A>
struct Traits<R (*)(py::object, S&, A...)> : Traits<R (*)(S&, A...)> {
  static constexpr bool kWantsHandle = true;
};

// What one bound operation needs at call time, filled in when the class is bound.
struct Entry {
  PyMethodDef def{};
  std::string name;
  std::string doc;       // pybind11's signature line and docstring
  PyTypeObject* type{};  // the class the operation was bound on
  const py::detail::type_info* info{};
};

// One entry per class and name, kept for the whole process: the descriptors point at them,
// and a restarted interpreter binds the same names again.
inline Entry& EntryFor(const std::string& key) {
  static auto* entries = new std::map<std::string, Entry>;
  return (*entries)[key];
}

// The object behind self, or null with a TypeError set (a foreign type, or an object whose
// host value was never made, e.g. one from __new__ alone).
template <class T>
T* SelfOf(PyObject* self, const Entry& e) {
  if (Py_TYPE(self) != e.type && !PyType_IsSubtype(Py_TYPE(self), e.type)) {
    PyErr_Format(PyExc_TypeError, "%s() needs a %s, not %s", e.name.c_str(), e.type->tp_name,
                 Py_TYPE(self)->tp_name);
    return nullptr;
  }
  auto* inst = reinterpret_cast<py::detail::instance*>(self);
  void* p = nullptr;
  if (inst->simple_layout) {
    p = inst->simple_value_holder[0];
  } else if (auto vh = inst->get_value_and_holder(e.info, false)) {
    p = vh.value_ptr();
  }
  if (!p) {
    PyErr_Format(PyExc_TypeError, "%s(): the %s was not initialised", e.name.c_str(),
                 e.type->tp_name);
    return nullptr;
  }
  return static_cast<T*>(p);
}

// Sets the Python error of the exception being handled, as pybind11's own dispatcher does.
inline void TranslateCurrentException() {
  if (py::detail::apply_exception_translators(
          py::detail::get_local_internals().registered_exception_translators))
    return;
  if (py::detail::apply_exception_translators(
          py::detail::get_internals().registered_exception_translators))
    return;
  PyErr_SetString(PyExc_SystemError, "Exception escaped from default exception translator!");
}

inline PyObject* BadArguments(const Entry& e) {
  PyErr_Format(PyExc_TypeError,
               "%s(): incompatible function arguments. The supported form is:\n    %s",
               e.name.c_str(), e.doc.substr(0, e.doc.find('\n')).c_str());
  return nullptr;
}

// Arguments whose casters keep nothing alive need no pybind11 life-support frame.
template <class A>
constexpr bool kPlainArg = std::is_arithmetic_v<std::remove_cvref_t<A>> ||
                           std::is_base_of_v<py::handle, std::remove_cvref_t<A>> ||
                           std::is_same_v<std::remove_cvref_t<A>, std::string>;
template <class Tuple>
struct AllPlain;
template <class... A>
struct AllPlain<std::tuple<A...>> : std::bool_constant<(kPlainArg<A> && ...)> {};

template <auto F, class... A, size_t... I>
PyObject* Invoke(const Entry& e, PyObject* self, PyObject* const* args, std::index_sequence<I...>) {
  using Tr = Traits<decltype(F)>;
  using T = typename Tr::Self;
  T* obj = SelfOf<T>(self, e);
  if (!obj) return nullptr;
  try {
    std::tuple<py::detail::make_caster<A>...> casters;
    if (!(std::get<I>(casters).load(py::handle(args[I]), true) && ...)) return BadArguments(e);
    auto call = [&]() -> decltype(auto) {
      if constexpr (std::is_member_function_pointer_v<decltype(F)>)
        return (obj->*F)(py::detail::cast_op<A>(std::move(std::get<I>(casters)))...);
      else if constexpr (Tr::kWantsHandle)
        return F(py::reinterpret_borrow<py::object>(self), *obj,
                 py::detail::cast_op<A>(std::move(std::get<I>(casters)))...);
      else
        return F(*obj, py::detail::cast_op<A>(std::move(std::get<I>(casters)))...);
    };
    using R = typename Tr::Ret;
    if constexpr (std::is_void_v<R>) {
      call();
      Py_RETURN_NONE;
    } else {
      return py::detail::make_caster<R>::cast(call(), py::return_value_policy::automatic,
                                              py::handle(self))
          .ptr();
    }
  } catch (...) {
    TranslateCurrentException();
    return nullptr;
  }
}

// The form pybind11 binds (for the signature line and docstring): F itself, or for the
// script-object form a function of (self: object, args...).
template <auto F, class Tuple>
struct Plain;
template <auto F, class... A>
struct Plain<F, std::tuple<A...>> {
  static auto Get() {
    using Tr = Traits<decltype(F)>;
    if constexpr (Tr::kWantsHandle) {
      return [](py::object self, A... a) -> typename Tr::Ret {
        return F(self, self.cast<typename Tr::Self&>(), std::forward<A>(a)...);
      };
    } else {
      return F;
    }
  }
};

template <auto F, class Tuple>
struct Caller;
template <auto F, class... A>
struct Caller<F, std::tuple<A...>> {
  static inline Entry* entry = nullptr;
  static PyObject* Call(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
    const Entry& e = *entry;
    if (nargs != static_cast<Py_ssize_t>(sizeof...(A))) return BadArguments(e);
    if constexpr (AllPlain<std::tuple<A...>>::value) {
      return Invoke<F, A...>(e, self, args, std::index_sequence_for<A...>{});
    } else {
      py::detail::loader_life_support life;
      return Invoke<F, A...>(e, self, args, std::index_sequence_for<A...>{});
    }
  }
};

}  // namespace fast_detail

namespace fast_detail {

// A fast-call method descriptor for F on cls, named name, with the docstring doc (pybind11's
// text for the same operation).
template <auto F, class Cls>
pybind11::object Descriptor(Cls& cls, const char* name, const std::string& doc) {
  namespace py = pybind11;
  using Tr = Traits<decltype(F)>;
  using Self = typename Tr::Self;
  static_assert(std::is_same_v<Self, typename Cls::type>, "F belongs to another class");
  Entry& e = EntryFor(py::str(cls.attr("__qualname__")).template cast<std::string>() + "." + name);
  e.name = name;
  e.doc = doc;
  e.type = reinterpret_cast<PyTypeObject*>(cls.ptr());
  e.info = py::detail::get_type_info(typeid(Self));
  using C = Caller<F, typename Tr::Args>;
  C::entry = &e;
  e.def =
      PyMethodDef{e.name.c_str(), reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(&C::Call)),
                  METH_FASTCALL, e.doc.c_str()};
  py::object descr = py::reinterpret_steal<py::object>(PyDescr_NewMethod(e.type, &e.def));
  if (!descr) throw py::error_already_set();
  return descr;
}

inline void Replace(pybind11::handle cls, const char* name, pybind11::handle value) {
  if (PyType_Type.tp_setattro(cls.ptr(), pybind11::str(name).ptr(), value.ptr()) != 0)
    throw pybind11::error_already_set();
}

}  // namespace fast_detail

// Binds F as the method name of cls like cls.def(name, F, doc), then puts a fast-call method
// descriptor with the same docstring (pybind11's signature line included) in its place: no
// overload resolution, no per-call allocation. F is a member function of the class's type, or
// a function taking the object (T&), or the script object and the object (object, T&), first.
// One binding of F per process; the operation is never overloaded.
template <auto F, class Cls>
void def_fast(Cls& cls, const char* name, const char* doc) {
  namespace py = pybind11;
  using Tr = fast_detail::Traits<decltype(F)>;
  cls.def(name, fast_detail::Plain<F, typename Tr::Args>::Get(), doc);
  const std::string text = py::str(cls.attr(name).attr("__doc__")).template cast<std::string>();
  fast_detail::Replace(cls, name, fast_detail::Descriptor<F>(cls, name, text));
}

// A read-only property like cls.def_property_readonly(name, F, doc) whose getter is a
// fast-call descriptor (with the pybind11 getter's docstring) instead of pybind11's function.
template <auto F, class Cls>
void def_fast_readonly(Cls& cls, const char* name, const char* doc) {
  namespace py = pybind11;
  cls.def_property_readonly(name, F, doc);
  py::object raw = py::reinterpret_borrow<py::dict>(cls.attr("__dict__"))[name];
  const std::string text = py::str(raw.attr("fget").attr("__doc__")).template cast<std::string>();
  py::object fget = fast_detail::Descriptor<F>(cls, name, text);
  py::object prop =
      py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyProperty_Type))(
          fget, py::none(), py::none(), raw.attr("__doc__"));
  fast_detail::Replace(cls, name, prop);
}

}  // namespace host::script
#pragma GCC visibility pop
