// Opens arbitrary bytes as an asset archive, loads every asset, instantiates every
// template, builds every scene and decodes the text assets as dependency lists. Bad input
// must give null results and error lines, never a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_store.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/loaded_assets.h"
#include "engine/assets/object_tree.h"
#include "engine/assets/prefab.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "host/script/gc_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    engine::SetLogSink([](const std::string&) {});
    engine::register_assets_components();
    return true;
  }();
  (void)once;
  auto& sm = engine::SceneManager::Instance();
  engine::AssetBundle* ab =
      engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size), "fuzz.ab");
  if (ab) {
    for (engine::Asset* a : ab->LoadAllAssets()) {
      if (auto* p = dynamic_cast<engine::Prefab*>(a)) p->Instantiate();
      if (auto* b = dynamic_cast<engine::BytesAsset*>(a)) {
        host::GCPack pack;
        pack.Unpack(std::make_shared<std::vector<uint8_t>>(b->bytes()));
        try {
          pack.UnpackObj();
        } catch (const std::exception&) {
        }
      }
    }
    for (const std::string& path : ab->GetAllScenePaths()) {
      try {
        nlohmann::json tree = ab->ReadScene(path);
        engine::Scene& scene = sm.CreateScene(path);
        for (const auto& root : tree["roots"])
          engine::ObjectTree::Build(root, scene, nullptr, path);
      } catch (const std::exception&) {
      }
    }
    ab->Unload(true);
  }
  sm.FlushDestroyed();
  sm.Reset();
  engine::AssetStore::Instance().Reset();
  return 0;
}
