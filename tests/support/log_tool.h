// A stand-in for the developer's log tool on 127.0.0.1: takes the host's IO tool link, reads
// its frames (int32 length including the head, then UTF-8 text) and sends command frames.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace gctest {

class LogTool {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  LogTool() = default;
  ~LogTool();
  LogTool(const LogTool&) = delete;
  LogTool& operator=(const LogTool&) = delete;

  // Listens on the port; false (errno kept) when the port cannot be had.
  bool Listen(int port);
  // Takes the link if the host has connected; never waits.
  bool TryAccept();
  // Waits for the host to connect until the deadline.
  bool Accept(Deadline deadline);
  // Every frame received so far, after reading what has arrived.
  const std::vector<std::string>& Frames();
  // Waits until a received frame satisfies want; false at the deadline or when the link
  // drops.
  bool WaitFor(const std::function<bool(const std::string&)>& want, Deadline deadline);
  // One command frame: 16-bit length including the head, 16-bit type 0, then the text.
  void SendCommand(const std::string& text);

 private:
  // Reads once, waiting at most wait_ms; false when the link dropped.
  bool Read(int wait_ms);

  int fd_ = -1;
  int conn_ = -1;
  std::string in_;
  std::vector<std::string> frames_;
};

}  // namespace gctest
