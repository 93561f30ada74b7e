/*
 * Fills the host's start-up, log and timer hooks with functions of the network layer, so that
 * those parts reach it through stored callables. Registration creates the GCNet instance but opens
 * no connection; the lambdas do their work when the host calls them.
 */
#include "host/net/net_startup.h"

#include "engine/core/scene.h"
#include "host/frame/error.h"
#include "host/frame/gc_init.h"
#include "host/frame/gc_io_links.h"
#include "host/frame/gc_time.h"
#include "host/frame/startup_links.h"
#include "host/net/gc_http_group.h"
#include "host/net/gc_net.h"
#include "host/net/gc_socket.h"
#include "host/net/net_settings.h"
#include "host/script/script_bindings.h"

namespace host {

void bind_net(pybind11::module_& m);

namespace {

// The entry component whose start-up chain is running.
GCInit* FindGCInit() {
  GCInit* found = nullptr;
  engine::SceneManager::Instance().ForEachComponent([&](engine::Component& c) {
    if (!found && !c.IsDestroyed()) found = dynamic_cast<GCInit*>(&c);
  });
  return found;
}

}  // namespace

void register_net_links() {
  AddScriptBinder("net", &bind_net);
  StartupLinks& links = StartupLinks::Instance();
  links.net_start = [] { GCNet::Instance().Start(); };
  // Detaches the focus callback first, then lets the HTTP group finish within quit_wait_ms, 2000
  // ms by default.
  links.net_stop = [] {
    GCNet::Instance().Stop();
    GCHttpGroup::Instance().FinishOnQuit(NetSettings::Instance().quit_wait_ms);
  };
  links.install_upload_hooks = [] {
    // Looked up when the hook runs, because registration happens before the entry component
    // starts. The delegates are bound to that one component, and finding none is an error.
    GCInit* init = FindGCInit();
    if (!init) throw Error("no GCInit to install the upload hooks of");
    GCHttpGroup& group = GCHttpGroup::Instance();
    group.upload_function = StringStringParamDelegate::Member<&GCInit::HttpUpload>(init);
    group.uploadex_function = StringByteArrayParamDelegate::Member<&GCInit::HttpUploadEx>(init);
  };
  GCTime::Instance().SetNetUpdate(EmptyDelegate::Member<&GCNet::Update>(&GCNet::Instance()));

  GCIOLinks& io = GCIOLinks::Instance();
  io.make_io_tool_link = [](int32_t buff_size, int32_t head_size, int32_t max_send_chunk_count) {
    return std::unique_ptr<IOToolLink>(
        std::make_unique<GCSocket>(buff_size, head_size, max_send_chunk_count));
  };
  io.http_access = [](const std::string& host_port, const std::string& uri,
                      const std::string& getp) -> WarnReportRequest* {
    // The caller gets a plain pointer, which does not keep the request alive.
    return GCHttpGroup::Instance().HttpAccess(host_port, uri, getp).get();
  };
}

}  // namespace host
