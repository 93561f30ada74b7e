// The host's diagnostic output: the rotating file log, the IO tool link and the warning
// watcher, plus the path operations and the folder-tree unpacker of the persistent store.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "host/frame/io_tool_link.h"

namespace host {

// Every byte that keep refuses becomes %XX, upper-case hex of the byte (UTF-8 text thus
// escapes each byte of a character).
std::string PercentEncode(std::string_view s, bool (*keep)(unsigned char));

class GCIO {
 public:
  static GCIO& Instance();

  // Log. Every write goes to the file (flushed before it returns), the IO tool and the
  // warning watcher. Safe from any thread; one lock serializes file, IO tool queue and
  // watcher state, so lines from different threads never interleave.
  // StartFileLog rotates a file past kRotateBytes; during the run the file is rotated again
  // whenever it passes kRunRotateBytes. A file that cannot be opened is said on standard
  // error, and the log still reaches the echo, the IO tool and the watcher.
  static constexpr uint64_t kRotateBytes = 102400;
  static constexpr uint64_t kRunRotateBytes = 10 * kRotateBytes;
  void StartFileLog();
  void Stop();
  void WriteLine(std::optional<std::string_view> s);
  void WriteLine(const char* s) {
    WriteLine(s ? std::optional<std::string_view>(s) : std::nullopt);
  }
  void WriteLine(const std::string& s) { WriteLine(std::optional<std::string_view>(s)); }
  void write(std::optional<std::string_view> s);
  void write(const char* s) { write(s ? std::optional<std::string_view>(s) : std::nullopt); }
  void write(const std::string& s) { write(std::optional<std::string_view>(s)); }
  // File only, no IO tool, no watcher.
  void WriteFileLine(std::string_view s);
  // A file line written only when at least t ms passed since the last throttled line, or in
  // the same frame as that line. Main thread (reads the clock).
  void WriteTimeFileLine(std::string_view s, int32_t t);
  bool IsFileOpen() const;
  // Also hands every text meant for the file to echo (gchost --log-stdout), even when the
  // file could not be opened; called under the log lock, so echo must not log.
  void SetEcho(std::function<void(std::string_view)> echo);
  // Sends the warning reports that writers on other threads left for the main thread (the
  // HTTP group is main-thread only). Main-thread writes and UpdateIOCommand call it too.
  void FlushWarnReports();

  // Warning reports: identity and endpoint; closes any open block and drops its text. An
  // empty or null report_host turns reporting off.
  void SetWarnReport(int32_t role_id, int32_t season_id, std::optional<std::string> report_host,
                     std::optional<std::string> report_url);

  // IO tool link; main thread. A null host keeps the previous one but forces a reconnect.
  void SetHost(std::optional<std::string> host);
  void StartNetLog();
  void UpdateIOCommand();
  void AfterConnectIOTool();
  void ApplicationFocus(int32_t i);
  void Ping();

  // Digest of a warning text: characters inside parentheses do not count, so warnings that
  // differ only in addresses or counters there are the same warning.
  static int64_t WarnDigest(std::string_view text);
  // Escapes a complete URI: everything outside the unreserved and reserved sets becomes
  // %XX of its UTF-8 bytes.
  static std::string EscapeUriString(std::string_view s);

  // Persistent store paths and the folder-tree unpacker (gc_io_paths.cpp).
  // Storage errors are raised as std::runtime_error.
  std::string GetExistFolderFilePath(const std::string& relative_file_path);
  std::string GetPresistenceFolderPath(const std::string& folder);
  // False when the folder is missing or cannot be written; otherwise leaves "test.txt"
  // (one zero byte) in it. Development builds log why a write failed.
  bool TestFolderCanWrite(const std::string& folder_path);
  // Desktop developer builds: the current directory cut before the separator that precedes
  // its first "Develop".
  std::string GetRootFolderPathOnWindows();
  // Unpacks a folder-tree archive under root_folder_path. Names that would reach outside
  // the root are refused; an archive cut off inside a record is an error. What was
  // unpacked before an error stays, except a file whose content was cut off.
  void Uncompress(std::istream& stream, const std::string& root_folder_path);
  // Tells whether this is a development build (GCHiddenRule.IsDevelop, installed by the
  // developer rules); without a hook it is not.
  static void SetIsDevelopHook(bool (*is_develop)());

  // State, guarded by the log's lock. Tests read it with no writer running.
  std::optional<std::string> host;
  std::unique_ptr<IOToolLink> socket;
  int32_t sethost_version = 0;
  int32_t connect_version = 0;
  int32_t ping_time = 0;
  int32_t write_time = -99999;
  int32_t write_update = 0;
  int32_t connect_time = 0;
  int32_t warn_role_id = 0;
  int32_t warn_season_id = 0;
  std::optional<std::string> warn_report_host;
  std::optional<std::string> warn_report_url;
  std::string warn_end_flag = "Error";
  int32_t warn_surplus_line_cnt = 0;
  std::vector<std::string> warn_string_list;
  std::unordered_set<int64_t> warn_md_set;
  // Setting: most pieces warn_string_list keeps. Without a report host the list is only
  // emptied by SetWarnReport, so a run full of warnings would grow it without end; the
  // oldest pieces stay, later ones are counted in warn_dropped_cnt, and the count is said
  // in the report's text or in a file line when the list is emptied.
  size_t warn_string_list_max = 256;
  int64_t warn_dropped_cnt = 0;

 private:
  GCIO() : main_thread_(std::this_thread::get_id()) {}

  // A report ready to go out; sent after the lock is released so that the HTTP layer may
  // log (and even raise another warning) without deadlocking or re-entering the watcher.
  struct PendingReport {
    std::string host;
    std::string url;
    int32_t role_id = 0;
    int32_t season_id = 0;
    std::string text;
  };

  void Emit(std::string_view text);
  void OpenFileLocked();
  void RotateDuringRunLocked();
  void WriteFileLocked(std::string_view s);
  void WriteFileLineLocked(std::string_view s);
  void WriteNetLocked(std::string_view s);
  std::optional<PendingReport> CheckWarnLocked(std::string_view text);
  void KeepWarnPieceLocked(std::string_view text);
  void SayWarnDroppedLocked(const char* when);
  std::optional<PendingReport> SendWarnLocked();
  static void SendReport(const PendingReport& report);
  bool OnMainThread() const { return std::this_thread::get_id() == main_thread_; }

  mutable std::recursive_mutex mu_;
  std::FILE* file_ = nullptr;
  std::string file_path_;
  bool log_started_ = false;  // from StartFileLog to Stop, whether or not the file opened
  uint64_t file_bytes_ = 0;
  uint64_t next_rotate_at_ = kRunRotateBytes;
  std::function<void(std::string_view)> echo_;
  std::thread::id main_thread_;  // the thread that opened the log
  std::vector<PendingReport> pending_reports_;
};

}  // namespace host
