/*
 * Creates HTTP requests and drives them from the frame loop. The access and download calls build a
 * URL and go through CreateRequest, which stores the request by id and hooks Update into GCTime;
 * Update steps the transfers, advances the requests and unhooks itself once none is left.
 * StartCheckNetwork adds a once-a-second ping check, and while ping_www exists requests hold back
 * from starting transfers. FinishOnQuit replaces the frame loop at shutdown and empties the map.
 * Nothing here takes a lock, so the calls belong on one thread.
 */
#include "host/net/gc_http_group.h"

#include <algorithm>
#include <random>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/web/web_request.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"

namespace host {

GCHttpGroup& GCHttpGroup::Instance() {
  static GCHttpGroup* p = new GCHttpGroup;
  return *p;
}

int32_t GCHttpGroup::RandomQueryValue() {
  static std::mt19937 gen{std::random_device{}()};
  return std::uniform_int_distribution<int32_t>(0, INT32_MAX)(gen);
}

std::shared_ptr<GCHttpRequest> GCHttpGroup::CreateRequest(std::string url) {
  if (!is_update) {
    GCTime& t = GCTime::Instance();
    // Hooked once per busy period; a second hook would run Update twice a frame.
    t.SetUpdateCallback(t.UpdateCallback() + EmptyDelegate::Member<&GCHttpGroup::Update>(this));
    is_update = true;
  }
  // AllotRequestID draws from the same counter, so ids in the map may have gaps; they still grow,
  // and the map hands out older requests first.
  ++http_request_id;
  auto request = std::make_shared<GCHttpRequest>(*this, http_request_id, std::move(url));
  http_requests[http_request_id] = request;
  return request;
}

namespace {
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
std::string Query(const std::optional<std::string>& getp) {
  if (getp && !getp->empty()) return *getp;
  return "_v=(" + std::to_string(GCHttpGroup::RandomQueryValue()) + ")";
}
}  // namespace

std::shared_ptr<GCHttpRequest> GCHttpGroup::HttpAccess(const std::string& host_port,
                                                       const std::string& uri,
                                                       const std::optional<std::string>& getp) {
  // The colon matters: a port of 8443 ends in 443 but not in ":443" and gets plain http.
  std::string scheme = EndsWith(host_port, ":443") ? "https://" : "http://";
  return CreateRequest(scheme + host_port + uri + "?" + Query(getp));
}

std::shared_ptr<GCHttpRequest> GCHttpGroup::HttpsAccess(const std::string& host_port,
                                                        const std::string& uri,
                                                        const std::optional<std::string>& getp) {
  return CreateRequest("https://" + host_port + uri + "?" + Query(getp));
}

namespace {
// Fills in a request that is already in the map. That works because a request is first advanced by
// a later pass, even when a handler creates it in the middle of one.
void SetDownload(GCHttpRequest& r, const std::optional<std::string>& file_path,
                 const std::optional<std::string>& resources_name, bool need_remove_metadata,
                 bool need_gzip_decompress, bool need_async_download, bool need_soft_download) {
  r.resources_name = resources_name;
  r.download_file_path = file_path;
  r.need_remove_metadata = need_remove_metadata;
  r.need_gzip_decompress = need_gzip_decompress;
  r.need_async_download = need_async_download;
  r.need_soft_download = need_soft_download;
}
}  // namespace

std::shared_ptr<GCHttpRequest> GCHttpGroup::HttpDownload(
    const std::string& host_port, const std::string& uri,
    const std::optional<std::string>& file_path, const std::optional<std::string>& resources_name,
    bool need_remove_metadata, bool need_gzip_decompress, bool need_async_download,
    bool need_soft_download) {
  auto r = HttpAccess(host_port, uri, std::nullopt);
  SetDownload(*r, file_path, resources_name, need_remove_metadata, need_gzip_decompress,
              need_async_download, need_soft_download);
  return r;
}

std::shared_ptr<GCHttpRequest> GCHttpGroup::HttpsDownload(
    const std::string& host_port, const std::string& uri,
    const std::optional<std::string>& file_path, const std::optional<std::string>& resources_name,
    bool need_remove_metadata, bool need_gzip_decompress, bool need_async_download,
    bool need_soft_download) {
  auto r = HttpsAccess(host_port, uri, std::nullopt);
  SetDownload(*r, file_path, resources_name, need_remove_metadata, need_gzip_decompress,
              need_async_download, need_soft_download);
  return r;
}

void GCHttpGroup::HttpUpload(const std::string& url, const std::string& relative_file_path) {
  if (!upload_function) throw Error("GCHttpGroup has no upload function");
  upload_function(url, relative_file_path);
}

// Adds the progress of pending requests to the bytes of answers already received. Requests served
// from the package are left out, and the unsigned sum wraps on overflow instead of being
// undefined.
int32_t GCHttpGroup::GetHaveDownloadSize() const {
  uint32_t sum = static_cast<uint32_t>(WWWCompleteDownloadSize);
  for (const auto& [id, r] : http_requests)
    if (!r->IsInResource()) sum += static_cast<uint32_t>(r->GetWWWDownloadSize());
  return static_cast<int32_t>(sum);
}

int32_t GCHttpGroup::GetNeedDownloadSize() const {
  uint32_t sum = static_cast<uint32_t>(WWWCompleteDownloadSize);
  for (const auto& [id, r] : http_requests)
    if (!r->IsInResource()) sum += static_cast<uint32_t>(r->need_download_size);
  return static_cast<int32_t>(sum);
}

void GCHttpGroup::Update() {
  // Every transfer advances each frame, also the network check that is looked at only once
  // a second.
  engine::WebTransfers::Instance().Step();
  // A pause holds back the requests' state, but transfers already sent have been stepped above.
  if (IsPaused()) return;
  GCTime& time = GCTime::Instance();
  AdvanceRequests(true);
  if (!http_requests.empty()) return;
  // Unhooked before the callback: a handler that creates a request finds is_update false and hooks
  // Update again. In the other order the new request would lose its hook.
  time.SetUpdateCallback(time.UpdateCallback() - EmptyDelegate::Member<&GCHttpGroup::Update>(this));
  is_update = false;
  if (all_done_callback) {
    // Cleared before the call, so that a handler may set the callback for its next batch.
    IntParamDelegate done = std::move(all_done_callback);
    all_done_callback = IntParamDelegate();
    done(http_error_cnt);
    TryDisposeScriptHandles(done);
  }
}

bool GCHttpGroup::IsPaused() const {
  return StopOnAll ||
         (StopOnMobileNetWork && engine::Application::Instance().internetReachability() ==
                                     engine::Reachability::kViaCarrierDataNetwork);
}

void GCHttpGroup::AdvanceRequests(bool within_frame_budget) {
  // Handlers run inside the loop and may create requests, which would change the map under
  // iteration. The copied pointers also keep a request alive after its erase.
  std::vector<std::pair<int32_t, std::shared_ptr<GCHttpRequest>>> snapshot(http_requests.begin(),
                                                                           http_requests.end());
  GCTime& time = GCTime::Instance();
  for (auto& [id, request] : snapshot) {
    now_request_id = id;
    // Cleared for each request, so its handler does not see the error of an earlier one.
    LastRequestError = std::string();
    bool error = false;
    if (request->CheckDone(error)) http_requests.erase(id);
    if (error) ++http_error_cnt;
    // Tested after the work, so a frame that is already late still advances one request. The next
    // pass starts again at the lowest id.
    if (within_frame_budget && time.IsRunFrameTime()) break;
  }
}

void GCHttpGroup::FinishOnQuit(int64_t max_ms) {
  // Answers that a handler or a file waits for are of no use any more: those requests go
  // now, their script handlers released, their transfers abandoned and their slots freed.
  // Scripts may still hold them, so they give their slots back here.
  for (auto it = http_requests.begin(); it != http_requests.end();) {
    GCHttpRequest& r = *it->second;
    if (!r.download_file_path && !r.after_response) {
      ++it;
      continue;
    }
    r.Abandon();
    it = http_requests.erase(it);
  }
  const bool paused = IsPaused();
  // Real time even under a manual clock: the wait is for the network, and the frame loop
  // that would advance a manual clock has ended.
  engine::SteadyClock clock;
  const int64_t end = clock.NowMicros() + max_ms * 1000;
  engine::WebTransfers& transfers = engine::WebTransfers::Instance();
  while (!paused && !http_requests.empty()) {
    transfers.Step();
    AdvanceRequests(false);
    // Requests held back by the network check would wait for good: the check advances
    // once a second on the clock, which no longer runs.
    bool moving = false;
    // True when new transfers may start or one is already awaiting its response.
    for (const auto& [id, r] : http_requests)
      moving = moving || !IsBlockNetwork() || r->wait_state == GCHttpRequest::WAIT_HTTP_RESPONSE;
    const int64_t left_ms = (end - clock.NowMicros()) / 1000;
    if (!moving || left_ms <= 0) break;
    // Waits in slices: with 120 left it asks for 50, with 20 left for 20.
    transfers.Wait(static_cast<int>(std::min<int64_t>(left_ms, 50)));
  }
  if (http_requests.empty()) return;
  GCIO::Instance().WriteFileLine("quit with " + std::to_string(http_requests.size()) +
                                 " reports unsent");
  for (auto& [id, r] : http_requests) r->Abandon();
  http_requests.clear();
}

void GCHttpGroup::StartPing() {
  // Needs ping_url to be set. Replacing ping_www drops the finished ping, and from here on
  // IsBlockNetwork holds.
  ping_www =
      engine::WebRequest::Get("http://" + *ping_url + "?_v=" + std::to_string(RandomQueryValue()));
  ping_www->Send();
}

void GCHttpGroup::StartCheckNetwork() {
  // Without a ping address nothing blocks the requests, and a check already running is left alone,
  // so its step is hooked once.
  if (!ping_url || ping_url->empty() || ping_www) return;
  StartPing();
  GCTime& t = GCTime::Instance();
  t.SetSecondCallback(t.SecondCallback() +
                      EmptyDelegate::Member<&GCHttpGroup::CheckNetworkStep>(this));
}

void GCHttpGroup::CheckNetworkStep() {
  if (!ping_www || !ping_www->isDone()) return;
  GCTime& t = GCTime::Instance();
  DeveloperRules* rules = HostModules::Instance().Find<DeveloperRules>();
  if (!ping_www->isError()) {
    ping_www.reset();
    t.SetSecondCallback(t.SecondCallback() -
                        EmptyDelegate::Member<&GCHttpGroup::CheckNetworkStep>(this));
    GCIO::Instance().WriteLine("network is ok");
    if (rules) rules->SetNetText(std::nullopt);
    return;
  }
  // A failure at second 20 is logged, one at 21 to 29 is not. This comes before StartPing, which
  // replaces the request that holds the error text.
  if (t.ClientUpSecond() % 10 == 0)
    GCIO::Instance().WriteFileLine("network is bad " + ping_www->url() + "|" + ping_www->error());
  StartPing();
  if (rules) rules->SetNetText("bad_network");
}

}  // namespace host
