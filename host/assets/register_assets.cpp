/*
 * Hooks the asset code into the host: components, script bindings, dispatcher rows and the archive
 * reader for UI packages. It also provides the step that stops GCPrefab, which runs later, not
 * during registration.
 */
#include "host/assets/bind_assets.h"
#include "host/assets/gc_prefab.h"
#include "host/assets/gc_screen_transition.h"
#include "host/assets/ui_package_archives.h"
#include "host/frame/host_modules.h"
#include "host/script/script_bindings.h"

namespace host {

void RegisterAssets(HostModules& modules) {
  modules.AddComponents(&engine::register_assets_components);
  modules.AddComponent<GCScreenTransition>("GCScreenTransition");
  AddScriptBinder(modules, &bind_assets);
  ExtendScriptClass(modules, "GCHelp", &ExtendHelpForAssets);
  modules.AddDispatcherRows(&AddRequestRows);
  modules.ProvideStep(Step::kPrefabStop, [] { GCPrefab::Instance().Stop(); });
  InstallUIPackageArchives();
}

}  // namespace host
