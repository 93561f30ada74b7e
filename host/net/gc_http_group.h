// The host's HTTP front door: builds request URLs, advances every pending request once per
// frame within the frame budget, runs the network check, and carries the upload hooks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/web/web_request.h"
#include "host/frame/delegate.h"
#include "host/net/gc_http_request.h"

namespace host {

class GCHttpGroup {
 public:
  static GCHttpGroup& Instance();

  // URL = scheme + host_port + uri + "?" + query; "https://" when host_port ends with
  // ":443". A null or empty getp becomes a random "_v=(N)" query.
  std::shared_ptr<GCHttpRequest> HttpAccess(const std::string& host_port, const std::string& uri,
                                            const std::optional<std::string>& getp);
  std::shared_ptr<GCHttpRequest> HttpsAccess(const std::string& host_port, const std::string& uri,
                                             const std::optional<std::string>& getp);
  std::shared_ptr<GCHttpRequest> HttpDownload(const std::string& host_port, const std::string& uri,
                                              const std::optional<std::string>& file_path,
                                              const std::optional<std::string>& resources_name,
                                              bool need_remove_metadata, bool need_gzip_decompress,
                                              bool need_async_download, bool need_soft_download);
  std::shared_ptr<GCHttpRequest> HttpsDownload(const std::string& host_port, const std::string& uri,
                                               const std::optional<std::string>& file_path,
                                               const std::optional<std::string>& resources_name,
                                               bool need_remove_metadata, bool need_gzip_decompress,
                                               bool need_async_download, bool need_soft_download);
  // Raises when no upload function is installed.
  void HttpUpload(const std::string& url, const std::string& relative_file_path);

  int32_t AllotRequestID() { return ++http_request_id; }
  int32_t GetMaxRequestCnt() const { return http_request_id; }
  int32_t GetWaitRequestCnt() const { return static_cast<int32_t>(http_requests.size()); }
  int32_t GetHaveDownloadSize() const;
  int32_t GetNeedDownloadSize() const;
  bool IsBlockNetwork() const { return ping_www != nullptr; }
  void SetPingURL(std::optional<std::string> url) { ping_url = std::move(url); }
  void StartCheckNetwork();

  // The per-frame step (chained while requests are pending) and the once-a-second network
  // check step (chained while the check runs).
  void Update();
  void CheckNetworkStep();
  // The stop step on quit: pending requests that only tell a server something (warning
  // reports, join steps: no file, no handler) get up to max_ms of real time to finish;
  // every other request is dropped at once. Nothing is pending afterwards.
  void FinishOnQuit(int64_t max_ms);

  int32_t NowRequestID() const { return now_request_id; }
  // A random non-negative int32 for cache-busting queries.
  static int32_t RandomQueryValue();

  bool is_update = false;
  int32_t http_error_cnt = 0;
  int32_t http_request_id = 0;
  int32_t now_request_id = 0;
  IntParamDelegate all_done_callback;
  StringStringParamDelegate upload_function;
  StringByteArrayParamDelegate uploadex_function;
  std::map<int32_t, std::shared_ptr<GCHttpRequest>> http_requests;
  std::unique_ptr<engine::WebRequest> ping_www;
  std::optional<std::string> ping_url;
  bool StopOnAll = false;
  bool StopOnMobileNetWork = false;
  int32_t WWWCompleteDownloadSize = 0;
  std::optional<std::string> LastRequestError;
  std::optional<std::string> UploadFolder;

 private:
  GCHttpGroup() = default;
  std::shared_ptr<GCHttpRequest> CreateRequest(std::string url);
  // StopOnAll, or StopOnMobileNetWork on a mobile data network.
  bool IsPaused() const;
  // One pass over the pending requests; within_frame_budget stops it when the frame's time
  // is used up.
  void AdvanceRequests(bool within_frame_budget);
  void StartPing();
};

}  // namespace host
