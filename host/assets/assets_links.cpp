/*
 * Hooks the asset layer into start-up by filling shared registries; apart from the component
 * registration, it only hands over functions to be called later.
 */
#include "host/assets/assets_links.h"

#include "host/assets/bind_assets.h"
#include "host/assets/gc_prefab.h"
#include "host/assets/gc_screen_transition.h"
#include "host/assets/request_dispatchers.h"
#include "host/frame/startup_links.h"
#include "host/script/gc_delegate.h"
#include "host/script/script_bindings.h"

namespace host {

void register_assets_links() {
  // GCPrefab is looked up when the link runs, not here.
  StartupLinks::Instance().prefab_stop = [] { GCPrefab::Instance().Stop(); };
  register_assets_components();
  AddScriptBinder("assets", &bind_assets);
  GCDelegate::Instance().AddRows("assets", 20, &AddRequestRows);
}

}  // namespace host
