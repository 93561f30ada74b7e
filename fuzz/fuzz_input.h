// Reads a fuzz input as a sequence of small fields (flag bytes, lengths, byte runs), so that
// one input can describe several parts; a field cut off by the end reads short or as zero.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() {
    uint16_t lo = Byte();
    return static_cast<uint16_t>(lo | (Byte() << 8));
  }
  // The next n bytes, fewer at the end.
  std::string Bytes(size_t n) {
    n = std::min(n, size_ - at_);
    std::string s(reinterpret_cast<const char*>(data_) + at_, n);
    at_ += n;
    return s;
  }
  // A run of at most 255 bytes preceded by its length byte.
  std::string Short() { return Bytes(Byte()); }
  // A run of at most 65535 bytes preceded by its 16-bit length.
  std::string Long() { return Bytes(U16()); }
  std::string Rest() { return Bytes(size_ - at_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The folders RunFolder made; removed when the run ends normally.
inline std::vector<std::filesystem::path>& MadeFolders() {
  static auto* list = [] {
    auto* made = new std::vector<std::filesystem::path>;
    std::atexit([] {
      std::error_code ignored;
      for (const auto& p : MadeFolders()) std::filesystem::remove_all(p, ignored);
    });
    return made;
  }();
  return *list;
}

// A fresh folder under the system's temporary folder for the whole fuzzing run.
inline std::filesystem::path RunFolder(const char* name) {
  std::string tmpl = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) __builtin_trap();
  MadeFolders().push_back(tmpl);
  return tmpl;
}

// Replaces the file by a new one: rewriting it in place would make the file system flush
// it to disk each time (a run then waits on the disk).
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::remove(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) __builtin_trap();
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace fuzz
