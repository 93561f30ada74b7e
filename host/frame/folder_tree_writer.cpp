/*
 * Writes a directory tree as one flat run of records whose leading int tells the kind by its sign:
 * positive is the length of a folder name, negative that of a file name, zero the end of a folder.
 * PackFolder hands the root to PackInto, which recurses with EnterFolder and LeaveFolder in pairs.
 * Direct callers must keep that pairing themselves, as no depth is tracked.
 */
#include "host/frame/folder_tree_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/core/file_read.h"
#include "host/frame/error.h"

namespace host {

namespace fs = std::filesystem;

void FolderTreeWriter::Int(int32_t v) {
  // Going through unsigned gives negative numbers their two's complement bytes: -3 is written as
  // fd ff ff ff.
  uint32_t u = static_cast<uint32_t>(v);
  char b[4] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
               static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
  out_.write(b, 4);
}

void FolderTreeWriter::CheckName(std::string_view name) {
  // An empty name would have length 0, which reads as the end of a folder.
  if (name.empty() || name.size() > static_cast<size_t>(kMaxNameBytes))
    throw Error("An archive name must have 1 to 102400 bytes, not " + std::to_string(name.size()) +
                ".");
}

void FolderTreeWriter::EnterFolder(std::string_view name) {
  CheckName(name);
  Int(static_cast<int32_t>(name.size()));
  out_.write(name.data(), static_cast<std::streamsize>(name.size()));
}

void FolderTreeWriter::LeaveFolder() {
  Int(0);
}

void FolderTreeWriter::AddFile(std::string_view name, std::string_view content) {
  CheckName(name);
  if (content.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw Error("A file of " + std::to_string(content.size()) + " bytes does not fit an archive.");
  // A file "a.txt" holding "hi" becomes -5, the five name bytes, 2, then the two content bytes.
  Int(-static_cast<int32_t>(name.size()));
  out_.write(name.data(), static_cast<std::streamsize>(name.size()));
  Int(static_cast<int32_t>(content.size()));
  out_.write(content.data(), static_cast<std::streamsize>(content.size()));
}

namespace {
void PackInto(FolderTreeWriter& w, const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(folder)) entries.push_back(e);
  // Directory iteration has no set order; sorting makes the same tree give the same bytes.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const auto& e : entries) {
    if (e.is_directory() || !e.is_regular_file()) continue;
    std::optional<std::string> content = engine::ReadFileText(e.path().string());
    if (!content) throw Error("Failed to read '" + e.path().string() + "'.");
    w.AddFile(e.path().filename().string(), *content);
  }
  for (const auto& e : entries) {
    // Following links to folders could recurse without end when one points back up the tree.
    if (e.is_symlink() || !e.is_directory()) continue;
    w.EnterFolder(e.path().filename().string());
    PackInto(w, e.path());
    w.LeaveFolder();
  }
}
}  // namespace

void FolderTreeWriter::PackFolder(const std::string& folder_path, std::ostream& out) {
  if (!fs::is_directory(folder_path)) throw Error("No folder to pack at '" + folder_path + "'.");
  FolderTreeWriter w(out);
  PackInto(w, folder_path);
}

}  // namespace host
