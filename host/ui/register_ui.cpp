#include "engine/ui/ui_root.h"
#include "host/frame/gc_help.h"
#include "host/frame/host_modules.h"
#include "host/script/script_bindings.h"
#include "host/ui/bind_ui.h"

namespace host {

void RegisterUI(HostModules& modules) {
  AddScriptBinder(modules, &bind_ui);
  ExtendScriptClass(modules, "GCHelp", &ExtendHelpForUI);
  modules.AddDispatcherRows(&AddUIRows);
  modules.ProvideStep(Step::kUIStageOn, [] { engine::ui::UIRoot::Instance().SetStageOn(true); });
  GCHelp::Instance().InstallUIHooks();
}

}  // namespace host
