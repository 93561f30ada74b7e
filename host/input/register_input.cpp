#include "host/frame/host_modules.h"

namespace host {

// The host's entry for touch gestures and the touch handler slots.
void RegisterInput(HostModules& /*modules*/) {}

}  // namespace host
