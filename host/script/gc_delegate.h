// The callback kinds shared with scripts: registers each kind with the dispatcher that calls
// a script callable for it, so that scripts can hand callables wherever a callback is taken.
#pragma once

namespace host {

class GCDelegate {
 public:
  static GCDelegate& Instance();

  // Registers the callback kinds that exist in this build with their dispatchers, in table
  // order; called once by GCPython.Start after the interpreter started.
  void RegDelegateForPython();
  // Switch offered to scripts; no host code reads it.
  void LockDelegate() { delegate_locked = true; }

  bool delegate_locked = false;

 private:
  GCDelegate() = default;
};

}  // namespace host
