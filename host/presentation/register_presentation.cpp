#include "host/frame/host_modules.h"

namespace host {

// The host's entry for audio, video, animations and the small visuals.
void RegisterPresentation(HostModules& /*modules*/) {}

}  // namespace host
