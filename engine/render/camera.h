// A camera: draws its scene view once per frame after the late hooks of its object, then
// hands its image to the image effects on the same object (the after-image render hook).
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/render/texture.h"

namespace engine {

// Implemented by components that post-process the image of the camera on their object.
// destination null is the screen.
class ImageEffect {
 public:
  virtual ~ImageEffect() = default;
  virtual void OnRenderImage(Texture* source, Texture* destination) = 0;
};

class Camera : public Component {
 public:
  float depth = 0;
  float fieldOfView = 60;
  bool orthographic = false;
  float orthographicSize = 5;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;

  // Draws the camera's image and runs the enabled image effects on it, in component order.
  void Render();
  // The image of the last Render, screen-sized.
  Texture* image() const { return image_.get(); }
  int renderCount() const { return render_count_; }

  void OnLateUpdate() override { Render(); }

 private:
  std::unique_ptr<Texture> image_;
  int render_count_ = 0;
};

}  // namespace engine
