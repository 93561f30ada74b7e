// The facade scripts and host classes write normal and warning log lines through; a
// warning line carries the marker the warning reporter watches for.
#pragma once

#include <optional>
#include <string_view>

namespace host {

class GCLog {
 public:
  static GCLog& Instance();
  void Log(std::optional<std::string_view> info);
  // "GE_EXC " + info; a null info adds nothing after the marker.
  void LogError(std::optional<std::string_view> info);

 private:
  GCLog() = default;
};

}  // namespace host
