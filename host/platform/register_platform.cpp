/*
 * Fills the given module table with what this folder offers: script binders, components under the
 * names they are looked up by, and one start-up step. The functions bound here are only declared
 * in this file, so their definitions must be linked in.
 */
#include "host/frame/host_modules.h"
#include "host/platform/crash_reports.h"
#include "host/platform/os_wrapper.h"
#include "host/platform/vosker_sdk.h"
#include "host/platform/xinge_push.h"
#include "host/platform/youme_wrapper.h"
#include "host/script/script_bindings.h"

namespace host {

void bind_platform(pybind11::module_& m);
void bind_platform_sdk(pybind11::module_& m);

void RegisterPlatform(HostModules& modules) {
  AddScriptBinder(modules, &bind_platform);
  AddScriptBinder(modules, &bind_platform_sdk);
  modules.AddComponent<VoskerSDK>("VoskerSDK");
  modules.AddComponent<XinGePush>("XinGePush");
  modules.AddComponent<BuglyTestCrash>("BuglyTestCrash");
  modules.AddComponent<YouMeIMWrapper>("YouMeIMWrapper");
  modules.AddComponent<YouMeWrapper>("YouMeWrapper");
  // One step covers both jobs, so the OS implementation is attempted before crash reporting
  // starts.
  modules.ProvideStep(Step::kOSWrapperInit, [] {
    OSWrapper::Instance().Init();
    CrashReports::Start();
  });
}

}  // namespace host
