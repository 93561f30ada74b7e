/*
 * Supplies the script binder and a captureless start-up link; registering creates no OS
 * implementation, since that waits until the link runs.
 */
#include "host/platform/platform_links.h"

#include "host/frame/startup_links.h"
#include "host/platform/os_wrapper.h"
#include "host/script/script_bindings.h"

namespace host {

void bind_platform(pybind11::module_& m);

void register_platform_links() {
  AddScriptBinder("platform", &bind_platform);
  StartupLinks::Instance().os_wrapper_init = [] { OSWrapper::Instance().Init(); };
}

}  // namespace host
