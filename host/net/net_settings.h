// Tunable limits of the HTTP layer: how far a gzip answer may inflate, and how long quitting
// waits for the requests that only report to a server.
#pragma once

#include <cstdint>

namespace host {

struct NetSettings {
  static NetSettings& Instance() {
    static NetSettings* p = new NetSettings;
    return *p;
  }
  // A gzip answer that inflates beyond this fails as corrupt instead of exhausting memory.
  uint64_t max_inflate_bytes = 256ull << 20;
  // Real time that quitting gives pending reports and join steps to reach their server.
  int64_t quit_wait_ms = 2000;
};

}  // namespace host
