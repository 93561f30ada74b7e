// The callback kinds shared with scripts: registers each kind with the dispatcher that calls
// a script callable for it, so that scripts can hand callables wherever a callback is taken.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace host {

namespace script {
class DispatcherTable;
}

// Hidden like the script types it names (the dispatcher table), as pybind11 requires.
class __attribute__((visibility("hidden"))) GCDelegate {
 public:
  static GCDelegate& Instance();

  // Registers the callback kinds that exist in this build with their dispatchers, in table
  // order: the bridge's own rows, then the rows of the folders above it, which they declared
  // in HostModules, in folder order (the UI toolkit's before the asset requests').
  // Called once by GCPython.Start after the interpreter started.
  void RegDelegateForPython();
  // Switch offered to scripts; no host code reads it.
  void LockDelegate() { delegate_locked = true; }

  bool delegate_locked = false;

 private:
  GCDelegate() = default;
};

}  // namespace host
