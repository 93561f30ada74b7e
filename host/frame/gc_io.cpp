#include "host/frame/gc_io.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/application.h"

namespace host {

namespace fs = std::filesystem;

struct GCIO::File {
  FILE* f = nullptr;
};

GCIO& GCIO::Instance() {
  static GCIO* io = new GCIO;
  return *io;
}

void GCIO::StartFileLog() {
  std::lock_guard lk(mu_);
  std::string path = engine::Application::Instance().persistentDataPath() + "/gc_output.txt";
  std::string rotate_error;
  try {
    if (fs::exists(path) && fs::file_size(path) > 102400) {
      std::string old = path.substr(0, path.size() - 4) + "_old.txt";
      if (fs::exists(old)) fs::remove(old);
      fs::rename(path, old);
    }
  } catch (const std::exception& e) {
    rotate_error = e.what();
  }
  if (!file_) file_ = new File;
  file_->f = std::fopen(path.c_str(), "ab");
  WriteFileLocked("void* :" + std::to_string(sizeof(void*)) + "\n");
  if (!rotate_error.empty()) WriteFileLocked(rotate_error + "\n");
}

void GCIO::Stop() {
  std::lock_guard lk(mu_);
  if (file_ && file_->f) {
    std::fclose(file_->f);
    file_->f = nullptr;
  }
}

bool GCIO::IsFileOpen() const {
  std::lock_guard lk(mu_);
  return file_ && file_->f;
}

void GCIO::WriteFileLocked(std::string_view s) {
  if (!file_ || !file_->f) return;
  std::fwrite(s.data(), 1, s.size(), file_->f);
  std::fflush(file_->f);
}

void GCIO::WriteLine(std::optional<std::string_view> s) {
  std::lock_guard lk(mu_);
  std::string line(s ? *s : "null");
  line += '\n';
  WriteFileLocked(line);
}

void GCIO::write(std::optional<std::string_view> s) {
  std::lock_guard lk(mu_);
  WriteFileLocked(s ? *s : "null");
}

void GCIO::WriteFileLine(std::string_view s) {
  std::lock_guard lk(mu_);
  std::string line(s);
  line += '\n';
  WriteFileLocked(line);
}

std::string GCIO::GetExistFolderFilePath(const std::string& relative_file_path) {
  std::string root = engine::Application::Instance().persistentDataPath();
  std::string full = root + "/" + relative_file_path;
  fs::path parent = fs::path(full).parent_path();
  fs::create_directories(parent);
  return full;
}

std::string GCIO::GetPresistenceFolderPath(const std::string& folder) {
  std::string full = engine::Application::Instance().persistentDataPath() + "/" + folder;
  fs::create_directories(full);
  return full;
}

}  // namespace host
