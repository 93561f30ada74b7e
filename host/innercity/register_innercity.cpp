#include "host/frame/host_modules.h"
#include "host/innercity/inner_city_road_tween.h"
#include "host/script/script_bindings.h"

namespace host {

void bind_innercity(pybind11::module_& m);

// The host's entry for the inner city: its camera, building labels and road tween.
void RegisterInnerCity(HostModules& modules) {
  AddScriptBinder(modules, &bind_innercity);
  modules.AddComponent<InnerCityRoadTween>("InnerCityRoadTween");
}

}  // namespace host
