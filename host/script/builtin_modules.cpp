/*
 * Makes Host and Engine importable by scripts as built-in modules, each filled by its own bind
 * function when the interpreter first imports it.
 */
#include <pybind11/embed.h>

#include "host/script/script_modules.h"

namespace host::script {

namespace py = pybind11;

namespace {

template <void (*Bind)(py::module_&)>
PyObject* InitModule(const char* name, py::module_::module_def* def) {
  auto m = py::module_::create_extension_module(name, nullptr, def);
  try {
    Bind(m);
    // The interpreter takes over the reference that the module object holds.
    return m.ptr();
  }
  PYBIND11_CATCH_INIT_EXCEPTIONS
}

PyObject* InitHost() {
  // Static because the module keeps pointing at it.
  static py::module_::module_def def;
  return InitModule<&BindHostModule>("Host", &def);
}

PyObject* InitEngine() {
  static py::module_::module_def def;
  return InitModule<&BindEngineModule>("Engine", &def);
}

}  // namespace

// Must run before the interpreter starts; appended keeps a second call from listing the names
// twice.
void AppendBuiltinModules() {
  static bool appended = false;
  if (appended) return;
  PyImport_AppendInittab("Host", &InitHost);
  PyImport_AppendInittab("Engine", &InitEngine);
  appended = true;
}

}  // namespace host::script
