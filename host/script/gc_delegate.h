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
  // A layer above the bridge adds the rows of its own callback kinds through one of these.
  using RowAdder = void (*)(script::DispatcherTable& table);

  static GCDelegate& Instance();

  // Registers the callback kinds that exist in this build with their dispatchers, in table
  // order: the bridge's own rows, then the layers' rows by their place in the table.
  // Called once by GCPython.Start after the interpreter started.
  void RegDelegateForPython();
  // Layers above the bridge contribute their rows here at start-up, before GCPython.Start
  // (the bridge cannot name their types); first_row is the table number of the layer's first
  // row, so the order does not depend on which layer registers first. A layer adds once; a
  // repeat is ignored. Rows added after the registration ran are registered at once.
  void AddRows(const char* layer, int first_row, RowAdder add);
  // Switch offered to scripts; no host code reads it.
  void LockDelegate() { delegate_locked = true; }

  bool delegate_locked = false;

 private:
  GCDelegate() = default;

  struct LayerRows {
    std::string layer;
    int first_row;
    RowAdder add;
  };
  std::vector<LayerRows> layer_rows_;  // by first_row
  bool registered_ = false;
};

}  // namespace host
