// A camera: perspective or orthographic projection from its object's transform, the
// conversions between world, screen and rays, a culling mask; and its per-frame image.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/math/types.h"
#include "engine/render/texture.h"

namespace engine {

// Implemented by components that post-process the image of the camera on their object.
// destination null is the screen.
class ImageEffect {
 public:
  virtual ~ImageEffect() = default;
  virtual void OnRenderImage(Texture* source, Texture* destination) = 0;
};

// Screen points are in pixels with the origin at the bottom-left corner; their z is the
// distance from the camera along its forward axis. The camera looks along its local +z
// (scene space is left-handed), with local +y up on the screen.
class Camera : public Component {
 public:
  float depth = 0;
  float fieldOfView = 60;  // vertical, in degrees
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in scene units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  int32_t cullingMask = -1;                      // one bit per layer drawn
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};  // what a picture shows where nothing is drawn

  // Width over height of the screen.
  float aspect() const;
  // Scene to camera space (position and rotation of the object; scale ignored).
  Matrix4 worldToCameraMatrix() const;
  Matrix4 cameraToWorldMatrix() const;
  // Camera space to clip space; view depth near..far maps to -1..1.
  Matrix4 projectionMatrix() const;

  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // The ray from the near plane through the screen point (its z is ignored).
  Ray ScreenPointToRay(Vector3 screen) const;
  bool DrawsLayer(int layer) const { return (cullingMask >> (layer & 31)) & 1; }

  // Draws the camera's image and runs the enabled image effects on it, in component order.
  void Render();
  // The image of the last Render, screen-sized.
  Texture* image() const { return image_.get(); }
  int renderCount() const { return render_count_; }

  void OnLateUpdate() override { Render(); }

 private:
  // Camera-space point at view depth z under the screen point.
  Vector3 ScreenToCamera(Vector3 screen) const;

  std::unique_ptr<Texture> image_;
  int render_count_ = 0;
};

}  // namespace engine
