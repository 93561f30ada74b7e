/*
 * Plugs networking into the host: script bindings, start, update and stop steps, the upload hooks,
 * and a NetServices object that makes sockets and HTTP requests. The steps are lambdas that look
 * their singletons up when they run, so registering them does not touch GCNet or GCHttpGroup. The
 * upload step needs a live GCInit at the time it runs.
 */
#include "engine/core/scene.h"
#include "host/frame/error.h"
#include "host/frame/gc_init.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"
#include "host/net/gc_http_group.h"
#include "host/net/gc_net.h"
#include "host/net/gc_socket.h"
#include "host/net/net_settings.h"
#include "host/script/script_bindings.h"

namespace host {

void bind_net(pybind11::module_& m);

namespace {

class Services final : public NetServices {
 public:
  std::unique_ptr<IOToolLink> MakeIOToolLink(int32_t buff_size, int32_t head_size,
                                             int32_t max_send_chunk_count) override {
    return std::make_unique<GCSocket>(buff_size, head_size, max_send_chunk_count);
  }
  WarnReportRequest* HttpAccess(const std::string& host_port, const std::string& uri,
                                const std::string& getp) override {
    // A plain pointer goes out and carries no ownership: the caller must not delete it.
    return GCHttpGroup::Instance().HttpAccess(host_port, uri, getp).get();
  }
};

}  // namespace

void RegisterNet(HostModules& modules) {
  AddScriptBinder(modules, &bind_net);
  modules.ProvideStep(Step::kNetStart, [] { GCNet::Instance().Start(); });
  modules.ProvideStep(Step::kNetUpdate, [] { GCNet::Instance().Update(); });
  modules.ProvideStep(Step::kNetStop, [] {
    GCNet::Instance().Stop();
    // Reports and join steps still in flight get a bounded time to arrive.
    GCHttpGroup::Instance().FinishOnQuit(NetSettings::Instance().quit_wait_ms);
  });
  modules.ProvideStep(Step::kInstallUploadHooks, [] {
    GCInit* init = GCInit::Live();
    // Thrown before either hook is assigned, so without a GCInit both hooks stay as they were.
    if (!init) throw Error("no GCInit to install the upload hooks of");
    GCHttpGroup& group = GCHttpGroup::Instance();
    // Both hooks are bound to the GCInit found above and do not follow a later one.
    group.upload_function = StringStringParamDelegate::Member<&GCInit::HttpUpload>(init);
    group.uploadex_function = StringByteArrayParamDelegate::Member<&GCInit::HttpUploadEx>(init);
  });
  modules.Offer<NetServices>(std::make_unique<Services>());
}

}  // namespace host
