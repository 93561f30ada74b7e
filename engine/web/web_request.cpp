/*
 * Runs HTTP transfers on one shared curl multi handle, driven by polling instead of threads. Send
 * configures an easy handle and registers it; each isDone call on an unfinished request then steps
 * all running transfers, during which curl calls back to append body bytes, note the status line
 * and read the upload. Step takes finished transfers off the list and lets Finish set the result.
 * Curl keeps raw pointers into the request, so a request must stay at its address until its
 * destructor has detached it.
 */
#include "engine/web/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "engine/core/application.h"
#include "engine/core/resources.h"

namespace engine {

namespace {

// Runs once per received chunk. Returning anything but the full byte count would make curl abort
// the transfer.
size_t OnBody(char* data, size_t size, size_t n, void* user) {
  auto* out = static_cast<std::vector<uint8_t>*>(user);
  out->insert(out->end(), data, data + size * n);
  return size * n;
}

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* status = static_cast<std::string*>(user);
  std::string line(data, size * n);
  // Each new status line (after a redirect or a 100 Continue) replaces the previous one.
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    *status = line;
  }
  return size * n;
}

// The package's CA bundle, read once per application package; empty when it has none.
const std::string& PackageCaBundle() {
  struct Cache {
    bool loaded = false;
    std::string app, pem;
  };
  static auto* cache = new Cache;
  const std::string& app = Application::Instance().appPath();
  // A missing bundle is cached as well, as empty text, and looked up again only when the
  // application path changes.
  if (!cache->loaded || cache->app != app) {
    *cache = Cache{true, app, ""};
    if (auto res = Resources::Load(WebSettings::kPackageCaResource)) {
      cache->pem = res->text();
      Resources::Release(std::move(res));
    }
  }
  return cache->pem;
}

void SetTrustedCas(CURL* e, const WebSettings& s) {
  if (!s.ca_file.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, s.ca_file.c_str());
  } else if (const std::string& pem = PackageCaBundle(); !pem.empty()) {
    // Curl takes its own copy, because the cached text can be replaced while the transfer still
    // runs.
    curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
  } else {
    return;  // curl's defaults: the system's store
  }
  // Otherwise the system's certificate folder would be trusted besides the bundle.
  curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
}

}  // namespace

// Gives curl a plain function that can reach the private ReadBody. It stays outside the unnamed
// namespace so that the friend declaration in the header matches it.
struct PutSource {
  static size_t Read(char* out, size_t size, size_t n, void* user) {
    auto* r = static_cast<WebRequest*>(user);
    return r->ReadBody(out, size * n);
  }
};

WebRequest::WebRequest(std::string url, bool put, std::vector<uint8_t> body)
    : url_(std::move(url)), put_(put), body_(std::move(body)) {}

std::unique_ptr<WebRequest> WebRequest::Get(const std::string& url) {
  return std::unique_ptr<WebRequest>(new WebRequest(url, false, {}));
}

std::unique_ptr<WebRequest> WebRequest::Put(const std::string& url, std::vector<uint8_t> body) {
  return std::unique_ptr<WebRequest>(new WebRequest(url, true, std::move(body)));
}

WebRequest::~WebRequest() {
  if (easy_) {
    // The order matters: curl wants a handle detached from the multi handle before its cleanup,
    // and the header list must outlive the handle that uses it.
    WebTransfers::Instance().Remove(this);
    curl_easy_cleanup(static_cast<CURL*>(easy_));
  }
  if (headers_) curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

size_t WebRequest::ReadBody(char* out, size_t max) {
  // A body of 100000 bytes read with a max of 65536 goes out as 65536, then 34464, then 0, which
  // tells curl the upload is over.
  size_t n = std::min(max, body_.size() - body_sent_);
  if (n) std::memcpy(out, body_.data() + body_sent_, n);
  body_sent_ += n;
  return n;
}

void WebRequest::Send() {
  if (sent_) return;
  sent_ = true;
  CURL* e = curl_easy_init();
  if (!e) {
    // Finished without a handle: isDone answers true at once and the destructor has nothing to
    // detach.
    done_ = true;
    error_ = "Cannot create the transfer";
    return;
  }
  easy_ = e;
  const WebSettings& s = WebSettings::Instance();
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  // Lets Step find the request again from the bare handle in curl's message.
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer_);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &data_);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &status_line_);
  // Only web protocols, also after redirects: a server cannot send us to file:// or others.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 8L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  SetTrustedCas(e, s);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, s.connect_timeout_ms);
  // Together with the next option this ends stalled transfers only; a large download that keeps
  // moving has no total time limit.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, s.stall_timeout_s);
  if (put_) {
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, PutSource::Read);
    curl_easy_setopt(e, CURLOPT_READDATA, this);
    // With the size known, curl announces a Content-Length; an empty body is sent as length 0.
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    // No "Expect: 100-continue" round trip before the body.
    headers_ = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_));
  }
  WebTransfers::Instance().Add(this);
}

bool WebRequest::isDone() {
  // A request that was never sent steps nothing and stays false.
  if (!done_ && sent_) WebTransfers::Instance().Step();
  return done_;
}

float WebRequest::downloadProgress() const {
  if (done_) return error_.empty() ? 1.f : 0.f;
  if (!easy_) return 0.f;
  curl_off_t got = 0, total = -1;
  curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_SIZE_DOWNLOAD_T, &got);
  curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  // The length is -1 when the server announced none, so progress stays 0 until the end. With 300
  // of 1200 bytes it is 0.25.
  if (total <= 0) return 0.f;
  return std::min(1.f, static_cast<float>(got) / static_cast<float>(total));
}

void WebRequest::Finish(int curl_code) {
  done_ = true;
  curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &response_code_);
  // A transport failure takes precedence over the status, with curl's detailed text preferred to
  // the generic one. Otherwise a status from 400 up is an error, and "HTTP 404" stands in when no
  // status line was noted.
  if (curl_code != CURLE_OK) {
    error_ =
        error_buffer_[0] ? error_buffer_ : curl_easy_strerror(static_cast<CURLcode>(curl_code));
  } else if (response_code_ >= 400) {
    error_ = status_line_.empty() ? "HTTP " + std::to_string(response_code_) : status_line_;
  }
}

WebTransfers& WebTransfers::Instance() {
  // Never destroyed, so requests that die during program exit can still call Remove.
  static WebTransfers* p = new WebTransfers;
  return *p;
}

WebTransfers::WebTransfers() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
}

void WebTransfers::Add(WebRequest* r) {
  running_.push_back(r);
  curl_multi_add_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(r->easy_));
}

void WebTransfers::Remove(WebRequest* r) {
  auto it = std::find(running_.begin(), running_.end(), r);
  // Normal for a finished request: Step has already removed it when its destructor calls again.
  if (it == running_.end()) return;
  running_.erase(it);
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(r->easy_));
}

void WebTransfers::Step() {
  if (running_.empty()) return;
  int still = 0;
  curl_multi_perform(static_cast<CURLM*>(multi_), &still);
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    WebRequest* r = nullptr;
    curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &r);
    // Copied before Remove, because detaching the handle invalidates the message m points to.
    CURLcode code = m->data.result;
    if (!r) continue;
    Remove(r);
    r->Finish(code);
  }
}

void WebTransfers::Wait(int max_ms) {
  // Waiting moves no data itself; the caller's loop must still poll isDone or call Step
  // afterwards.
  if (max_ms <= 0) return;
  // With no transfers the poll still sleeps its time-out, as the caller expects.
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, max_ms, nullptr);
}

}  // namespace engine
