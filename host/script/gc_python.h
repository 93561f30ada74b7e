// The embedded script interpreter: installs its library from the built-in resource "py4a",
// starts it isolated on three folders, calls script functions by name, reports leaked handles.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/frame/delegate.h"

namespace host {

// Raised by an integer division by zero; scripts see ZeroDivisionError.
class DivideByZero : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GCPython {
 public:
  static GCPython& Instance();

  void Start();
  void Stop();
  bool IsRunning() const { return running_; }

  // True on the thread that ran Start(); elsewhere logs "Python Thread Error" and the stack.
  bool CheckMainThread();

  // s: none when absent; i: int32 minimum when absent. The result is discarded.
  void CallPythonModuleFunction(const std::string& module_name, const std::string& function_name,
                                const std::optional<std::string>& s, int32_t i);
  int32_t HoldPythonModuleFunction(const std::string& module_name,
                                   const std::string& function_name);
  bool CallHoldPythonFunction(int32_t index);
  int32_t GetPythonReturnInt() const { return python_return_int; }
  // The text form of the object last handed back with SetReturnObject ("" when none).
  std::string GetPythonReturnObjectText();
  size_t HeldFunctionCount() const;

  template <class... A>
  bool IsPythonHandle(const Delegate<A...>& d) const {
    return running_ && d.HasScriptTarget();
  }
  template <class... A>
  void TryDisposePythonHandle(const Delegate<A...>& d) {
    if (running_) TryDisposeScriptHandles(d);
  }

  // From any thread (collectors, destructors of unreleased handles).
  void AddMemoryLeak(void* ptr);
  size_t PendingLeakCount();
  void CheckMemoryLeak();

  std::string GetExistPythonPackageFilePath(const std::string& relative_file_path);
  void DebugThrowException();
  int32_t DebugDivZero(int32_t n, int32_t l);

  // The interpreter folder: the internal folder + "/python" when writable, else the
  // persistent data folder + "/python".
  std::string PythonHomeFolder();

  int32_t main_thread_id = 0;
  std::string python_install_path;
  std::string python_lib_path;
  std::string python_dll_path;
  std::string python_code_path;
  int32_t python_return_int = 0;
  // Counted by handles dropped without release; reported and reset once per frame.
  std::atomic<int32_t> python_gil_dispose_error_cnt{0};
  std::atomic<int32_t> python_object_dispose_error_cnt{0};
  std::atomic<int32_t> python_exception_dispose_error_cnt{0};
  std::atomic<int32_t> python_delegate_dispose_error_cnt{0};

  // Script-side state kept with the interpreter (held functions, the returned object).
  struct State;
  State& state() { return *state_; }
  bool OnMainThread() const { return std::this_thread::get_id() == main_thread_; }

 private:
  GCPython();
  void InstallInterpreterFiles();
  void StartInterpreter();
  void SetSearchPath();

  std::unique_ptr<State> state_;
  std::mutex leak_mu_;
  std::deque<void*> memory_leaks;
  std::thread::id main_thread_;
  bool running_ = false;
  void* saved_thread_state_ = nullptr;
};

}  // namespace host
