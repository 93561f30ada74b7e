#include "engine/assets/asset_store.h"

namespace engine {

AssetStore& AssetStore::Instance() {
  static AssetStore* s = new AssetStore;
  return *s;
}

Asset* AssetStore::Add(std::unique_ptr<Asset> asset) {
  Asset* raw = asset.get();
  assets_[raw] = std::move(asset);
  return raw;
}

void AssetStore::Unload(Asset* asset) {
  auto it = assets_.find(asset);
  if (it == assets_.end()) return;
  it->second->MarkDestroyed();
  // Erase first: the asset's destructor must not see itself still in the table.
  std::unique_ptr<Asset> dead = std::move(it->second);
  assets_.erase(it);
}

}  // namespace engine
