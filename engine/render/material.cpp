/*
 * Looks named properties up without inserting them; a name not set gives null, 0 or a default
 * Color, so a caller needing another default asks HasProperty first.
 */
#include "engine/render/material.h"

namespace engine {

Texture* Material::GetTexture(const std::string& property) const {
  auto it = textures_.find(property);
  return it == textures_.end() ? nullptr : it->second.GetLive();
}

float Material::GetFloat(const std::string& property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.f : it->second;
}

Color Material::GetColor(const std::string& property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color{} : it->second;
}

}  // namespace engine
