// How often a piece of text occurs in a longer text (log lines, output), not overlapping.
#pragma once

#include <string>

namespace gctest {

inline size_t CountIn(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
    ++n;
  return n;
}

}  // namespace gctest
