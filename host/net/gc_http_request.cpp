/*
 * Carries one request from creation to its handler as a state machine that the group advances
 * through CheckDone. A request takes a shared slot, waits out the network check, sends, and may
 * have its answer written to a file, on the spot or through GCASync, before the handler runs;
 * CheckResources can finish it early from packaged data. request_cnt is shared by all requests and
 * holds_slot_ records one request's part in it, so both change together. AsyncDoSomething does the
 * file write, and SyncDoSomething afterwards does the upload and lets CheckDone go on.
 */
#include "host/net/gc_http_request.h"

#include <cmath>

#include "engine/core/resources.h"
#include "engine/web/web_request.h"
#include "host/frame/error.h"
#include "host/frame/gc_async.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_io.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"
#include "host/net/download_file.h"
#include "host/net/gc_http_group.h"

namespace host {

// The limit for request_cnt: with 9 slots taken, a tenth request stays in WAIT_INIT.
int32_t GCHttpRequest::current_cnt = 9;
int32_t GCHttpRequest::request_cnt = 0;
int32_t GCHttpRequest::download_from_resources_cnt = 0;
int32_t GCHttpRequest::download_from_http_size = 0;
int32_t GCHttpRequest::download_net_error_cnt = 0;

namespace {
int32_t AddWrapped(int32_t a, int64_t b) {
  // Unsigned arithmetic wraps where signed would be undefined: 2147483647 plus 1 gives
  // -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
}  // namespace

GCHttpRequest::GCHttpRequest(GCHttpGroup& group, int32_t id, std::string u)
    : http_group(group), request_id(id), url(std::move(u)) {}

GCHttpRequest::~GCHttpRequest() {
  // Covers a request destroyed in mid-transfer; Abandon clears the flag, so a slot is not returned
  // twice.
  if (holds_slot_) --request_cnt;
}

void GCHttpRequest::Abandon() {
  if (holds_slot_) --request_cnt;
  holds_slot_ = false;
  www.reset();
  TryDisposeScriptHandles(after_response);
  after_response = ByteArrayParamDelegate();
}

bool GCHttpRequest::IsInResource() const {
  if (!resources_name) return false;
  DeveloperRules* rules = HostModules::Instance().Find<DeveloperRules>();
  return rules && rules->HasResource(*resources_name);
}

int32_t GCHttpRequest::GetWWWDownloadSize() const {
  if (!www) return 0;
  if (www->isError()) return 0;
  return static_cast<int32_t>(std::lround(need_download_size * www->downloadProgress()));
}

// True finishes the request without a transfer; false lets CheckDone go on to the network, also
// after a failed read. Soft downloads are just handed to GCHelp.
bool GCHttpRequest::CheckResources(bool& bRequestError) {
  try {
    if (!IsInResource()) return false;
    if (need_soft_download) {
      GCHelp::Instance().AddSoftDownload(download_file_path.value_or(""), *resources_name);
      return true;
    }
    std::optional<std::vector<uint8_t>> data =
        engine::StreamingAssets::Read(*resources_name + ".bytes");
    if (!data) {
      GCIO::Instance().WriteLine("GE_EXC, can not find resources(" + *resources_name + ")");
      resources_name.reset();
      return false;
    }
    if (download_file_path) SweepStaleDownloadParts(*download_file_path);
    ++download_from_resources_cnt;
    // These steps belong to network answers; left on, WriteBytesToFile would cut and check
    // packaged data as if it had a trailer.
    need_gzip_decompress = false;
    need_remove_metadata = false;
    need_check_md5 = false;
    bytes = std::make_shared<std::vector<uint8_t>>(std::move(*data));
    if (!WriteBytesToFile(false)) bRequestError = true;
    return true;
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
    bRequestError = true;
    // Forgotten so that a failing package read is not retried (and counted) every frame.
    resources_name.reset();
    return false;
  }
}

// Returns true once the request may leave the map. The states are tested in order without else, so
// one call can pass through several, for instance from a received answer to the handler.
bool GCHttpRequest::CheckDone(bool& bRequestError) {
  bRequestError = false;
  if (resources_name && CheckResources(bRequestError)) return true;

  if (wait_state == WAIT_INIT) {
    if (request_cnt >= current_cnt) return false;
    ++request_cnt;
    holds_slot_ = true;
    wait_state = WAIT_NETWORK_REACHABLE;
  }
  if (wait_state == WAIT_NETWORK_REACHABLE) {
    // The slot stays taken while the network check runs, so waiting requests still count against
    // the limit.
    if (http_group.IsBlockNetwork()) return false;
    if (download_file_path) SweepStaleDownloadParts(*download_file_path);
    www = engine::WebRequest::Get(url);
    www->Send();
    wait_state = WAIT_HTTP_RESPONSE;
    return false;
  }
  if (wait_state == WAIT_HTTP_RESPONSE) {
    if (!www->isDone()) return false;
    CheckWWW();
    // CheckWWW may just have started the check. The request then keeps its slot and its try count
    // and sends again once the ping succeeds.
    if (!bytes && http_group.IsBlockNetwork()) {
      wait_state = WAIT_NETWORK_REACHABLE;
      return false;
    }
    --request_cnt;
    holds_slot_ = false;
    if (bytes) {
      wait_state = WAIT_PROCESSING_DATA;
    } else if (try_cnt > 0) {
      // With try_cnt at 2 there are up to three attempts; each retry queues for a slot again.
      --try_cnt;
      wait_state = WAIT_INIT;
      return false;
    } else {
      bRequestError = true;
      wait_state = WAIT_CALLBACK;
    }
  }
  if (wait_state == WAIT_PROCESSING_DATA) {
    wait_state = WAIT_CALLBACK;
    if (download_file_path) {
      if (need_async_download) {
        wait_state = WAIT_ASYNC_WRITE_FILE;
        // Needs a shared_ptr owner, which CreateRequest provides. The state is set first, since
        // CheckDone must wait until SyncDoSomething moves it on.
        GCASync::Instance().AddTask(shared_from_this());
        return false;
      }
      if (!WriteBytesToFile(false)) bRequestError = true;
    }
  }
  if (wait_state == WAIT_ASYNC_WRITE_FILE) return false;
  if (wait_state != WAIT_CALLBACK) {
    bRequestError = true;
    GCIO::Instance().WriteLine("未知的请求状态(" + std::to_string(wait_state) + ")");
    return true;
  }

  if (after_response) {
    ByteArray arg;
    try {
      if (!bytes) {
      } else if (download_file_path) {
        // The handler of a file download gets the answer as received, not the inflated file
        // content; null tells it of a failed answer or an async error.
        if (need_async_download && GetAsyncError())
          bRequestError = true;
        else
          arg = bytes;
      } else if (need_gzip_decompress) {
        arg = std::make_shared<std::vector<uint8_t>>(Gunzip(bytes->data(), bytes->size()));
      } else {
        arg = bytes;
      }
    } catch (const std::exception& e) {
      // A plain answer that is not valid gzip reaches the handler as a failure.
      GCIO::Instance().WriteLine(FullErrorText(e));
      bRequestError = true;
      arg = nullptr;
    }
    try {
      // Run through a copy, so the delegate outlives a handler that clears after_response while it
      // runs.
      ByteArrayParamDelegate handler = after_response;
      handler(arg);
      TryDisposeScriptHandles(handler);
      after_response = ByteArrayParamDelegate();
    } catch (const std::exception& e) {
      GCIO::Instance().WriteLine(FullErrorText(e));
    }
  }
  return true;
}

void GCHttpRequest::CheckWWW() {
  try {
    bytes.reset();
    if (!www->isError()) {
      int64_t length = static_cast<int64_t>(www->data().size());
      if (need_download_size > 0 && length != need_download_size) {
        GCIO::Instance().WriteLine("GE_EXC_NET download file(" + url + ")download size(" +
                                   std::to_string(length) + ") != need size(" +
                                   std::to_string(need_download_size) + ")");
        UploadErrorFile(std::make_shared<std::vector<uint8_t>>(www->data()));
        try_cnt = 0;
        return;
      }
      bytes = std::make_shared<std::vector<uint8_t>>(www->TakeData());
      download_from_http_size = AddWrapped(download_from_http_size, length);
      http_group.WWWCompleteDownloadSize = AddWrapped(http_group.WWWCompleteDownloadSize, length);
      return;
    }
    const std::string& error = www->error();
    // The failure counts as an answer: the handler gets the body, or the error text when there is
    // none, and there is no retry. LastRequestError lets it tell this from a success.
    if (error_as_response) {
      if (!www->data().empty())
        bytes = std::make_shared<std::vector<uint8_t>>(www->data());
      else
        bytes = std::make_shared<std::vector<uint8_t>>(error.begin(), error.end());
      http_group.LastRequestError = error;
      return;
    }
    if (!has_check_network) {
      has_check_network = true;
      http_group.StartCheckNetwork();
    }
    if (try_cnt <= 0) {
      std::string prefix = "GE_EXC, ";
      if (download_file_path) {
        // The first failed file download is logged as GE_EXC, later ones as YELLOW; failures count
        // even when the line is not written.
        if (download_net_error_cnt > 0) prefix = "YELLOW ";
        ++download_net_error_cnt;
      }
      if (WarnOnWWWFail) GCIO::Instance().WriteLine(prefix + url + "|" + error);
    }
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
  }
}

void GCHttpRequest::UploadErrorFile(const ByteArray& answer) {
  const std::optional<std::string>& folder = http_group.UploadFolder;
  if (!folder || folder->empty()) return;
  size_t slash = url.rfind('/');
  if (slash == std::string::npos) return;
  std::string name = url.substr(slash + 1);
  // "a.zip?_v=(7)" becomes "a.zip_v=(7)". The name is appended to the folder as it stands, so the
  // folder must bring its own separator.
  std::erase(name, '?');
  if (http_group.uploadex_function) http_group.uploadex_function(*folder + name, answer);
}

bool GCHttpRequest::WriteBytesToFile(bool on_worker) {
  DownloadWrite w;
  w.answer = bytes.get();
  w.url = url;
  w.path = *download_file_path;
  w.remove_metadata = need_remove_metadata;
  w.check_md5 = need_check_md5;
  w.gunzip = need_gzip_decompress;
  DownloadWriteResult r = WriteDownloadFile(w);
  if (r.upload_answer) {
    // A worker leaves the upload as a note for SyncDoSomething.
    if (on_worker)
      upload_from_worker_ = true;
    else
      UploadErrorFile(bytes);
  }
  return r.ok;
}

bool GCHttpRequest::AsyncDoSomething() {
  return WriteBytesToFile(true);
}

void GCHttpRequest::SyncDoSomething() {
  // The upload starts a web request, which belongs on the main thread.
  if (upload_from_worker_) {
    upload_from_worker_ = false;
    UploadErrorFile(bytes);
  }
  if (wait_state == WAIT_ASYNC_WRITE_FILE) wait_state = WAIT_CALLBACK;
}

}  // namespace host
