// A fresh temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <string>

namespace gctest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& rel) const { return path_ + "/" + rel; }
  void Write(const std::string& rel, const std::string& content) const;
  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;

 private:
  std::string path_;
};

// The source tree, for tests that read checked-in fixtures.
std::string SourceDir();
std::string BinaryDir();

}  // namespace gctest
