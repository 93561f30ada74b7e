/*
 * Loads assets out of an engine archive for one record and keeps weak references to those it must
 * release later. The callers pass the archive in, and the record closes it only once
 * SetNeedUnloadAB has kept it, which LoadAllAsset does itself. The two load-all methods also
 * sample the texture size on the way, while LoadAsset does not. Unload ends the cycle by closing
 * the kept archive and then releasing the held assets.
 */
#include "host/assets/gc_asset_bundle.h"

#include <algorithm>
#include <climits>

#include "engine/assets/asset_store.h"
#include "engine/render/texture.h"
#include "host/frame/gc_io.h"

namespace host {

namespace {
bool EndsWithPng(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = engine::ToLowerAscii(name.substr(name.size() - 4));
  return tail == ".png";
}
}  // namespace

void GCAssetBundle::SetNeedUnloadAB(engine::AssetBundle* ab) {
  if (need_unload_ab.GetLive())
    GCIO::Instance().WriteLine("GE_EXC repeat SetNeedUnloadAB [" + ab_path + "]");
  need_unload_ab = ab;
}

// The first .png texture with a non-zero size decides the figure for the whole archive, and later
// ones are skipped. A 1024 by 512 texture gives 524288 points.
void GCAssetBundle::CountTexturePoints(const std::string& name, engine::Asset* asset) {
  if (texture_point_count != 0 || !EndsWithPng(name)) return;
  auto* tex = dynamic_cast<engine::Texture*>(asset);
  if (!tex) return;
  // The product is taken in 64 bits so that a huge texture is capped at INT32_MAX below instead of
  // overflowing.
  int64_t points = static_cast<int64_t>(tex->width()) * tex->height();
  texture_point_count = static_cast<int32_t>(std::min<int64_t>(points, INT32_MAX));
}

void GCAssetBundle::LoadAllAssetAndSaveAsset(engine::AssetBundle* ab) {
  if (!ab) return;
  if (!ab_asset_dict) ab_asset_dict.emplace();
  for (const std::string& name : ab->GetAllAssetNames()) {
    engine::Asset* a = ab->LoadAsset(name);
    (*ab_asset_dict)[name] = a;
    CountTexturePoints(name, a);
  }
}

void GCAssetBundle::LoadAllAsset(engine::AssetBundle* ab) {
  if (!ab) return;
  for (const std::string& name : ab->GetAllAssetNames())
    CountTexturePoints(name, ab->LoadAsset(name));
  SetNeedUnloadAB(ab);
}

engine::Asset* GCAssetBundle::LoadAsset(engine::AssetBundle* ab, const std::string& asset_name,
                                        bool hold_asset) {
  if (!ab) return nullptr;
  engine::Asset* a = ab->LoadAsset(asset_name);
  if (a && hold_asset) {
    if (!ab_asset_dict) ab_asset_dict.emplace();
    (*ab_asset_dict)[asset_name] = a;
  }
  return a;
}

void GCAssetBundle::Unload() {
  if (engine::AssetBundle* ab = need_unload_ab.GetLive()) ab->Unload(true);
  need_unload_ab = nullptr;
  if (ab_asset_dict) {
    GCIO::Instance().WriteLine("GE_EXC Unload 常驻ab [" + ab_path + "]");
    // Closing the archive above may already have destroyed some held assets, so each weak
    // reference is checked before its asset is unloaded.
    for (auto& [name, asset] : *ab_asset_dict)
      if (engine::Asset* a = asset.GetLive()) engine::AssetStore::Instance().Unload(a);
    ab_asset_dict->clear();
  }
}

}  // namespace host
