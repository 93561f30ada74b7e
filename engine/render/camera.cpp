/*
 * Maps points between the scene, camera space and screen pixels, and runs the image effects on the
 * camera's object. The matrices are rebuilt from the transform and the current screen size at
 * every call, so nothing needs invalidating when either changes. World points go through view,
 * then projection, then pixels; the way back runs through ScreenToCamera, which the ray
 * construction also relies on.
 */
#include "engine/render/camera.h"

#include <cmath>

#include "engine/core/application.h"
#include "engine/core/game_object.h"

namespace engine {

float Camera::aspect() const {
  auto& app = Application::Instance();
  // A screen without height counts as square, which avoids a division by zero.
  return app.screenHeight() > 0 ? static_cast<float>(app.screenWidth()) / app.screenHeight() : 1.f;
}

Matrix4 Camera::cameraToWorldMatrix() const {
  const Transform& t = transform();
  return glm::translate(Matrix4(1), t.position()) * glm::mat4_cast(t.rotation());
}

Matrix4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  // The exact inverse of cameraToWorldMatrix: the translation is undone first, then the rotation,
  // so the two must change together.
  return glm::mat4_cast(glm::inverse(t.rotation())) * glm::translate(Matrix4(1), -t.position());
}

Matrix4 Camera::projectionMatrix() const {
  if (orthographic) {
    float h = orthographicSize, w = orthographicSize * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  auto& app = Application::Instance();
  Vector4 view = worldToCameraMatrix() * Vector4(world, 1);
  Vector4 clip = projectionMatrix() * view;
  // In perspective w equals the view depth, so it is 0 for points level with the camera; the tiny
  // value keeps the division defined.
  float w = clip.w != 0 ? clip.w : 1e-20f;
  float nx = clip.x / w, ny = clip.y / w;
  return Vector3((nx + 1) * 0.5f * app.screenWidth(), (ny + 1) * 0.5f * app.screenHeight(), view.z);
}

Vector3 Camera::ScreenToCamera(Vector3 screen) const {
  auto& app = Application::Instance();
  // Pixels 0..width become -1..1: on a screen 800 wide, x = 600 gives 0.5.
  float nx = app.screenWidth() > 0 ? screen.x / app.screenWidth() * 2 - 1 : 0;
  float ny = app.screenHeight() > 0 ? screen.y / app.screenHeight() * 2 - 1 : 0;
  // The inverse projection gives the near-plane point under (nx, ny); depth z scales it
  // (perspective) or slides it (orthographic).
  Vector4 near = glm::inverse(projectionMatrix()) * Vector4(nx, ny, -1, 1);
  Vector3 p = Vector3(near) / near.w;
  if (orthographic) return Vector3(p.x, p.y, screen.z);
  // Scales the near-plane point along its line through the camera until its depth is screen.z:
  // from depth 0.3 to 3 is a factor of 10.
  return p * (screen.z / p.z);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  return Vector3(cameraToWorldMatrix() * Vector4(ScreenToCamera(screen), 1));
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
  Vector3 origin = ScreenToWorldPoint(Vector3(screen.x, screen.y, nearClipPlane));
  if (orthographic) return Ray::Make(origin, transform().forward());
  // Perspective rays spread out from the camera position, so the direction is the offset from it
  // to the near-plane point.
  return Ray::Make(origin, origin - transform().position());
}

void Camera::Render() {
  auto& app = Application::Instance();
  // The image is created once and then resized, so the pointer from image() stays the same across
  // frames.
  if (!image_) image_ = std::make_unique<Texture>("CameraImage", 0, 0);
  image_->Resize(app.screenWidth(), app.screenHeight());
  ++render_count_;
  // Effects may add or remove components; walk by index over the current list.
  const auto& comps = gameObject()->components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c == this || c->IsDestroyed() || !c->enabled()) continue;
    if (auto* effect = dynamic_cast<ImageEffect*>(c)) {
      effect->OnRenderImage(image_.get(), nullptr);
    }
  }
}

}  // namespace engine
