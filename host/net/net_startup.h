// Wires the networking layer into the host at start-up: the driver's start, stop (with the
// HTTP group's last reports) and per-frame step, the IO tool link and warning reports of the
// log, and the upload hooks.
#pragma once

namespace host {

// Called once, before the entry component starts.
void register_net_links();

}  // namespace host
