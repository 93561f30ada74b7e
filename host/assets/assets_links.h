// The asset layer's part of start-up: its link in the stop order, its template components,
// its script bindings and the dispatcher rows of its requests. Called once at start-up,
// before GCPython.Start.
#pragma once

namespace host {

void register_assets_links();

}  // namespace host
