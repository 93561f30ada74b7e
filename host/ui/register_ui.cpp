/*
 * Hooks the UI toolkit into the host: its script binders, help extension, dispatcher rows,
 * stage-on step and the hooks of GCHelp and UIString.
 */
#include "engine/ui/ui_root.h"
#include "host/frame/gc_help.h"
#include "host/frame/host_modules.h"
#include "host/script/script_bindings.h"
#include "host/ui/bind_ui.h"
#include "host/ui/ui_string.h"

namespace host {

void bind_ui_widgets(pybind11::module_& m);

void RegisterUI(HostModules& modules) {
  AddScriptBinder(modules, &bind_ui);
  // Added after bind_ui, as it needs the classes UIPackage and GObject on the module when it runs.
  AddScriptBinder(modules, &bind_ui_widgets);
  ExtendScriptClass(modules, "GCHelp", &ExtendHelpForUI);
  modules.AddDispatcherRows(&AddUIRows);
  modules.ProvideStep(Step::kUIStageOn, [] { engine::ui::UIRoot::Instance().SetStageOn(true); });
  GCHelp::Instance().InstallUIHooks();
  UIString::Instance().InstallHook();
}

}  // namespace host
