#include <limits>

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
