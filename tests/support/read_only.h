// A folder made read-only for a child program, for tests of storage failures. Root writes
// through missing write bits, so a child of root also runs without the capability to.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gctest {

class ReadOnlyFolder {
 public:
  // Takes the write bits off the folder and everything in it.
  explicit ReadOnlyFolder(std::string path);
  // Gives them back, so that the folder can be removed.
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  // argv with what runs it unable to write into the folder; nullopt when no way here keeps
  // a child from writing there (the test should skip).
  std::optional<std::vector<std::string>> Command(const std::vector<std::string>& argv) const;

 private:
  std::string path_;
  std::optional<std::vector<std::string>> prefix_;
};

}  // namespace gctest
