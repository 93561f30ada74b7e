// The shortest text that reads back as the same float ("12", "0.5", "-1"): how log lines
// of this folder show seconds and curve values.
#pragma once

#include <charconv>
#include <string>

namespace host {

inline std::string ShortFloatText(float f) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

}  // namespace host
