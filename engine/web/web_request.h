// The engine's web requests on libcurl's multi interface: GET with progress and PUT with a
// body, advanced without blocking from the main thread, HTTPS with certificate checks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class WebRequest {
 public:
  static std::unique_ptr<WebRequest> Get(const std::string& url);
  static std::unique_ptr<WebRequest> Put(const std::string& url, std::vector<uint8_t> body);
  // Dropping a request abandons its transfer.
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Starts the transfer; it then advances whenever any request is polled.
  void Send();
  // Advances all transfers without blocking; true once this one has finished.
  bool isDone();
  // The error text of a failed transfer (a transport error, or "HTTP/1.1 404 Not Found" for
  // an error status); empty on success.
  const std::string& error() const { return error_; }
  bool isError() const { return !error_.empty(); }
  long responseCode() const { return response_code_; }
  // 0..1 of the announced length; 1 once finished successfully.
  float downloadProgress() const;
  // The answer body (also kept for error statuses).
  const std::vector<uint8_t>& data() const { return data_; }
  std::vector<uint8_t> TakeData() { return std::move(data_); }
  const std::string& url() const { return url_; }

 private:
  friend class WebTransfers;
  friend struct PutSource;
  size_t ReadBody(char* out, size_t max);
  WebRequest(std::string url, bool put, std::vector<uint8_t> body);
  void Finish(int curl_code);

  std::string url_;
  bool put_;
  std::vector<uint8_t> body_;
  size_t body_sent_ = 0;
  void* easy_ = nullptr;
  void* headers_ = nullptr;
  bool sent_ = false;
  bool done_ = false;
  std::string error_;
  std::string status_line_;
  char error_buffer_[256] = {};
  long response_code_ = 0;
  std::vector<uint8_t> data_;
};

// Settings of every transfer.
struct WebSettings {
  static WebSettings& Instance() {
    static WebSettings* p = new WebSettings;
    return *p;
  }
  long connect_timeout_ms = 15000;
  // A transfer slower than 1 byte per second for this long fails instead of hanging.
  long stall_timeout_s = 60;
  // The CA bundle (PEM) that verifies servers, in this order: the file ca_file (gchost
  // --ca-file); the application package's built-in resource "cacert.pem"; the system's
  // store. A bundle given is the only one trusted.
  std::string ca_file;
  static constexpr const char* kPackageCaResource = "cacert.pem";
};

// The multi handle that advances every running transfer; main thread only.
class WebTransfers {
 public:
  static WebTransfers& Instance();
  void Step();
  // Blocks until a running transfer has something to do, or for at most max_ms; for loops
  // that wait on transfers outside the frame loop.
  void Wait(int max_ms);
  int RunningCount() const { return static_cast<int>(running_.size()); }

 private:
  friend class WebRequest;
  WebTransfers();
  void Add(WebRequest* r);
  void Remove(WebRequest* r);
  void* multi_ = nullptr;
  std::vector<WebRequest*> running_;
};

}  // namespace engine
