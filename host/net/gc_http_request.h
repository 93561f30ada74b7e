// One HTTP GET of the request group, plain access or file download: waits for a transfer
// slot and the network, retries, verifies and writes the answer, then calls its handler.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/web/web_request.h"
#include "host/frame/delegate.h"
#include "host/frame/gc_async_task.h"
#include "host/frame/host_services.h"

namespace host {

class GCHttpGroup;

class GCHttpRequest final : public GCAsyncTask,
                            public WarnReportRequest,
                            public std::enable_shared_from_this<GCHttpRequest> {
 public:
  static constexpr int32_t WAIT_INIT = 0;
  static constexpr int32_t WAIT_NETWORK_REACHABLE = 1;
  static constexpr int32_t WAIT_HTTP_RESPONSE = 2;
  static constexpr int32_t WAIT_PROCESSING_DATA = 3;
  static constexpr int32_t WAIT_ASYNC_WRITE_FILE = 4;
  static constexpr int32_t WAIT_CALLBACK = 5;

  // Class-wide counters and the slot limit; main thread.
  static int32_t current_cnt;
  static int32_t request_cnt;
  static int32_t download_from_resources_cnt;
  static int32_t download_from_http_size;
  static int32_t download_net_error_cnt;

  GCHttpRequest(GCHttpGroup& group, int32_t request_id, std::string url);
  ~GCHttpRequest() override;

  // Advances by one step; true when finished. bRequestError: it ended in error.
  bool CheckDone(bool& bRequestError);
  bool IsInResource() const;
  int32_t GetWWWDownloadSize() const;
  void TryForever() { try_cnt = 99999999; }

  static void SetCurrentCnt(int32_t cnt) { current_cnt = cnt; }
  static int32_t GetDownloadFromResourcesCnt() { return download_from_resources_cnt; }
  static int32_t GetDownloadFromHttpSize() { return download_from_http_size; }
  static void RestDownloadFromHttpSize() { download_from_http_size = 0; }

  // Ends the request without an answer (the client quits): gives its transfer slot back,
  // drops the transfer and releases the handler, which is never called.
  void Abandon();

  bool AsyncDoSomething() override;
  void SyncDoSomething() override;
  void SetWarnOnWWWFail(bool warn) override { WarnOnWWWFail = warn; }

  int32_t RequestID() const { return request_id; }
  const std::string& Url() const { return url; }
  int32_t WaitState() const { return wait_state; }

  GCHttpGroup& http_group;
  int32_t request_id;
  int32_t wait_state = WAIT_INIT;
  bool has_check_network = false;
  bool error_as_response = false;
  std::string url;
  int32_t try_cnt = 3;
  std::unique_ptr<engine::WebRequest> www;
  ByteArray bytes;
  bool need_gzip_decompress = false;
  bool need_remove_metadata = false;
  bool need_async_download = false;
  bool need_soft_download = false;
  bool need_check_md5 = false;
  int32_t need_download_size = 0;
  std::optional<std::string> resources_name;
  std::optional<std::string> download_file_path;
  ByteArrayParamDelegate after_response;
  bool WarnOnWWWFail = true;

 private:
  bool CheckResources(bool& bRequestError);
  void CheckWWW();
  void UploadErrorFile(const ByteArray& answer);
  // Runs the file write; true on success. Uploads a malformed answer when on the main thread.
  bool WriteBytesToFile(bool on_worker);
  bool holds_slot_ = false;
  // Set by a background write whose answer should be uploaded from the main thread.
  bool upload_from_worker_ = false;
};

}  // namespace host
