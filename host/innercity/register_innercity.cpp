#include "host/frame/host_modules.h"

namespace host {

// The host's entry for the inner city: its camera, building labels and road tween.
void RegisterInnerCity(HostModules& /*modules*/) {}

}  // namespace host
