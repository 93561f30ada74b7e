// Installs the client update's links: join step 10 and GCUpdate.Start in the start-up chain,
// the log's release number and IO tool name, and GCUpdate's script bindings. Called once by
// the player's wiring, before GCPython.Start.
#pragma once

namespace host {

void register_client_update_links();

}  // namespace host
