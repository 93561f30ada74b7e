/*
 * Hooks the world map into the host by adding its script binders and its named components. The
 * binders are declared here by hand, so a changed parameter list shows up only when linking.
 */
#include "host/frame/host_modules.h"
#include "host/script/script_bindings.h"
#include "host/worldmap/world_map_camera.h"
#include "host/worldmap/world_map_preview.h"

namespace host {

void bind_worldmap(pybind11::module_& m);
void bind_world_map_camera(pybind11::module_& m);
void bind_labels(pybind11::module_& m);

void RegisterWorldMap(HostModules& modules) {
  AddScriptBinder(modules, &bind_worldmap);
  AddScriptBinder(modules, &bind_world_map_camera);
  AddScriptBinder(modules, &bind_labels);
  modules.AddComponent<WorldMapCamera>("WorldMapCamera");
  modules.AddComponent<WorldMapPreviewConfig>("WorldMapPreviewConfig");
  modules.AddComponent<WorldMapText>("WorldMapText");
}

}  // namespace host
