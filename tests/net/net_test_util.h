// Helpers of the loopback tests: command messages for the game server simulator, a pump
// that runs frames on real time until a condition holds, and the content check.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <thread>
#include <vector>

namespace gctest {

// A TCP socket listening on 127.0.0.1 at a free port; the port is written to *port.
inline int ListenLoopback(int backlog, int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, backlog);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

enum SimCommand : uint16_t {
  kEcho = 1,
  kBurst,
  kSegmented,
  kCloseAfter,
  kBadLength,
  kStats,
  kClose
};

inline std::vector<uint8_t> Framed(uint16_t type, std::initializer_list<uint16_t> args) {
  std::vector<uint8_t> m(4 + 2 * args.size());
  m[0] = static_cast<uint8_t>(m.size());
  m[1] = static_cast<uint8_t>(m.size() >> 8);
  m[2] = static_cast<uint8_t>(type);
  m[3] = static_cast<uint8_t>(type >> 8);
  size_t at = 4;
  for (uint16_t a : args) {
    m[at++] = static_cast<uint8_t>(a);
    m[at++] = static_cast<uint8_t>(a >> 8);
  }
  return m;
}

// A message as the simulator makes it: message k of a reply, size bytes, head included.
inline std::vector<uint8_t> SimMessage(uint16_t type, uint16_t size, int k = 0) {
  std::vector<uint8_t> m(size);
  m[0] = static_cast<uint8_t>(size);
  m[1] = static_cast<uint8_t>(size >> 8);
  m[2] = static_cast<uint8_t>(type);
  m[3] = static_cast<uint8_t>(type >> 8);
  for (size_t i = 4; i < size; ++i) m[i] = static_cast<uint8_t>((k + i - 4) % 251);
  return m;
}

// Calls step every millisecond of real time until done() or the time-out.
template <class Step, class Done>
bool PumpUntil(Step step, Done done, int timeout_ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    step();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace gctest
