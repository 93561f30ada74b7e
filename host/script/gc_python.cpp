#include "host/script/gc_python.h"

#include <pybind11/embed.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/resources.h"
#include "host/frame/base_help.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/script/delegate_bridge.h"
#include "host/script/gc_delegate.h"
#include "host/script/gc_python_state.h"
#include "host/script/script_error.h"
#include "host/script/script_modules.h"

namespace host {

namespace fs = std::filesystem;
namespace py = pybind11;

namespace {

constexpr const char* kInstallStampName = "py4a.md5";

std::string ReadInstallStamp(const std::string& folder) {
  std::ifstream in(folder + "/" + kInstallStampName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Scripts get UTF-8 text whatever the locale: the console, file names, open() and the
// preferred encoding. The host's own locale is left as it is.
void PreInitializeUtf8() {
  PyPreConfig pre;
  PyPreConfig_InitIsolatedConfig(&pre);
  pre.utf8_mode = 1;
  PyStatus status = Py_PreInitialize(&pre);
  if (PyStatus_Exception(status))
    throw Error(std::string("python preconfig: ") + (status.err_msg ? status.err_msg : "error"));
}

// What the interpreter does when it installs its own signal handlers, which the host keeps
// for itself: a write to a closed pipe or socket, or past the file size limit, raises an
// error in the script instead of ending the process.
void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

// sys.executable: the program that embeds the interpreter, not a python3 found on PATH.
std::string HostProgramPath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

// Takes the interpreter lock once for a run of script targets in a chain called on the main
// thread; elsewhere each dispatcher keeps its own checks.
class MainThreadCallScope final : public ScriptCallScope {
 public:
  bool Enter() override {
    GCPython& python = GCPython::Instance();
    if (!python.IsRunning() || !python.OnMainThread() || PyGILState_Check()) return false;
    state_ = PyGILState_Ensure();
    SafeDispatcher::SetHeldRun(PyThreadState_Get());
    return true;
  }
  void Leave() override {
    SafeDispatcher::SetHeldRun(nullptr);
    PyGILState_Release(state_);
  }

 private:
  PyGILState_STATE state_{};
};

MainThreadCallScope& CallScope() {
  static MainThreadCallScope* scope = new MainThreadCallScope;
  return *scope;
}

}  // namespace

GCPython& GCPython::Instance() {
  static GCPython* p = new GCPython;
  return *p;
}

GCPython::GCPython() : state_(std::make_unique<State>()) {}

std::string GCPython::PythonHomeFolder() {
  const auto& app = engine::Application::Instance();
  std::string internal = app.internalPath() + "/python";
  GCIO::Instance().WriteLine("PYTHON_HOME_TEST " + internal);
  if (GCIO::Instance().TestFolderCanWrite(app.internalPath())) return internal;
  return app.persistentDataPath() + "/python";
}

// The folder is stamped with the digest of the resource it was unpacked from: a host that
// ships another library unpacks it again, an unchanged one leaves the folder untouched. The
// library is unpacked beside the folder and moved into place when complete, so that a failed
// install (a missing resource, a full disk) is retried at the next start instead of leaving a
// broken folder.
void GCPython::InstallInterpreterFiles() {
  python_install_path = PythonHomeFolder();
  python_lib_path = python_install_path + "/lib/python" + std::to_string(PY_MAJOR_VERSION) + "." +
                    std::to_string(PY_MINOR_VERSION);
  python_dll_path = python_lib_path + "/lib-dynload";
  std::unique_ptr<engine::TextAsset> asset = engine::Resources::Load("py4a");
  if (!asset) {
    // Installed otherwise: used as it is.
    if (fs::exists(python_install_path)) return;
    throw Error("built-in resource py4a is missing");
  }
  const std::string digest = BaseHelp::GetBytesMD5(asset->bytes());
  if (ReadInstallStamp(python_install_path) == digest) {
    engine::Resources::Release(std::move(asset));
    return;
  }
  std::string part = python_install_path + ".part";
  std::string old = python_install_path + ".old";
  std::error_code ec;
  fs::remove_all(part);
  fs::remove_all(old);
  fs::create_directories(part);
  try {
    {
      std::istringstream stream(std::string(asset->bytes().begin(), asset->bytes().end()));
      engine::Resources::Release(std::move(asset));
      GCIO::Instance().Uncompress(stream, part);
    }
    std::ofstream(part + "/" + kInstallStampName, std::ios::binary) << digest;
    if (fs::exists(python_install_path)) fs::rename(python_install_path, old);
    fs::rename(part, python_install_path);
  } catch (...) {
    fs::remove_all(part, ec);
    if (!fs::exists(python_install_path, ec) && fs::exists(old, ec))
      fs::rename(old, python_install_path, ec);
    throw;
  }
  fs::remove_all(old, ec);
  GCIO::Instance().WriteLine("Install Python: " + python_install_path);
}

void GCPython::Start() {
  if (running_) return;
  {
    std::lock_guard lk(leak_mu_);
    memory_leaks.clear();
  }
  state_->python_hold_functions.clear();
  InstallInterpreterFiles();
  python_code_path = GCIO::Instance().GetPresistenceFolderPath("pycode");
  // The home goes into the interpreter's configuration, not the process environment, where
  // child interpreters started by scripts would inherit it.
  GCIO::Instance().WriteFileLine("PYTHONHOME :" + python_install_path);
  main_thread_ = std::this_thread::get_id();
  main_thread_id = static_cast<int32_t>(syscall(SYS_gettid));
  try {
    StartInterpreter();
    SetSearchPath();
    GCDelegate::Instance().RegDelegateForPython();
    GCTime& time = GCTime::Instance();
    time.SetUpdateCallback(time.UpdateCallback() +
                           EmptyDelegate::Member<&GCPython::CheckMemoryLeak>(this));
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
  }
}

// Isolated from the machine: no environment, no site packages, no user folders; the
// search path is the three folders of the installation from the first import on.
void GCPython::StartInterpreter() {
  script::AppendBuiltinModules();
  PreInitializeUtf8();
  IgnoreWriteSignals();
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  config.site_import = 0;
  config.user_site_directory = 0;
  config.install_signal_handlers = 0;
  config.use_environment = 0;
  auto check = [&](PyStatus status) {
    if (PyStatus_Exception(status)) {
      PyConfig_Clear(&config);
      throw Error(std::string("python config: ") + (status.err_msg ? status.err_msg : "error"));
    }
  };
  check(PyConfig_SetBytesString(&config, &config.home, python_install_path.c_str()));
  if (std::string self = HostProgramPath(); !self.empty())
    check(PyConfig_SetBytesString(&config, &config.executable, self.c_str()));
  config.module_search_paths_set = 1;
  for (const std::string* p : {&python_lib_path, &python_dll_path, &python_code_path}) {
    wchar_t* w = Py_DecodeLocale(p->c_str(), nullptr);
    if (!w) check(PyStatus_Error("cannot decode a search path"));
    PyStatus s = PyWideStringList_Append(&config.module_search_paths, w);
    PyMem_RawFree(w);
    check(s);
  }
  py::initialize_interpreter(&config, 0, nullptr, false);
  running_ = true;
  try {
    // Registers the host's script types before the first script runs.
    py::module_::import("Engine");
    py::module_::import("Host");
  } catch (py::error_already_set& e) {
    GCIO::Instance().WriteLine(ScriptErrorText(e));
  }
  saved_thread_state_ = PyEval_SaveThread();
  ScriptCallScope::Current().store(&CallScope(), std::memory_order_release);
}

void GCPython::SetSearchPath() {
  py::gil_scoped_acquire gil;
  try {
    // Replaced, not extended (the list is built directly, so no path text is parsed).
    py::list path;
    for (const std::string* p : {&python_lib_path, &python_dll_path, &python_code_path})
      path.append(py::str(*p));
    py::module_::import("sys").attr("path") = path;
  } catch (py::error_already_set& e) {
    GCIO::Instance().WriteLine(ScriptErrorText(e));
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
  }
}

void GCPython::Stop() {
  if (!running_) {
    state_->python_hold_functions.clear();
    return;
  }
  GCTime& time = GCTime::Instance();
  time.SetUpdateCallback(time.UpdateCallback() -
                         EmptyDelegate::Member<&GCPython::CheckMemoryLeak>(this));
  ScriptCallScope::Current().store(nullptr, std::memory_order_release);
  SafeDispatcher::SetHeldRun(nullptr);
  PyEval_RestoreThread(static_cast<PyThreadState*>(saved_thread_state_));
  saved_thread_state_ = nullptr;
  state_->python_hold_functions.clear();
  state_->python_return_object = py::object();
  running_ = false;
  script::NativeOps::Instance().Clear();
  py::finalize_interpreter();
}

bool GCPython::CheckMainThread() {
  if (OnMainThread()) return true;
  GCIO::Instance().WriteLine("Python Thread Error");
  GCIO::Instance().WriteLine(CurrentStackTrace(2));
  return false;
}

void GCPython::CallPythonModuleFunction(const std::string& module_name,
                                        const std::string& function_name,
                                        const std::optional<std::string>& s, int32_t i) {
  if (!running_ || !CheckMainThread()) return;
  py::gil_scoped_acquire gil;
  try {
    py::list args;
    if (s) args.append(py::str(*s));
    if (i != INT32_MIN) args.append(py::int_(i));
    py::module_::import(module_name.c_str()).attr(function_name.c_str())(*py::tuple(args));
  } catch (py::error_already_set& e) {
    GCIO::Instance().WriteLine(ScriptErrorText(e));
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
  }
}

int32_t GCPython::HoldPythonModuleFunction(const std::string& module_name,
                                           const std::string& function_name) {
  if (!running_ || !CheckMainThread()) return -1;
  py::gil_scoped_acquire gil;
  try {
    py::object fn = py::module_::import(module_name.c_str()).attr(function_name.c_str());
    state_->python_hold_functions.push_back(std::move(fn));
    return static_cast<int32_t>(state_->python_hold_functions.size()) - 1;
  } catch (py::error_already_set& e) {
    GCIO::Instance().WriteLine(ScriptErrorText(e));
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
  }
  return -1;
}

bool GCPython::CallHoldPythonFunction(int32_t index) {
  python_return_int = 0;
  if (running_ && OnMainThread()) {
    py::gil_scoped_acquire gil;
    state_->python_return_object = py::str("");
  }
  if (index < 0 || static_cast<size_t>(index) >= state_->python_hold_functions.size()) return false;
  if (!CheckMainThread()) return false;
  py::gil_scoped_acquire gil;
  try {
    py::object result = state_->python_hold_functions[index]();
    if (PyLong_Check(result.ptr()))
      python_return_int =
          static_cast<int32_t>(static_cast<uint32_t>(PyLong_AsUnsignedLongLongMask(result.ptr())));
    return true;
  } catch (py::error_already_set& e) {
    GCIO::Instance().WriteLine(ScriptErrorText(e));
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
  }
  return false;
}

size_t GCPython::HeldFunctionCount() const {
  return state_->python_hold_functions.size();
}

std::string GCPython::GetPythonReturnObjectText() {
  if (!running_ || !CheckMainThread()) return "";
  py::gil_scoped_acquire gil;
  if (!state_->python_return_object) return "";
  try {
    return py::str(state_->python_return_object);
  } catch (py::error_already_set& e) {
    GCIO::Instance().WriteLine(ScriptErrorText(e));
  }
  return "";
}

void GCPython::AddMemoryLeak(void* ptr) {
  std::lock_guard lk(leak_mu_);
  memory_leaks.push_back(ptr);
}

size_t GCPython::PendingLeakCount() {
  std::lock_guard lk(leak_mu_);
  return memory_leaks.size();
}

void GCPython::CheckMemoryLeak() {
  struct Counter {
    std::atomic<int32_t>* count;
    const char* text;
  };
  const Counter counters[] = {
      {&python_gil_dispose_error_cnt, "GE_EXC, python gil memory leak("},
      {&python_object_dispose_error_cnt, "GE_EXC, python object memory leak("},
      {&python_exception_dispose_error_cnt, "GE_EXC, python except memory leak("},
      {&python_delegate_dispose_error_cnt, "GE_EXC, python delegate memory leak("},
  };
  for (const Counter& c : counters) {
    int32_t n = c.count->exchange(0);
    if (n > 0) GCIO::Instance().WriteLine(c.text + std::to_string(n) + ")");
  }
  // Each removal shrinks the queue while k grows: about half of it is reported per frame.
  for (size_t k = 0; k < PendingLeakCount(); ++k) {
    void* ptr = nullptr;
    {
      std::lock_guard lk(leak_mu_);
      if (memory_leaks.empty()) break;
      ptr = memory_leaks.front();
      memory_leaks.pop_front();
    }
    if (!ptr) continue;
    std::string text;
    // The leaked reference is never released: it stays taken for the rest of the run.
    if (running_ && OnMainThread()) {
      py::gil_scoped_acquire gil;
      try {
        text = py::str(py::handle(static_cast<PyObject*>(ptr)));
      } catch (py::error_already_set& e) {
        GCIO::Instance().WriteLine(ScriptErrorText(e));
        text.clear();
      }
    }
    GCIO::Instance().WriteLine("GE_EXC, Delegate Memory Leak " + text);
  }
}

// Downloaded scripts name their own paths: an element that climbs out of the script folder
// is refused.
std::string GCPython::GetExistPythonPackageFilePath(const std::string& relative_file_path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char ch : relative_file_path + "/") {
    if (ch != '/') {
      cur += ch;
      continue;
    }
    parts.push_back(cur);
    cur.clear();
  }
  if (parts.empty() || parts.back().empty())
    throw Error("bad script file path: " + relative_file_path);
  for (const std::string& p : parts)
    if (p.empty() || p == "." || p == ".." || p.find('\\') != std::string::npos)
      throw Error("bad script file path: " + relative_file_path);
  std::string folder = python_code_path;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    folder += "/" + parts[i];
    fs::create_directories(folder);
    std::string init = folder + "/__init__.py";
    if (!fs::exists(init)) std::ofstream(init, std::ios::binary).flush();
  }
  return folder + "/" + parts.back();
}

void GCPython::DebugThrowException() {
  throw Error("except");
}

int32_t GCPython::DebugDivZero(int32_t n, int32_t l) {
  if (l != 0 && l != 1 && l != 2) return 0;
  if (n == 0) throw DivideByZero("division by zero");
  return 10 / n;
}

std::string ScriptErrorText(py::error_already_set& e) {
  auto or_none = [](const py::object& o) -> py::object { return o ? o : py::none(); };
  try {
    py::module_ tb = py::module_::import("traceback");
    py::object lines =
        tb.attr("format_exception")(or_none(e.type()), or_none(e.value()), or_none(e.trace()));
    std::string text = py::str("").attr("join")(lines).cast<std::string>();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  } catch (py::error_already_set&) {
  } catch (const std::exception&) {
  }
  return e.what();
}

}  // namespace host
