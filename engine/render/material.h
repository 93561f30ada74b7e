// A material: a shader name and named texture, float and colour properties, which image
// effects set before copying a texture through it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/math/types.h"
#include "engine/render/texture.h"

namespace engine {

class Material : public Asset {
 public:
  explicit Material(std::string name, std::string shader = "")
      : Asset(std::move(name)), shader_(std::move(shader)) {}
  const std::string& shader() const { return shader_; }

  void SetTexture(const std::string& property, Texture* texture) { textures_[property] = texture; }
  // Null when unset or when the texture is gone.
  Texture* GetTexture(const std::string& property) const;
  void SetFloat(const std::string& property, float value) { floats_[property] = value; }
  float GetFloat(const std::string& property) const;
  void SetColor(const std::string& property, Color value) { colors_[property] = value; }
  Color GetColor(const std::string& property) const;
  bool HasProperty(const std::string& property) const {
    return textures_.count(property) || floats_.count(property) || colors_.count(property);
  }

  // Texture asset names a stored material gives per property, found when it is first drawn
  // from a template.
  std::map<std::string, std::string> textureNames;

  const std::map<std::string, WeakRef<Texture>>& textures() const { return textures_; }
  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, Color>& colors() const { return colors_; }

 private:
  std::string shader_;
  std::map<std::string, WeakRef<Texture>> textures_;
  std::map<std::string, float> floats_;
  std::map<std::string, Color> colors_;
};

}  // namespace engine
