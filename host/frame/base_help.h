// Static file utilities for scripts and build tools: folder scans with handlers that steer
// the walk, folder copies and clears, MD5 digests and paths relative to the project.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

enum class ScanPathResult : int32_t {
  none = 0,          // go on; for a folder, descend into it
  file_return = 1,   // stop the scan of the current folder at once, subfolders included
  dir_continue = 2,  // do not descend into this folder
  dir_return = 3,    // do not descend, and skip the remaining folders of this level
};

// Takes an absolute path with "/" separators.
using ScanPathHandler = std::function<ScanPathResult(const std::string&)>;

class BaseHelp {
 public:
  // Files first, then subfolders depth first, each in name order. A subfolder met without
  // a folder handler is an error.
  static void ScanPath(const std::string& absolute_path, const ScanPathHandler& file_handler,
                       const ScanPathHandler& dir_handler);
  // Re-creates src_root's tree under des_root, overwriting files; clear_dir empties
  // des_root first.
  static void CopyDirectory(const std::string& src_root, const std::string& des_root,
                            bool clear_dir);
  // Deletes the folder with everything in it, if it exists, and creates it empty.
  static void ClearDir(const std::string& absolute_path);
  // 32 lower-case hex characters.
  static std::string GetFileMD5(const std::string& absolute_path);
  static std::string GetBytesMD5(const std::vector<uint8_t>& bytes);
  static std::string GetBytesMD5(const void* data, size_t size);
  // Cuts the path at its last "/", loop times.
  static std::string GetParentDir(const std::string& absolute_path, int loop);
  // Drops everything up to and including the first "/", loop times.
  static std::string GetSubDir(const std::string& path, int loop);
  // The parent of the application's data folder.
  static std::string GetProjectAbsolutePath();
  // The part after the project folder and its separator; an error for a path outside it.
  static std::string GetProjectRelativePath(const std::string& absolute_path);
  // The part after the data folder's "Resources" and a separator; an error outside it.
  static std::string GetResourcesRelativePath(const std::string& absolute_path);
  // Deletes the root's own build manifest pair and every "*.manifest" file directly in it;
  // a root with subfolders ends in an error, as the scan has no folder handler.
  static void ClearBuildManifest(const std::string& root_absolute_path);
  static std::string GetBuildTargetString() { return "Android"; }
};

}  // namespace host
