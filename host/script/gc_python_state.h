// The interpreter-side state of GCPython: held functions and the object scripts hand back.
// Binding-side header (pybind11).
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "host/script/gc_python.h"
#include "host/script/safe_dispatcher.h"

namespace host {

struct GC_SCRIPT_HIDDEN GCPython::State {
  std::vector<pybind11::object> python_hold_functions;
  pybind11::object python_return_object;
};

}  // namespace host
