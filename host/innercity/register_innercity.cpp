#include "host/frame/host_modules.h"
#include "host/innercity/inner_city_camera.h"
#include "host/innercity/inner_city_road_tween.h"
#include "host/script/script_bindings.h"

namespace host {

void bind_innercity(pybind11::module_& m);
void bind_innercity_labels(pybind11::module_& m);
void bind_road_tween(pybind11::module_& m);

// The host's entry for the inner city: its camera, building labels and road tween.
void RegisterInnerCity(HostModules& modules) {
  AddScriptBinder(modules, &bind_innercity);
  AddScriptBinder(modules, &bind_innercity_labels);
  AddScriptBinder(modules, &bind_road_tween);
  modules.AddComponent<InnerCityCamera>("InnerCityCamera");
  modules.AddComponent<InnerCity>("InnerCity");
  modules.AddComponent<InnerCityRoadTween>("InnerCityRoadTween");
}

}  // namespace host
