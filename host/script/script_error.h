// The text of a script error as the host logs it: the script's own traceback, rendered by the
// interpreter's traceback module. Binding-side header (pybind11).
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace host {

// The caller holds the interpreter lock.
std::string ScriptErrorText(pybind11::error_already_set& e);

}  // namespace host
