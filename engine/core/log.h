// The engine's own diagnostics (a hook that threw, a file it could not read). They go to a
// sink the embedding program chooses; standard error by default.
#pragma once

#include <functional>
#include <string>

namespace engine {

void SetLogSink(std::function<void(const std::string&)> sink);
void LogError(const std::string& line);

}  // namespace engine
