// The script side of the UI toolkit: its classes under Host, and GCHelp's operations that
// take UI objects.
#pragma once

namespace pybind11 {
class module_;
class handle;
}  // namespace pybind11

namespace host {

namespace script {
class DispatcherTable;
}

void bind_ui(pybind11::module_& m);
// The UI toolkit's rows of the dispatcher table, in table order.
void AddUIRows(script::DispatcherTable& table);
// Extends the script class of GCHelp, which the frame's bindings define.
void ExtendHelpForUI(pybind11::module_& m, const pybind11::handle& cls);

}  // namespace host
