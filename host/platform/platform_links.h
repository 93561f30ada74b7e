// Installs this folder's links of the start-up chain (OSWrapper.Init); called once by the
// player's wiring before the frame loop starts.
#pragma once

namespace host {

void register_platform_links();

}  // namespace host
