#include "host/frame/gc_io.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/application.h"
#include "host/frame/gc_time.h"

namespace host {

namespace fs = std::filesystem;

GCIO& GCIO::Instance() {
  static GCIO* io = new GCIO;
  return *io;
}

namespace {
// Moves the log file to the previous generation's name, replacing that one.
void MoveToOldGeneration(const std::string& path) {
  std::string old = path.substr(0, path.size() - 4) + "_old.txt";
  if (fs::exists(old)) fs::remove(old);
  fs::rename(path, old);
}
}  // namespace

void GCIO::StartFileLog() {
  std::lock_guard lk(mu_);
  main_thread_ = std::this_thread::get_id();
  file_path_ = engine::Application::Instance().persistentDataPath() + "/gc_output.txt";
  std::string rotate_error;
  try {
    if (fs::exists(file_path_) && fs::file_size(file_path_) > kRotateBytes)
      MoveToOldGeneration(file_path_);
  } catch (const std::exception& e) {
    rotate_error = e.what();
  }
  if (file_) std::fclose(file_);
  log_started_ = true;
  OpenFileLocked();
  WriteFileLineLocked("void* :" + std::to_string(sizeof(void*)));
  if (!rotate_error.empty()) WriteFileLineLocked(rotate_error);
}

// The log is the only place a failing host tells why, so a log that cannot be kept is said
// where a person running the client sees it.
void GCIO::OpenFileLocked() {
  file_bytes_ = 0;
  file_ = std::fopen(file_path_.c_str(), "ab");
  if (!file_) {
    std::fprintf(stderr, "Failed to open the log '%s': %s\n", file_path_.c_str(),
                 std::strerror(errno));
  } else if (std::fseek(file_, 0, SEEK_END) == 0) {
    if (long at = std::ftell(file_); at > 0) file_bytes_ = static_cast<uint64_t>(at);
  }
  // A file that could not be rotated is tried again only after it grew by as much again.
  next_rotate_at_ = file_bytes_ < kRunRotateBytes ? kRunRotateBytes : file_bytes_ + kRunRotateBytes;
}

void GCIO::RotateDuringRunLocked() {
  std::fclose(file_);
  file_ = nullptr;
  std::string line = "log rotated during the run: its earlier lines are in gc_output_old.txt";
  try {
    MoveToOldGeneration(file_path_);
  } catch (const std::exception& e) {
    line = e.what();
  }
  OpenFileLocked();
  WriteFileLineLocked(line);
}

void GCIO::Stop() {
  std::lock_guard lk(mu_);
  SayWarnDroppedLocked("in this run and never reported");
  log_started_ = false;
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (socket) {
    socket->Disconnect();
    socket.reset();
    GCTime& time = GCTime::Instance();
    time.SetUpdateCallback(time.UpdateCallback() -
                           EmptyDelegate::Member<&GCIO::UpdateIOCommand>(this));
    time.SetApplicationFocusCallback(time.ApplicationFocusCallback() -
                                     IntParamDelegate::Member<&GCIO::ApplicationFocus>(this));
  }
}

bool GCIO::IsFileOpen() const {
  std::lock_guard lk(mu_);
  return file_ != nullptr;
}

// A full disk or a vanished folder must not take the host down: the log is best effort.
void GCIO::WriteFileLocked(std::string_view s) {
  if (!log_started_) return;
  if (echo_) echo_(s);
  if (!file_) return;
  std::fwrite(s.data(), 1, s.size(), file_);
  std::fflush(file_);
  file_bytes_ += s.size();
  // Lines stay whole across the two generations, unless a writer never ends one.
  if (file_bytes_ > next_rotate_at_ &&
      (s.ends_with('\n') || file_bytes_ > next_rotate_at_ + kRunRotateBytes))
    RotateDuringRunLocked();
}

void GCIO::SetEcho(std::function<void(std::string_view)> echo) {
  std::lock_guard lk(mu_);
  echo_ = std::move(echo);
}

void GCIO::WriteFileLineLocked(std::string_view s) {
  std::string line;
  line.reserve(s.size() + 1);
  line.append(s).push_back('\n');
  WriteFileLocked(line);
}

void GCIO::Emit(std::string_view text) {
  std::optional<PendingReport> report;
  {
    std::lock_guard lk(mu_);
    WriteFileLocked(text);
    WriteNetLocked(text);
    report = CheckWarnLocked(text);
    if (!OnMainThread()) {
      if (report) pending_reports_.push_back(std::move(*report));
      return;
    }
  }
  FlushWarnReports();
  if (report) SendReport(*report);
}

void GCIO::FlushWarnReports() {
  std::vector<PendingReport> reports;
  {
    std::lock_guard lk(mu_);
    if (pending_reports_.empty()) return;
    reports.swap(pending_reports_);
  }
  for (const PendingReport& report : reports) SendReport(report);
}

void GCIO::WriteLine(std::optional<std::string_view> s) {
  std::string_view text = s ? *s : std::string_view("null");
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text).push_back('\n');
  Emit(line);
}

void GCIO::write(std::optional<std::string_view> s) {
  Emit(s ? *s : std::string_view("null"));
}

void GCIO::WriteFileLine(std::string_view s) {
  std::lock_guard lk(mu_);
  WriteFileLineLocked(s);
}

void GCIO::WriteTimeFileLine(std::string_view s, int32_t t) {
  const GCTime& time = GCTime::Instance();
  const int32_t now = time.ClientUpMillisecond();
  const int32_t frame = time.UpdateCnt();
  std::lock_guard lk(mu_);
  if (static_cast<int64_t>(now) - write_time >= t || frame == write_update) {
    write_time = now;
    write_update = frame;
    WriteFileLineLocked(s);
  }
}

}  // namespace host
