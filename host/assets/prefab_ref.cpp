/*
 * Ties the user count of a loaded template to the counts of the archives behind it. SetPrefabObj
 * counts the own archive and each listed dependency, so the AddDependABPath calls have to come
 * before it. DecPrefabRefCount gives those counts back when the last user leaves, then takes the
 * entry out of GCPrefab's registry.
 */
#include "host/assets/prefab_ref.h"

#include <algorithm>
#include <climits>

#include "host/assets/gc_prefab.h"
#include "host/frame/gc_io.h"

namespace host {

void PrefabRef::SetPrefabObj(engine::Asset* obj) {
  if (prefab.Get())
    GCIO::Instance().WriteLine("GE_EXC PrefabRef repeat set prefab [" + prefab_ab_path + "]");
  prefab = obj;
  ++ref_count;
  GCPrefab& p = GCPrefab::Instance();
  p.IncABRefCount(prefab_ab_path);
  // Summed in 64 bits and capped at INT32_MAX below, so large dependencies cannot wrap the figure
  // to a negative one. A dependency without an archive record adds nothing.
  int64_t total = 0;
  if (depend_ab_list) {
    for (const std::string& d : *depend_ab_list) p.IncABRefCount(d);
    for (const std::string& d : *depend_ab_list) {
      std::shared_ptr<GCAssetBundle> rec;
      if (p.GetGCAssetBundle(d, rec)) total += rec->texture_point_count;
    }
  }
  total_texture_point_cnt = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

bool PrefabRef::DecPrefabRefCount() {
  --ref_count;
  if (ref_count > 0) return false;
  GCPrefab& p = GCPrefab::Instance();
  // Copy first: unloading must not see this entry half-cleared.
  std::string own = prefab_ab_path;
  std::vector<std::string> deps = depend_ab_list ? *depend_ab_list : std::vector<std::string>{};
  p.DecABRefCount(own);
  for (const std::string& d : deps) p.DecABRefCount(d);
  // Another entry may hold the path (two loads of it finished); remove only this one.
  prefab_ab_path.clear();
  if (depend_ab_list) depend_ab_list->clear();
  // Last: erasing may delete this entry.
  auto it = p.prefab_ref_dict.find(own);
  if (it != p.prefab_ref_dict.end() && it->second.get() == this) p.prefab_ref_dict.erase(it);
  return true;
}

void PrefabRef::AddDependABPath(const std::string& ab_path) {
  if (!depend_ab_list) depend_ab_list.emplace();
  depend_ab_list->push_back(ab_path);
}

int32_t PrefabRef::GetTexturePointCount(TextureType type) const {
  return type == TextureType::TotalTexturePoinCount ? total_texture_point_cnt : 0;
}

}  // namespace host
