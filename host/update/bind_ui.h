// The script side of the UI toolkit: its bindings under Host and the rows of its callback
// kinds; registered once at start-up, before GCPython.Start.
#pragma once

namespace pybind11 {
class module_;
}

namespace host {

void bind_ui(pybind11::module_& m);
// Adds bind_ui to the Host module and the UI rows to the callback registration table.
void register_ui_script();

}  // namespace host
