// An object template loaded from an archive: its scene-object tree, instantiated into the
// active scene. It remembers its instances so that unloading its archive with the unload
// flag true destroys them too.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/asset.h"

namespace engine {

class Prefab : public Asset {
 public:
  // The tree must have passed ObjectTree::Validate.
  Prefab(std::string name, nlohmann::json tree);
  ~Prefab() override;

  // Builds a copy under parent (or as a root of the active scene); the root is named after
  // the template with "(Clone)" appended, as the engine does.
  GameObject* Instantiate(GameObject* parent = nullptr);
  int LiveInstanceCount() const;
  void DestroyInstances();
  const nlohmann::json& tree() const { return *tree_; }

 private:
  std::unique_ptr<nlohmann::json> tree_;
  std::vector<WeakRef<GameObject>> instances_;
  size_t prune_at_ = 64;
};

}  // namespace engine
