// Shared pieces of the map's pools: an idle item taken or a new one made (owned by the
// maker, never destroyed), and an empty root object kept across scene changes.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class GameObject;
}

namespace host::wm {

template <class T>
T* TakeOrMake(std::vector<T*>& idle, std::vector<std::unique_ptr<T>>& made) {
  if (!idle.empty()) {
    T* item = idle.back();
    idle.pop_back();
    return item;
  }
  made.push_back(std::make_unique<T>());
  return made.back().get();
}

// The root in slot, made again (empty, surviving scene loads) when a scene reset took it.
engine::GameObject* PersistentRoot(engine::WeakRef<engine::GameObject>& slot, const char* name);

}  // namespace host::wm
