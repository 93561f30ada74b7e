// The bindings of the frame and script folders (bind_frame.cpp, bind_script.cpp,
// bind_formats.cpp), which the script folder registers as the first binders of "Host".
#pragma once

namespace pybind11 {
class module_;
}

namespace host {

void bind_frame(pybind11::module_& m);
void bind_script(pybind11::module_& m);
void bind_formats(pybind11::module_& m);

}  // namespace host
