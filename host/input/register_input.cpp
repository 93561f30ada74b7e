#include "engine/ui/ui_root.h"
#include "host/frame/gc_help.h"
#include "host/frame/host_modules.h"
#include "host/input/touch_input.h"
#include "host/input/ui_stage_handler.h"
#include "host/script/script_bindings.h"

namespace host {

void bind_input(pybind11::module_& m);

// The host's entry for touch gestures and the touch handler slots.
void RegisterInput(HostModules& modules) {
  modules.AddComponent<TouchInput>("TouchInput");
  AddScriptBinder(modules, &bind_input);
  // Switching the UI stage seats it in the first handler slot or takes it out.
  engine::ui::UIRoot::Instance().SetStageListener(&UIStageHandler::OnStageSwitch);
  // The host helpers hear of every new finger (their screen-click callback).
  TouchInput::shared().host_new_finger = [](int32_t idx, engine::Vector3 pos) {
    GCHelp::Instance().OnScreenClick(idx, pos);
  };
}

}  // namespace host
