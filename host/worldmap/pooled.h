// Shared pieces of the map's pools: an idle item taken or a new one made (owned by the
// maker, never destroyed), and an empty root object kept across scene changes.
#pragma once

#include <deque>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class GameObject;
}

namespace host::wm {

// Items are made side by side in the maker's blocks (stable addresses): a step that re-places
// hundreds of them walks few cache lines.
template <class T>
T* TakeOrMake(std::vector<T*>& idle, std::deque<T>& made) {
  if (!idle.empty()) {
    T* item = idle.back();
    idle.pop_back();
    return item;
  }
  return &made.emplace_back();
}

// The root in slot, made again (empty, surviving scene loads) when a scene reset took it.
engine::GameObject* PersistentRoot(engine::WeakRef<engine::GameObject>& slot, const char* name);

}  // namespace host::wm
