/*
 * Keeps a table of open asset archives and loads assets and scenes from them. LoadFromFile and
 * LoadFromMemory create a reader and pass it to Register, which puts the bundle in the table; the
 * table owns it until Unload takes it out. LoadIndex makes an asset on first use, adds it to
 * AssetStore and returns the same object as long as it is live. The asynchronous requests give
 * AsyncOperation a frame count and do their work in Finish through the same synchronous calls.
 */
#include "engine/assets/asset_bundle.h"

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/assets/asset_factory.h"
#include "engine/assets/asset_store.h"
#include "engine/assets/object_tree.h"
#include "engine/assets/prefab.h"
#include "engine/core/log.h"

namespace engine {

namespace {
// Open archives by key: the file's canonical path, or a serial for memory archives.
std::map<std::string, std::unique_ptr<AssetBundle>>& Open() {
  // Never deleted, so the table stays usable while other static objects are destroyed at exit.
  static auto* m = new std::map<std::string, std::unique_ptr<AssetBundle>>;
  return *m;
}
int64_t g_memory_serial = 0;

// weakly_canonical looks at every folder of the path on each call. Archives live in few
// folders, so the canonical form of an absolute folder is looked up once; a folder that does
// not exist (yet), a relative one and a file that is itself a link take the full walk.
std::string KeyOf(const std::string& path) {
  namespace fs = std::filesystem;
  static auto* folders = new std::unordered_map<std::string, std::string>;
  const fs::path p(path);
  const fs::path name = p.filename();
  std::error_code ec;
  // The short way joins the file name to the canonical folder, which is right only for a real name
  // that is not a link. If /a/link points to /data, "/a/link/x" becomes "/data/x", the same key as
  // the direct path.
  if (p.is_absolute() && !name.empty() && name != "." && name != ".." && !fs::is_symlink(p, ec)) {
    const std::string parent = p.parent_path().string();
    auto it = folders->find(parent);
    if (it == folders->end()) {
      fs::path c = fs::canonical(parent, ec);
      // Only successful lookups are kept, so a folder created later is still found.
      if (!ec) it = folders->emplace(parent, c.string()).first;
    }
    if (it != folders->end()) return (fs::path(it->second) / name).string();
  }
  ec.clear();
  auto w = fs::weakly_canonical(p, ec);
  return ec ? path : w.string();
}
}  // namespace

AssetBundle::~AssetBundle() = default;

AssetBundle* AssetBundle::Register(std::unique_ptr<ArchiveReader> reader, std::string path,
                                   std::string key) {
  std::unique_ptr<AssetBundle> b(new AssetBundle);
  b->path_ = std::move(path);
  b->key_ = key;
  // One slot per asset, at the same index as in the reader's list. This has to come before the
  // reader is moved away on the next line.
  b->loaded_.resize(reader->assets().size());
  b->reader_ = std::move(reader);
  AssetBundle* raw = b.get();
  Open()[key] = std::move(b);
  return raw;
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& path) {
  std::string key = KeyOf(path);
  // Tested before the file is opened. Registering a second bundle under the same key would replace
  // the first and destroy it while callers still hold its pointer.
  if (Open().count(key)) {
    LogError("Failed to open asset archive '" + path + "': it is already open.");
    return nullptr;
  }
  try {
    return Register(ArchiveReader::OpenFile(path), path, key);
  } catch (const std::exception& e) {
    LogError("Failed to open asset archive '" + path + "': " + e.what() + ".");
    return nullptr;
  }
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, const std::string& label) {
  try {
    // The serial gives each memory archive its own key, so the same label can be open several
    // times.
    return Register(ArchiveReader::OpenMemory(std::move(bytes)), label,
                    "memory:" + std::to_string(++g_memory_serial));
  } catch (const std::exception& e) {
    LogError("Failed to open asset archive '" + label + "': " + e.what() + ".");
    return nullptr;
  }
}

std::unique_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  return std::make_unique<AssetBundleCreateRequest>(path);
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<AssetBundle*> out;
  for (auto& [k, b] : Open()) out.push_back(b.get());
  return out;
}

int AssetBundle::LoadedCount() {
  return static_cast<int>(Open().size());
}

AssetBundle* AssetBundle::FindWithScene(const std::string& path_or_name) {
  // The table is sorted by key, so when several archives hold the scene, the one with the lowest
  // key wins.
  for (auto& [k, b] : Open())
    if (b->reader_->FindScene(path_or_name) >= 0) return b.get();
  return nullptr;
}

void AssetBundle::UnloadAllAssetBundles(bool unload_all_objects) {
  // Walks a separate list, because Unload erases from the table.
  for (AssetBundle* b : GetAllLoadedAssetBundles()) b->Unload(unload_all_objects);
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  out.reserve(reader_->assets().size());
  for (const ArchiveItem& a : reader_->assets()) out.push_back(a.name);
  return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> out;
  for (const ArchiveItem& s : reader_->scenes()) out.push_back(s.name);
  return out;
}

bool AssetBundle::Contains(const std::string& name) const {
  return reader_->FindAsset(name) >= 0;
}

Asset* AssetBundle::LoadIndex(int index) {
  // An asset that is no longer live is read from the archive and made again.
  if (Asset* a = loaded_[index].GetLive()) return a;
  const ArchiveItem& item = reader_->assets()[index];
  try {
    std::unique_ptr<Asset> made = MakeAsset(item, reader_->Read(item));
    Asset* a = AssetStore::Instance().Add(std::move(made));
    // Set only after success, so a failed load is tried again on the next request.
    loaded_[index] = a;
    return a;
  } catch (const std::exception& e) {
    LogError("Failed to load asset '" + item.name + "' from asset archive '" + path_ +
             "': " + e.what() + ".");
    return nullptr;
  }
}

Asset* AssetBundle::LoadAsset(const std::string& name) {
  int i = reader_->FindAsset(name);
  return i < 0 ? nullptr : LoadIndex(i);
}

std::vector<Asset*> AssetBundle::LoadAllAssets() {
  std::vector<Asset*> out;
  // Assets that fail to load are logged and left out, so the result can be shorter than the
  // archive's list.
  for (int i = 0; i < static_cast<int>(loaded_.size()); ++i)
    if (Asset* a = LoadIndex(i)) out.push_back(a);
  return out;
}

std::unique_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(const std::string& name) {
  return std::make_unique<AssetBundleRequest>(this, name, false, AsyncFrameCosts::Get().load_asset);
}

std::unique_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync() {
  const AsyncFrameCosts& c = AsyncFrameCosts::Get();
  int per = c.assets_per_frame > 0 ? c.assets_per_frame : 1;
  // The division rounds down: a load_asset of 2 with 25 assets at 10 per frame gives 2 + 2 = 4
  // frames.
  int frames = c.load_asset + static_cast<int>(loaded_.size()) / per;
  return std::make_unique<AssetBundleRequest>(this, "", true, frames);
}

void AssetBundle::Unload(bool unload_all_loaded_objects) {
  auto it = Open().find(key_);
  if (it == Open().end() || it->second.get() != this) return;
  // Keep this object alive until the end of the call, then it goes.
  std::unique_ptr<AssetBundle> self = std::move(it->second);
  // The entry goes before any object is unloaded, so lookups made meanwhile cannot meet its
  // emptied pointer, and a nested Unload of this bundle returns at the check above.
  Open().erase(it);
  destroyed_ = true;
  // Without the flag, assets already loaded stay in the store and only the bundle and its reader
  // go.
  if (unload_all_loaded_objects) {
    for (auto& w : loaded_) {
      Asset* a = w.GetLive();
      if (!a) continue;
      // Instances are destroyed first, while the prefab that is asked to do it still exists.
      if (auto* p = dynamic_cast<Prefab*>(a)) p->DestroyInstances();
      AssetStore::Instance().Unload(a);
    }
  }
  loaded_.clear();
  reader_.reset();
}

// Failures are thrown here, not logged as in LoadIndex, so the caller has to catch them. Nothing
// is cached: each call reads and parses the entry again.
nlohmann::json AssetBundle::ReadScene(const std::string& path_or_name) const {
  int i = reader_->FindScene(path_or_name);
  if (i < 0) throw ArchiveError("no scene '" + path_or_name + "'");
  std::vector<uint8_t> bytes = reader_->Read(reader_->scenes()[i]);
  nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (j.is_discarded()) throw ArchiveError("the scene is not valid JSON");
  ObjectTree::ValidateScene(j);
  return j;
}

AssetBundleCreateRequest::AssetBundleCreateRequest(std::string path)
    : AsyncOperation(AsyncFrameCosts::Get().open_archive), path_(std::move(path)) {}

void AssetBundleCreateRequest::Finish() {
  bundle_ = AssetBundle::LoadFromFile(path_);
}

AssetBundle* AssetBundleCreateRequest::assetBundle() {
  if (!isDone()) return nullptr;
  // Null when the open failed, and also when the bundle has been unloaded since.
  return bundle_.GetLive();
}

AssetBundleRequest::AssetBundleRequest(AssetBundle* bundle, std::string name, bool all, int frames)
    : AsyncOperation(frames), bundle_(bundle), name_(std::move(name)), all_(all) {}

void AssetBundleRequest::Finish() {
  AssetBundle* b = bundle_.GetLive();
  // A bundle unloaded before the request finishes leaves the result empty, so asset() returns
  // null.
  if (!b) return;
  if (all_) {
    for (Asset* a : b->LoadAllAssets()) result_.emplace_back(a);
  } else if (Asset* a = b->LoadAsset(name_)) {
    result_.emplace_back(a);
  }
}

Asset* AssetBundleRequest::asset() {
  if (!isDone() || result_.empty()) return nullptr;
  // Looks at the first result only, so it can be null while later ones are still live.
  return result_.front().GetLive();
}

std::vector<Asset*> AssetBundleRequest::allAssets() {
  std::vector<Asset*> out;
  if (!isDone()) return out;
  for (auto& w : result_)
    if (Asset* a = w.GetLive()) out.push_back(a);
  return out;
}

}  // namespace engine
