// One loaded object template in the registry: the template object, its users, its archive
// path and the archive paths of its dependencies, whose counts it takes and gives back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/asset.h"
#include "host/assets/load_types.h"

namespace host {

class PrefabRef {
 public:
  explicit PrefabRef(std::string path) : prefab_ab_path(std::move(path)) {}

  engine::Asset* PrefabObj() const { return prefab.Get(); }
  // Stores the template, adds a user, and counts the template's own archive and every
  // dependency (a dependency listed twice counts twice).
  void SetPrefabObj(engine::Asset* obj);
  void IncPrefabRefCount() { ++ref_count; }
  // Removes a user; at zero gives back the archive counts, leaves the registry and gives true.
  bool DecPrefabRefCount();
  int32_t GetPrefabRefCount() const { return ref_count; }
  void AddDependABPath(const std::string& ab_path);
  int32_t GetTexturePointCount(TextureType type) const;

  engine::WeakRef<engine::Asset> prefab;
  int32_t ref_count = 0;
  std::string prefab_ab_path;
  std::optional<std::vector<std::string>> depend_ab_list;
  int32_t total_texture_point_cnt = -1;
};

}  // namespace host
