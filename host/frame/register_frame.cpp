#include "host/frame/host_modules.h"

namespace host {

// The frame is the lowest host folder: it consumes the steps and services of the folders
// above it and declares nothing of its own (its script classes are bound by the bridge).
void RegisterFrame(HostModules& /*modules*/) {}

}  // namespace host
