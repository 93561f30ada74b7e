// Static class values that keep what their getter returned the first time: the singleton's
// script object is read straight from the attribute after it exists.
#include "host/script/bind_support.h"

#include <cstring>

namespace host::script {

namespace py = pybind11;

namespace {

// A pybind11 static property with one more field after the base's: the value, once read.
PyTypeObject* Base() {
  return py::detail::get_internals().static_property_type;
}
PyObject*& Kept(PyObject* self) {
  return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + Base()->tp_basicsize);
}

PyObject* KeptGet(PyObject* self, PyObject* obj, PyObject* type) {
  PyObject*& kept = Kept(self);
  if (kept) return Py_NewRef(kept);
  PyObject* v = Base()->tp_descr_get(self, obj, type);
  if (v) kept = Py_NewRef(v);
  return v;
}

int KeptTraverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Kept(self));
  Py_VISIT(Py_TYPE(self));
  return Base()->tp_traverse ? Base()->tp_traverse(self, visit, arg) : 0;
}

int KeptClear(PyObject* self) {
  Py_CLEAR(Kept(self));
  return Base()->tp_clear ? Base()->tp_clear(self) : 0;
}

void KeptDealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  Py_CLEAR(Kept(self));
  Base()->tp_dealloc(self);  // untracks and frees
  Py_DECREF(type);
}

// One type per interpreter, kept with pybind11's per-interpreter data.
PyTypeObject* KeptType() {
  constexpr const char* kKey = "gchost_kept_static_property";
  if (void* t = py::get_shared_data(kKey)) return static_cast<PyTypeObject*>(t);
  static PyType_Slot slots[] = {{Py_tp_descr_get, reinterpret_cast<void*>(&KeptGet)},
                                {Py_tp_traverse, reinterpret_cast<void*>(&KeptTraverse)},
                                {Py_tp_clear, reinterpret_cast<void*>(&KeptClear)},
                                {Py_tp_dealloc, reinterpret_cast<void*>(&KeptDealloc)},
                                {0, nullptr}};
  static PyType_Spec spec = {"pybind11_builtins.kept_static_property", 0, 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC, slots};
  spec.basicsize = static_cast<int>(Base()->tp_basicsize + sizeof(PyObject*));
  py::object bases = py::make_tuple(py::handle(reinterpret_cast<PyObject*>(Base())));
  PyObject* t = PyType_FromSpecWithBases(&spec, bases.ptr());
  if (!t) throw py::error_already_set();
  auto* type = reinterpret_cast<PyTypeObject*>(t);
  py::set_shared_data(kKey, t);  // the interpreter's own reference
  return type;
}

}  // namespace

void KeepStaticValue(py::handle cls, const char* name) {
  py::object raw = py::reinterpret_borrow<py::dict>(cls.attr("__dict__"))[name];
  if (Py_TYPE(raw.ptr()) != Base()) throw py::type_error("not a static property");
  // Made as pybind11 makes its static properties: with a docstring given (which Python 3.11
  // drops for property subclasses; tools read the getter's).
  py::object fget = raw.attr("fget");
  py::object kept = py::reinterpret_steal<py::object>(
      PyObject_CallFunctionObjArgs(reinterpret_cast<PyObject*>(KeptType()), fget.ptr(), Py_None,
                                   Py_None, fget.attr("__doc__").ptr(), nullptr));
  if (!kept) throw py::error_already_set();
  Kept(kept.ptr()) = nullptr;
  if (PyType_Type.tp_setattro(cls.ptr(), py::str(name).ptr(), kept.ptr()) != 0)
    throw py::error_already_set();
}

}  // namespace host::script
