#include "host/frame/host_modules.h"

namespace host {

void bind_worldmap(pybind11::module_& m);

void RegisterWorldMap(HostModules& modules) {
  modules.AddScriptBinder(&bind_worldmap);
}

}  // namespace host
