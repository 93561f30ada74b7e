// Installs this folder's links of the start-up chain and the late update (GCHiddenRule's
// start-up panel and latch, the UI stage switch); called once by the player's wiring.
#pragma once

namespace host {

void register_update_links();

}  // namespace host
