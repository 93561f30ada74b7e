// Tunable limits of the HTTP layer: how far a gzip answer may inflate.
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
};

}  // namespace host
