#include "host/frame/host_modules.h"

namespace host {

// The host's entry for battle-report playback.
void RegisterBattle(HostModules& /*modules*/) {}

}  // namespace host
