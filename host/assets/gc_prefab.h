// The asset manager: where archive files and the assets in them are found, the records
// and reference counts of archives in use, the registry of loaded object templates with
// their three load types, and the asynchronous archive and template loads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "host/assets/async_load_requests.h"
#include "host/assets/gc_asset_bundle.h"
#include "host/assets/load_types.h"
#include "host/assets/prefab_ref.h"

namespace host {

class GCPrefab {
 public:
  static GCPrefab& Instance();

  // Archive layer.
  void SetGfxFolder(const std::string& public_path, const std::string& private_path);
  std::string GetGfxABFilePath(const std::string& ab_path) const;
  std::string GetAssetNameInAB(const std::string& path) const;
  engine::AssetBundle* LoadGfxAB(const std::string& ab_path);
  engine::AssetBundle* LoadAB(const std::string& file_path);
  engine::AssetBundle* LoadUIAB(const std::string& file_path) { return LoadAB(file_path); }
  bool GetGCAssetBundle(const std::string& path, std::shared_ptr<GCAssetBundle>& gc_ab) const;
  int32_t GetABRefCount(const std::string& ab_path) const;
  void IncABRefCount(const std::string& ab_path);
  void DecABRefCount(const std::string& ab_path);
  void UnloadAllPreLoadAB();
  int32_t GetAllABTexturePointCount() const;
  void DebugPrintABList() const;

  // Template layer.
  engine::Asset* PreLoadPrefab(const std::string& ab_path);
  engine::Asset* LoadPrefab(const std::string& ab_path);
  engine::Asset* RunTimeLoadPrefab(const std::string& ab_path);
  std::shared_ptr<PrefabRef> GetPrefabRef(const std::string& path) const;
  void IncPrefebRef(const std::string& path);
  bool DecPrefebRef(const std::string& path);
  int32_t GetPrefabRefCount(const std::string& path) const;
  void RemovePrefab(const std::string& path);
  int32_t GetPrefabTexture(const std::string& prefab_path, TextureType texture_type) const;
  void DebugPrintInfo(int32_t max_count) const;
  // Forgets every template and archive record without unloading anything (shutdown).
  void Stop();

  // Asynchronous loads.
  void AsyncLoadAB(const std::string& ab_path, AsyncLoadABCompleteHandler handler);
  void AsyncLoadPrefab(const std::shared_ptr<AsyncLoadPrefabRequest>& request);
  void AddAsyncLoadedAB(const std::string& ab_path, engine::AssetBundle* ab);
  void AddAsyncLoadedPrefab(const std::string& prefab_path, std::shared_ptr<PrefabRef> prefab_ref);
  void RemoveAllAsyncAB(bool unload_flag);

  // The game logic name of private asset names (the client update's game logic).
  // The game logic that the client update decided; empty without it.
  std::string GameLogic() const;

  // The template's dependency lists, decoded from the pack format; raises host::Error
  // when the bytes are not one list of strings.
  static std::vector<std::string> DecodePathList(const std::vector<uint8_t>& bytes);

  std::string gfx_public_folder;
  std::string gfx_private_folder;
  std::map<std::string, std::shared_ptr<GCAssetBundle>> gc_ab_dict;
  std::map<std::string, engine::WeakRef<engine::AssetBundle>> preload_ab_dict;
  std::map<std::string, engine::WeakRef<engine::AssetBundle>> async_ab_dict;
  std::map<std::string, std::shared_ptr<AsyncLoadABRequest>> async_load_ab_request;
  std::map<std::string, std::shared_ptr<PrefabRef>> prefab_ref_dict;
  int32_t lost_texture_point = 0;

 private:
  GCPrefab() = default;
  engine::Asset* _LoadPrefab(const std::string& ab_path, LoadPrefabType load_type);
  void _PreLoadDependAB(PrefabRef& ref, const std::string& d);
  void _LoadDependAB(PrefabRef& ref, const std::string& d);
  void _RunTimeLoadDependAB(PrefabRef& ref, const std::string& d);
  // Opens D and enters it as a type 2 or 3 dependency (the common tail of both loaders).
  void LoadUnloadableDependency(PrefabRef& ref, const std::string& d);
};

// "x/y.prefab.ab" -> "x/y.prefab": everything before the last ".".
std::string PathWithoutExtension(const std::string& path);
// Texture points as megabytes with two decimals, for the memory reports.
std::string MegabytesText(int64_t texture_points);

}  // namespace host
