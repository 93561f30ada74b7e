// The built-in script modules "Host" (every folder's classes) and "Engine" (the stand-in's
// controls), added to the interpreter's table of built-in modules before it starts.
#pragma once

namespace pybind11 {
class module_;
}

namespace host::script {

// Before the interpreter starts; once per process is enough, a repeat does nothing.
void AppendBuiltinModules();

// What each module holds when a script first imports it.
void BindHostModule(pybind11::module_& m);
void BindEngineModule(pybind11::module_& m);

}  // namespace host::script
