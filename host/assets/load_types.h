// The load types of object templates (how long their archives stay) and the texture
// figures a template can report.
#pragma once

#include <cstdint>

namespace host {

enum class LoadPrefabType : int32_t {
  None = 0,
  LoadPrefab_Preload = 1,         // resident: archives kept, assets held
  LoadPrefab_NeedUnloadTrue = 2,  // archives unloaded when their count reaches 0
  LoadPrefab_RunTime = 3,         // own archive left open, dependencies as type 2
};

enum class TextureType : int32_t {
  None = 0,
  TotalTexturePoinCount = 1,
  AloneTexturePoinCount = 2,
  ShareTexturePoinCount = 3,
};

}  // namespace host
