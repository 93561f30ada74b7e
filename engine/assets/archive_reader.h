// Reader of the asset archive file format: a zip holding "manifest.json" (the assets in
// order with name, kind, entry and size, and the scene paths) and one entry per asset.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct zip;

namespace engine {

enum class AssetKind { kPrefab, kText, kTexture, kData, kAudio, kMaterial };

// A file that is not a readable asset archive, or an entry that does not match its manifest.
class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ArchiveItem {
  std::string name;  // the asset name as built (the scene path for scenes)
  AssetKind kind = AssetKind::kText;
  std::string entry;  // zip entry holding the content
  int64_t size = 0;   // declared byte size of the entry
};

class ArchiveReader {
 public:
  // Limits that keep a hostile archive from exhausting memory.
  static constexpr int64_t kMaxManifestBytes = 4 << 20;
  static constexpr int64_t kMaxEntryBytes = 256 << 20;
  static constexpr int64_t kMaxTotalBytes = int64_t{1} << 30;  // all entries together
  static constexpr size_t kMaxItems = 200000;
  static constexpr const char* kManifestName = "manifest.json";
  // Archive files up to this size are read whole and opened from memory, so that no file
  // stays open while they are in use; larger ones keep their file open, at most
  // kMaxOpenFiles of them at once (beyond that they are read into memory as well).
  static constexpr int64_t kMemoryOpenBytes = 8 << 20;
  static constexpr int kMaxOpenFiles = 64;

  // Both raise ArchiveError with the reason.
  static std::unique_ptr<ArchiveReader> OpenFile(const std::string& path);
  static std::unique_ptr<ArchiveReader> OpenMemory(std::vector<uint8_t> bytes);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  const std::vector<ArchiveItem>& assets() const { return assets_; }
  const std::vector<ArchiveItem>& scenes() const { return scenes_; }
  // Index into assets() by name, ignoring case; -1 when absent.
  int FindAsset(const std::string& name) const;
  // Index into scenes() by path or by scene name (the file name without extension),
  // ignoring case; -1 when absent.
  int FindScene(const std::string& path_or_name) const;
  // The entry's bytes; raises ArchiveError when it is not exactly its declared size or
  // fails its checksum.
  std::vector<uint8_t> Read(const ArchiveItem& item) const;

 private:
  ArchiveReader() = default;
  static std::unique_ptr<ArchiveReader> OpenFileBacked(const std::string& path);
  void Init(struct ::zip* z);
  std::vector<uint8_t> ReadEntry(const std::string& entry, int64_t declared) const;

  struct ::zip* zip_ = nullptr;
  bool holds_file_ = false;      // counted in the open-file bound
  std::vector<uint8_t> memory_;  // backing store of an archive opened from memory
  std::vector<ArchiveItem> assets_;
  std::vector<ArchiveItem> scenes_;
  std::unordered_map<std::string, int> asset_index_;  // lowered name -> index
};

std::string ToLowerAscii(std::string s);
// "Assets/Scenes/Battle.scene" -> "Battle".
std::string SceneNameOfPath(const std::string& path);

}  // namespace engine
