/*
 * Makes a root object on demand and remembers it only weakly, so one destroyed elsewhere is made
 * again at the next call.
 */
#include "host/worldmap/pooled.h"

#include "engine/core/scene.h"

namespace host::wm {

engine::GameObject* PersistentRoot(engine::WeakRef<engine::GameObject>& slot, const char* name) {
  if (engine::GameObject* root = slot.GetLive()) return root;
  auto& scenes = engine::SceneManager::Instance();
  engine::GameObject* root = scenes.CreateGameObject(name);
  scenes.DontDestroyOnLoad(root);
  slot = root;
  return root;
}

}  // namespace host::wm
