#include "engine/render/sorting_layer.h"

#include <array>

namespace engine {

namespace {
// The project's layers in drawing order; the id is the index.
constexpr std::array<const char*, 5> kLayers = {"Default", "world_image", "world_text",
                                                "world_image_1", "world_text_1"};
}  // namespace

int SortingLayer::NameToID(const std::string& name) {
  for (size_t i = 0; i < kLayers.size(); ++i)
    if (name == kLayers[i]) return static_cast<int>(i);
  return 0;
}

std::string SortingLayer::IDToName(int id) {
  if (id < 0 || id >= static_cast<int>(kLayers.size())) return {};
  return kLayers[static_cast<size_t>(id)];
}

}  // namespace engine
