// The record kept for every asset archive in use: its path, reference count, the engine
// archive to unload at count zero, the assets it holds (resident archives) and its
// texture points.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "host/assets/load_types.h"

namespace host {

class GCAssetBundle {
 public:
  explicit GCAssetBundle(std::string path) : ab_path(std::move(path)) {}

  const std::string& Path() const { return ab_path; }
  int32_t RefCount() const { return ref_count; }
  void SetRefCount(int32_t c) { ref_count = c; }
  int32_t TexturePointCount() const { return texture_point_count; }
  engine::AssetBundle* NeedUnloadAB() const { return need_unload_ab.GetLive(); }
  // Replacing a kept archive is reported: the first one would never be unloaded.
  void SetNeedUnloadAB(engine::AssetBundle* ab);
  // Archives carry no load type: the setter stores nothing.
  LoadPrefabType LoadType() const { return load_type; }
  void SetLoadType(LoadPrefabType) {}

  // Loads every asset in the engine's name order and holds each under its name.
  void LoadAllAssetAndSaveAsset(engine::AssetBundle* ab);
  // Loads every asset without holding it; the archive becomes the one to unload.
  void LoadAllAsset(engine::AssetBundle* ab);
  // One asset by name, held when hold_asset; null when the archive has none of that name.
  engine::Asset* LoadAsset(engine::AssetBundle* ab, const std::string& asset_name, bool hold_asset);
  // Unloads the archive to unload (with its objects) and every held asset.
  void Unload();

  std::string ab_path;
  int32_t texture_point_count = 0;
  int32_t ref_count = 0;
  engine::WeakRef<engine::AssetBundle> need_unload_ab;
  // Absent until an asset is first held.
  std::optional<std::map<std::string, engine::WeakRef<engine::Asset>>> ab_asset_dict;
  LoadPrefabType load_type = LoadPrefabType::None;

 private:
  void CountTexturePoints(const std::string& name, engine::Asset* asset);
};

}  // namespace host
