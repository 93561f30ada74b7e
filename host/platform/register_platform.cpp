#include "host/frame/host_modules.h"
#include "host/platform/os_wrapper.h"
#include "host/script/script_bindings.h"

namespace host {

void bind_platform(pybind11::module_& m);

void RegisterPlatform(HostModules& modules) {
  AddScriptBinder(modules, &bind_platform);
  modules.ProvideStep(Step::kOSWrapperInit, [] { OSWrapper::Instance().Init(); });
}

}  // namespace host
