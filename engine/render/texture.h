// A texture: its size in pixels and, for one read from a PNG, the encoded bytes, decoded only
// when a picture first draws it; render targets (camera images) are textures too.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/asset.h"
#include "engine/render/image.h"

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
  void SetEncoded(std::shared_ptr<const std::vector<uint8_t>> png) {
    encoded_ = std::move(png);
    decoded_.reset();
  }
  void SetPixels(Image image) {
    width_ = image.width;
    height_ = image.height;
    decoded_ = std::make_shared<Image>(std::move(image));
  }
  // The pixels, decoded on first use; null for a texture without any (or a bad PNG).
  const Image* pixels() const {
    if (!decoded_ && encoded_) {
      auto img = DecodePng(*encoded_);
      decoded_ = std::make_shared<Image>(img ? std::move(*img) : Image());
    }
    return decoded_ && decoded_->width > 0 ? decoded_.get() : nullptr;
  }

 private:
  int width_;
  int height_;
  std::shared_ptr<const std::vector<uint8_t>> encoded_;
  mutable std::shared_ptr<Image> decoded_;
};

}  // namespace engine
