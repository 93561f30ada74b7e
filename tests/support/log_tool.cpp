/*
 * Plays the server end of the host's log link over a single loopback connection, with no thread of
 * its own: bytes are read only while a caller is inside Frames or WaitFor. Listen has to succeed
 * first, then Accept or TryAccept fills conn_, which reading and sending rely on. Read collects
 * bytes in in_ and moves whole frames to frames_, where they stay.
 */
#include "tests/support/log_tool.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace gctest {

LogTool::~LogTool() {
  if (conn_ >= 0) close(conn_);
  if (fd_ >= 0) close(fd_);
}

bool LogTool::Listen(int port) {
  if (fd_ >= 0) close(fd_);
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0) return true;
  // close may overwrite errno, so the error from bind or listen is saved across it.
  int e = errno;
  close(fd_);
  fd_ = -1;
  errno = e;
  return false;
}

bool LogTool::TryAccept() {
  if (conn_ >= 0) return true;
  pollfd p{fd_, POLLIN, 0};
  // accept would block with no connection pending, so it runs only after a poll with zero timeout
  // reports one.
  if (poll(&p, 1, 0) > 0) conn_ = accept(fd_, nullptr, nullptr);
  return conn_ >= 0;
}

bool LogTool::Accept(Deadline deadline) {
  while (!TryAccept() && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, 50);
  }
  return conn_ >= 0;
}

bool LogTool::Read(int wait_ms) {
  pollfd p{conn_, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return true;
  char buf[65536];
  ssize_t n = read(conn_, buf, sizeof buf);
  if (n <= 0) return false;
  in_.append(buf, static_cast<size_t>(n));
  // One read can bring several frames or part of one. A length of 10 means 4 head bytes and 6 of
  // text; an incomplete frame waits in in_ for the next read.
  for (;;) {
    uint32_t len = 0;
    if (in_.size() < 4) break;
    std::memcpy(&len, in_.data(), 4);
    if (len < 4 || in_.size() < len) break;
    frames_.push_back(in_.substr(4, len - 4));
    in_.erase(0, len);
  }
  return true;
}

const std::vector<std::string>& LogTool::Frames() {
  while (conn_ >= 0) {
    size_t before = in_.size() + frames_.size();
    if (!Read(0) || in_.size() + frames_.size() == before) break;
  }
  return frames_;
}

bool LogTool::WaitFor(const std::function<bool(const std::string&)>& want, Deadline deadline) {
  // Starting at 0 lets a frame that arrived before this call satisfy want.
  for (size_t seen = 0;;) {
    for (; seen < frames_.size(); ++seen)
      if (want(frames_[seen])) return true;
    if (std::chrono::steady_clock::now() >= deadline || !Read(50)) return false;
  }
}

void LogTool::SendCommand(const std::string& text) {
  std::string f(4, '\0');
  // Text can be at most 65531 bytes for the sum to fit 16 bits. The two bytes left at zero are the
  // type.
  uint16_t len = static_cast<uint16_t>(text.size() + 4);
  std::memcpy(f.data(), &len, 2);
  f += text;
  ASSERT_EQ(write(conn_, f.data(), f.size()), static_cast<ssize_t>(f.size()));
}

}  // namespace gctest
