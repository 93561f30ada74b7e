// An open asset archive: lists its assets and scenes, loads assets synchronously or over
// later frames, and unloads with or without the objects that came out of it. A file that
// is open (and not yet unloaded) cannot be opened a second time.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/assets/archive_reader.h"
#include "engine/assets/async_operation.h"
#include "engine/render/asset.h"

namespace engine {

class AssetBundle;

class AssetBundleCreateRequest : public AsyncOperation {
 public:
  explicit AssetBundleCreateRequest(std::string path);
  // Null until done, and when the open failed.
  AssetBundle* assetBundle();

 private:
  void Finish() override;
  std::string path_;
  WeakRef<AssetBundle> bundle_;
};

class AssetBundleRequest : public AsyncOperation {
 public:
  // name empty: every asset.
  AssetBundleRequest(AssetBundle* bundle, std::string name, bool all, int frames);
  // The asset, or the first of all assets; null until done or when none loaded.
  Asset* asset();
  std::vector<Asset*> allAssets();

 private:
  void Finish() override;
  WeakRef<AssetBundle> bundle_;
  std::string name_;
  bool all_;
  std::vector<WeakRef<Asset>> result_;
};

class AssetBundle : public Object {
 public:
  // Null on failure, with an error line naming the file.
  static AssetBundle* LoadFromFile(const std::string& path);
  static AssetBundle* LoadFromMemory(std::vector<uint8_t> bytes, const std::string& label);
  static std::unique_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  static int LoadedCount();
  // The open archive that holds a scene by path or name, or null.
  static AssetBundle* FindWithScene(const std::string& path_or_name);
  // Unloads every open archive (tests and shutdown).
  static void UnloadAllAssetBundles(bool unload_all_objects);
  ~AssetBundle() override;

  // The file it was opened from (the label for an archive opened from memory).
  const std::string& path() const { return path_; }
  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;
  bool Contains(const std::string& name) const;
  // Null when the archive has no such asset, or when its content is bad (with an error line).
  // Loading a loaded asset again gives the same object.
  Asset* LoadAsset(const std::string& name);
  // Every asset in the manifest's order; ones that fail to load are left out.
  std::vector<Asset*> LoadAllAssets();
  std::unique_ptr<AssetBundleRequest> LoadAssetAsync(const std::string& name);
  std::unique_ptr<AssetBundleRequest> LoadAllAssetsAsync();
  // Closes the archive; with the flag also unloads the assets loaded from it and destroys
  // the objects instantiated from its templates. The archive object is gone afterwards.
  void Unload(bool unload_all_loaded_objects);

  // The scene tree of one of its scenes, checked; raises ArchiveError.
  nlohmann::json ReadScene(const std::string& path_or_name) const;

 private:
  AssetBundle() = default;
  static AssetBundle* Register(std::unique_ptr<ArchiveReader> reader, std::string path,
                               std::string key);
  Asset* LoadIndex(int index);

  std::string path_;
  std::string key_;
  std::unique_ptr<ArchiveReader> reader_;
  std::vector<WeakRef<Asset>> loaded_;  // by manifest index
};

}  // namespace engine
