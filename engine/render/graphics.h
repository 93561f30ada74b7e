// Drawing operations of the stand-in: copies of a texture through a material are recorded
// (with the material's properties as they were) so that tests can check what was drawn.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "engine/render/material.h"

namespace engine {

struct BlitRecord {
  int frame = 0;
  WeakRef<Texture> source;
  WeakRef<Texture> destination;  // null: the screen
  WeakRef<Material> material;
  std::string source_name;
  std::map<std::string, std::string> texture_properties;  // property -> texture name ("" none)
  std::map<std::string, float> float_properties;
  std::map<std::string, Color> color_properties;
};

class Graphics {
 public:
  // Copies source to destination (null: the screen) through material (may be null).
  static void Blit(Texture* source, Texture* destination, Material* material = nullptr);
  // The latest copies, oldest first; only the last kMaxRecords are kept.
  static const std::deque<BlitRecord>& Recorded();
  static int64_t BlitCount();
  static void ClearRecorded();
  static constexpr size_t kMaxRecords = 256;
};

// Device facts the renderer reports; stand-in settings that tests may change.
class SystemInfo {
 public:
  static bool supportsImageEffects();
  static void SetSupportsImageEffects(bool supported);
};

}  // namespace engine
