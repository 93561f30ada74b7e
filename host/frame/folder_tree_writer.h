// The writer of the folder-tree archive that GCIO.Uncompress reads: records that enter and
// leave folders and hold files, all numbers int32 little-endian, names UTF-8.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace host {

class FolderTreeWriter {
 public:
  static constexpr int32_t kMaxNameBytes = 102400;

  explicit FolderTreeWriter(std::ostream& out) : out_(out) {}

  // Names are 1 to 102400 bytes; others are refused before anything is written.
  void EnterFolder(std::string_view name);
  void LeaveFolder();
  void AddFile(std::string_view name, std::string_view content);

  // Packs what is under folder_path: in each folder its files, then its subfolders, each
  // sorted by name. Links to files are packed as files; links to folders are skipped.
  static void PackFolder(const std::string& folder_path, std::ostream& out);

 private:
  void Int(int32_t v);
  static void CheckName(std::string_view name);
  std::ostream& out_;
};

}  // namespace host
