// The folders that add classes to the script module "Host": each host folder above the
// script bridge registers its binding function once at start-up, before GCPython.Start.
#pragma once

namespace pybind11 {
class module_;
}

namespace host {

using ScriptBinder = void (*)(pybind11::module_& m);

// Adds a folder's bindings; they run in registration order when "Host" is first imported.
void AddScriptBinder(const char* folder, ScriptBinder bind);

// The bindings of the frame and script folders (bind_frame.cpp, bind_script.cpp,
// bind_formats.cpp).
void bind_frame(pybind11::module_& m);
void bind_script(pybind11::module_& m);
void bind_formats(pybind11::module_& m);

}  // namespace host
