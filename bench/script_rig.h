// The interpreter as the host starts it, for benchmarks: a temporary package with the
// interpreter library, GCPython started on it with the script layer's modules, and the
// folder removed again at exit. Extra binders and built-in modules go in before the start.
#pragma once

#include <pybind11/embed.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/application.h"
#include "host/modules.h"
#include "host/script/gc_python.h"

namespace gcbench {

// Hidden like the pybind11 types it holds.
class __attribute__((visibility("hidden"))) ScriptRig {
 public:
  // before_start runs after the modules registered and before the interpreter starts.
  explicit ScriptRig(const std::function<void()>& before_start = {}) {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() / ("gchost-bench-" + std::to_string(getpid()));
    fs::create_directories(root_ / "app/resources");
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "internal");
    fs::copy_file(GCHOST_PY4A, root_ / "app/resources/py4a.bytes",
                  fs::copy_options::overwrite_existing);
    engine::Application::Instance().Configure((root_ / "app").string(), (root_ / "data").string(),
                                              (root_ / "internal").string());
    host::RegisterHostModules<host::Folder::kScript>();
    if (before_start) before_start();
    host::GCPython::Instance().Start();
    if (!host::GCPython::Instance().IsRunning()) std::abort();
    pybind11::gil_scoped_acquire gil;
    globals = new pybind11::dict(pybind11::module_::import("__main__").attr("__dict__"));
  }
  // Removes the temporary package (the interpreter itself lives until the process ends).
  void RemoveFiles() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  pybind11::object Get(const char* name) { return (*globals)[name]; }

  pybind11::dict* globals;  // lives as long as the interpreter

 private:
  std::filesystem::path root_;
};

}  // namespace gcbench
