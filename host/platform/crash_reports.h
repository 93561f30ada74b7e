// Crash reports of the native crash handler: installed at start-up; a report the previous
// run left is logged once and uploaded by HTTP PUT when an upload folder is set.
#pragma once

#include <string>

namespace host {

class CrashReports {
 public:
  // "crash_report.txt" in the persistent data folder.
  static std::string ReportPath();
  // Handles the previous run's report, then installs the handler for this run.
  static void Start();
};

}  // namespace host
