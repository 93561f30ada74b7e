/*
 * Fills the start-up and log link tables with lambdas that look up GCUpdate::Instance() only when
 * called, so setting the links does not itself construct GCUpdate; the script bindings are
 * registered in the same call.
 */
#include "host/update/client_update_links.h"

#include "host/frame/gc_io_links.h"
#include "host/frame/startup_links.h"
#include "host/script/script_bindings.h"
#include "host/update/gc_update.h"

namespace host {

void bind_client_update(pybind11::module_& m);

void register_client_update_links() {
  AddScriptBinder("client_update", &bind_client_update);
  StartupLinks& links = StartupLinks::Instance();
  links.send_join_step_10 = [] { GCUpdate::Instance().SendJoinStep(10); };
  links.update_start = [] { GCUpdate::Instance().Start(); };
  GCIOLinks& io = GCIOLinks::Instance();
  io.release_number = [] { return GCUpdate::Instance().ReleaseNumber(); };
  io.io_tool_name = [] { return GCUpdate::Instance().GetIOToolName(); };
}

}  // namespace host
