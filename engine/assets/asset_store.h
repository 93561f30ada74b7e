// The engine's ownership of loaded assets: an asset lives here from its load until it is
// unloaded on its own or with its archive; everyone else holds WeakRefs to it.
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/render/asset.h"

namespace engine {

class AssetStore {
 public:
  static AssetStore& Instance();
  Asset* Add(std::unique_ptr<Asset> asset);
  // Unloads one asset now (the engine's unload of a single asset); unknown ones are ignored.
  void Unload(Asset* asset);
  int Count() const { return static_cast<int>(assets_.size()); }
  // Drops every asset (tests and shutdown).
  void Reset() { assets_.clear(); }

 private:
  std::unordered_map<const Asset*, std::unique_ptr<Asset>> assets_;
};

}  // namespace engine
