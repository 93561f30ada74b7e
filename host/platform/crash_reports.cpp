/*
 * Deals with the report a former run left, then installs the crash handler for this run. The order
 * matters because both use the same path: the old report is read, logged, perhaps uploaded and
 * moved aside before the handler is given that path.
 */
#include "host/platform/crash_reports.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/core/application.h"
#include "engine/java/crash_reporter.h"
#include "engine/java/java_activity.h"
#include "host/frame/error.h"
#include "host/frame/gc_init.h"
#include "host/frame/gc_io.h"

namespace host {

namespace {
std::string Persistent() {
  return engine::Application::Instance().persistentDataPath();
}

// The report with its stack frames demangled, one log line per report line.
std::string Readable(const std::string& report) {
  std::istringstream in(report);
  std::string line, out;
  while (std::getline(in, line)) out += DemangleFrameLine(line) + "\n";
  return out;
}
}  // namespace

std::string CrashReports::ReportPath() {
  return Persistent() + "/crash_report.txt";
}

void CrashReports::Start() {
  const std::string path = ReportPath();
  if (std::optional<std::string> report = engine::CrashReporter::ReadReport(path)) {
    const std::string text = Readable(*report);
    GCIO::Instance().WriteLine("crash report of the last run in " + path + ":\n" + text);
    std::optional<std::string> folder =
        engine::JavaActivity::Instance().Setting("crash_upload_folder");
    GCInit* init = GCInit::Live();
    // Without a folder setting, or without a live GCInit, the report is still logged and moved
    // aside but not uploaded.
    if (folder && !folder->empty() && init) {
      auto bytes = std::make_shared<std::vector<uint8_t>>(text.begin(), text.end());
      // The file's modification time tells reports apart by name and must be read before the
      // rename. The folder text needs its own closing slash: "x/" and 123 give
      // "x/crash_report_123.txt".
      const auto stamp = std::filesystem::last_write_time(path).time_since_epoch().count();
      init->HttpUploadEx(*folder + "crash_report_" + std::to_string(stamp) + ".txt", bytes);
    }
    // Reported once: the next start finds no report unless this run crashes too.
    std::error_code ec;
    // With ec passed, a failed rename does not throw and start-up goes on; the report then stays
    // and is handled again next time.
    std::filesystem::rename(path, Persistent() + "/crash_report_old.txt", ec);
  }
  engine::CrashReporter::Install(path, Persistent() + "/gc_output.txt");
}

}  // namespace host
