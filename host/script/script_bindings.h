// The bindings of the frame and script folders (bind_frame.cpp, bind_script.cpp,
// bind_formats.cpp), which the script folder registers as the first binders of "Host".
#pragma once

#include <string>

#include "host/frame/host_modules.h"

namespace pybind11 {
class module_;
class handle;
}  // namespace pybind11

namespace host {

// Adds a folder's classes to the script module "Host".
using ScriptBinder = void (*)(pybind11::module_& m);
// Adds operations to a class that a lower folder defined (cls is that class object).
using ScriptClassExtender = void (*)(pybind11::module_& m, const pybind11::handle& cls);

// Declared from a folder's registration; the registry keeps them opaque, the bridge casts
// them back to these types when "Host" is first imported.
inline void AddScriptBinder(HostModules& modules, ScriptBinder bind) {
  modules.AddScriptBinder(reinterpret_cast<HostModules::OpaqueFunction>(bind));
}
inline void ExtendScriptClass(HostModules& modules, const std::string& class_name,
                              ScriptClassExtender extend) {
  modules.ExtendScriptClass(class_name, reinterpret_cast<HostModules::OpaqueFunction>(extend));
}
// Runs every folder's binder in folder order; runs the extensions of one class.
void BindFolderScripts(pybind11::module_& m);
void ExtendScriptClassNow(pybind11::module_& m, const std::string& class_name,
                          const pybind11::handle& cls);

void bind_frame(pybind11::module_& m);
void bind_script(pybind11::module_& m);
void bind_formats(pybind11::module_& m);

}  // namespace host
