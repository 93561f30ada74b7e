// The host's diagnostic output: the rotating file log, the IO tool link and the warning
// watcher, plus the path operations and the folder-tree unpacker of the persistent store.
#pragma once

#include <istream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class GCIO {
 public:
  static GCIO& Instance();

  // Log. Every write goes to the file (flushed), the IO tool and the warning watcher.
  void StartFileLog();
  void Stop();
  void WriteLine(std::optional<std::string_view> s);
  void WriteLine(const char* s) { WriteLine(s ? std::optional<std::string_view>(s) : std::nullopt); }
  void WriteLine(const std::string& s) { WriteLine(std::optional<std::string_view>(s)); }
  void write(std::optional<std::string_view> s);
  void WriteFileLine(std::string_view s);
  bool IsFileOpen() const;

  // Persistent store paths; storage errors are raised as std::runtime_error.
  std::string GetExistFolderFilePath(const std::string& relative_file_path);
  std::string GetPresistenceFolderPath(const std::string& folder);

 private:
  GCIO() = default;
  void WriteFileLocked(std::string_view s);

  mutable std::recursive_mutex mu_;
  struct File;
  File* file_ = nullptr;
};

}  // namespace host
