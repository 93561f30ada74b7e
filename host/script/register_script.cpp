#include <pybind11/pybind11.h>

#include <limits>
#include <string>

#include "host/frame/delegate.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"
#include "host/script/gc_python.h"
#include "host/script/script_bindings.h"

namespace host {

namespace {

class Runtime final : public ScriptRuntime {
 public:
  // Callbacks replaced in GCHelp release their script callables while the interpreter runs.
  void ReleaseHandle(ScriptHandle& handle) override {
    if (GCPython::Instance().IsRunning()) handle.Dispose();
  }
  void CallModuleFunction(const std::string& module_name, const std::string& function_name,
                          const std::string& s) override {
    // The int32 minimum stands for "no second argument": the function gets s alone.
    GCPython::Instance().CallPythonModuleFunction(module_name, function_name, s,
                                                  std::numeric_limits<int32_t>::min());
  }
  std::string CallableName(const ScriptHandle& handle) override {
    if (!GCPython::Instance().IsRunning() || handle.IsDisposed()) return {};
    pybind11::gil_scoped_acquire gil;
    // The identity of a live script target is its callable.
    pybind11::handle f(static_cast<PyObject*>(const_cast<void*>(handle.Identity())));
    auto text = [](pybind11::handle o, const char* attr) -> std::string {
      pybind11::object v = pybind11::getattr(o, attr, pybind11::none());
      return pybind11::isinstance<pybind11::str>(v) ? v.cast<std::string>() : std::string();
    };
    std::string qual = text(f, "__qualname__");
    if (qual.empty()) qual = text(pybind11::type::handle_of(f), "__qualname__");
    std::string module = text(f, "__module__");
    if (module == "__main__") {
      // A file run with --script: named after the file, as an imported module would be.
      pybind11::object code = pybind11::getattr(f, "__code__", pybind11::none());
      std::string file = code.is_none() ? std::string() : text(code, "co_filename");
      file = file.substr(file.find_last_of('/') + 1);
      if (!file.empty()) module = file.substr(0, file.rfind(".py"));
    }
    return module.empty() ? qual : module + "." + qual;
  }
};

}  // namespace

void RegisterScript(HostModules& modules) {
  // The frame has no script side of its own: its classes are bound here, first.
  AddScriptBinder(modules, &bind_frame);
  AddScriptBinder(modules, &bind_script);
  modules.ProvideStep(Step::kPythonStart, [] { GCPython::Instance().Start(); });
  modules.ProvideStep(Step::kPythonStop, [] { GCPython::Instance().Stop(); });
  modules.Offer<ScriptRuntime>(std::make_unique<Runtime>());
}

}  // namespace host
