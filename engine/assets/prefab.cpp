/*
 * Keeps a parsed object tree, stamps out copies through ObjectTree::Build and holds a weak
 * reference to each root, so that counting and destroying later pass over objects that died in the
 * meantime.
 */
#include "engine/assets/prefab.h"

#include <nlohmann/json.hpp>

#include "engine/assets/loaded_assets.h"
#include "engine/assets/object_tree.h"
#include "engine/core/scene.h"

namespace engine {

Prefab::Prefab(std::string name, nlohmann::json tree)
    : Asset(std::move(name)), tree_(std::make_unique<nlohmann::json>(std::move(tree))) {}
// Defined here because the header only forward-declares the JSON type that the unique_ptr must
// delete.
Prefab::~Prefab() = default;

GameObject* Prefab::Instantiate(GameObject* parent) {
  auto& sm = SceneManager::Instance();
  Scene& scene = parent && parent->scene() ? *parent->scene() : sm.ActiveScene();
  GameObject* go = ObjectTree::Build(*tree_, scene, parent, name(), "(Clone)");
  instances_.emplace_back(go);
  // Forget destroyed instances now and then so that the list stays as long as the live ones.
  if (instances_.size() >= prune_at_) {
    std::erase_if(instances_, [](const WeakRef<GameObject>& w) { return !w.GetLive(); });
    // Doubling the survivors keeps the scan rare: 50 live ones set the next at 100, 20 leave it at
    // 64.
    prune_at_ = std::max<size_t>(64, instances_.size() * 2);
  }
  return go;
}

int Prefab::LiveInstanceCount() const {
  int n = 0;
  for (auto& w : instances_)
    if (w.GetLive()) ++n;
  return n;
}

void Prefab::DestroyInstances() {
  for (auto& w : instances_)
    if (GameObject* g = w.GetLive()) SceneManager::Instance().Destroy(g);
  instances_.clear();
}

DataAsset::DataAsset(std::string name, nlohmann::json fields)
    : Asset(std::move(name)), fields_(std::make_unique<nlohmann::json>(std::move(fields))) {}
DataAsset::~DataAsset() = default;

}  // namespace engine
