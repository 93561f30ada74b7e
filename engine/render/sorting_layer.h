// Sorting layers by name: the engine project's drawing layers, the default one with id 0.
// Ids are fixed per name for the run; unknown names give 0 (the default layer).
#pragma once

#include <string>

namespace engine {

class SortingLayer {
 public:
  // "Default", "world_image", "world_text", "world_image_1", "world_text_1".
  static int NameToID(const std::string& name);
  static std::string IDToName(int id);
};

}  // namespace engine
