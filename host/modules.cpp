#include "host/modules.h"

namespace host {

// The whole list, for the player.
template void RegisterHostModules<kLastFolder>(HostModules& modules);

}  // namespace host
