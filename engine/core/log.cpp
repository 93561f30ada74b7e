/*
 * Passes each diagnostic line to the installed sink, or to standard error when there is none.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace engine {

namespace {
std::mutex g_mu;
std::function<void(const std::string&)>& Sink() {
  static auto* s = new std::function<void(const std::string&)>;
  return *s;
}
}  // namespace

void SetLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lk(g_mu);
  Sink() = std::move(sink);
}

void LogError(const std::string& line) {
  std::function<void(const std::string&)> s;
  {
    std::lock_guard lk(g_mu);
    // Copied under the lock but called outside it, so a sink may itself log or replace the sink.
    s = Sink();
  }
  if (s)
    s(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace engine
