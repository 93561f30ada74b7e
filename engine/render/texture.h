// A texture: its size in pixels. The stand-in draws nothing, so a texture is its size and
// name; render targets (camera images) are textures too.
#pragma once

#include "engine/render/asset.h"

namespace engine {

class Texture : public Asset {
 public:
  Texture(std::string name, int width, int height)
      : Asset(std::move(name)), width_(width), height_(height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
  }

 private:
  int width_;
  int height_;
};

}  // namespace engine
