/*
 * Fills the shared start-up slots and GCHelp's hooks with functions that forward to GCHiddenRule
 * and the UI root, and adds the script binder. The singletons behind the slots are looked up when
 * a slot is called.
 */
#include "host/update/update_links.h"

#include "engine/ui/ui_root.h"
#include "host/frame/error.h"
#include "host/frame/gc_help.h"
#include "host/frame/startup_links.h"
#include "host/script/script_bindings.h"
#include "host/update/bind_ui.h"
#include "host/update/gc_hidden_rule.h"

namespace host {

void bind_update(pybind11::module_& m);

void register_update_links() {
  AddScriptBinder("update", &bind_update);
  register_ui_script();
  // Must be a reference: assigning to a copy would leave the shared slots unset.
  StartupLinks& links = StartupLinks::Instance();
  links.hidden_rule_init = [] { GCHiddenRule::Instance().Init(); };
  // The late hook runs unguarded in the entry component: an error stops here.
  links.hidden_rule_late_update = [] { Guard([] { GCHiddenRule::Instance().LateUpdate(); }); };
  links.ui_stage_on = [] { engine::ui::UIRoot::Instance().SetStageOn(true); };
  GCHelp& help = GCHelp::Instance();
  help.SetHasResourceHook(
      [](const std::string& name) { return GCHiddenRule::Instance().HasResource(name); });
  help.InstallUIHooks();
}

}  // namespace host
