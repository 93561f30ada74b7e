// The crash reporter's desktop stand-in: a fatal signal writes a report (the signal, the
// symbolized stack and the last lines of the log) into a file before the process ends.
#pragma once

#include <optional>
#include <string>

namespace engine {

class CrashReporter {
 public:
  // Catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT from now on; the report goes to
  // report_path and takes the tail of log_path. Installing again moves both paths.
  static void Install(const std::string& report_path, const std::string& log_path);
  // The native test crash: a write through a null pointer in a function of its own name.
  [[noreturn]] static void CrashNatively();
  // The report a previous run left, or none.
  static std::optional<std::string> ReadReport(const std::string& report_path);
};

}  // namespace engine
