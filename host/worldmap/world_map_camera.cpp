/*
 * Moves the camera's transform in answer to drags, pinches and the wheel, and passes its position
 * to the map manager in each late update. The start of a drag or pinch stores the reference its
 * updates measure from, so it has to come first. Wheel and pinch both go through Zoom, which, like
 * the drag steps that move the camera, ends with Clamp.
 */
#include "host/worldmap/world_map_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/math/approx.h"
#include "host/worldmap/world_map_mgr.h"

namespace host {

void WorldMapCamera::SetCamZoomMin(float v) {
  cam_zoom_min_ = v;
  // Zoom tests this plane and not cam_zoom_min_, so the two have to change together; until this
  // runs the plane has a zero normal.
  min_plane_ = engine::Plane::FromNormalAndPoint({0, 1, 0}, {0, v, 0});
}

void WorldMapCamera::SetCamZoomMax(float v) {
  cam_zoom_max_ = v;
  max_plane_ = engine::Plane::FromNormalAndPoint({0, 1, 0}, {0, v, 0});
}

void WorldMapCamera::OnStart() {
  ref_plane_ = engine::Plane{engine::Vector3(0, 1, 0), 0};
  pinch_coe = 100;
}

void WorldMapCamera::OnLateUpdate() {
  WorldMapMgr::Instance().UpdateCameraPosition(transform().position());
}

std::optional<engine::Vector3> WorldMapCamera::GroundPoint(engine::Vector2 screen) const {
  engine::Camera* cam = GetCamera();
  if (!cam) return std::nullopt;
  engine::Ray ray = cam->ScreenPointToRay(At(screen));
  const engine::Vector3 n = ref_plane_.normal;
  float along = glm::dot(n, ray.direction);
  if (engine::Approximately(along, 0.f)) return std::nullopt;
  // The plane passes through the origin, so no offset appears: from height 10 with direction y =
  // -0.5, t is -10 / -0.5 = 20.
  float t = glm::dot(n, -ray.origin) / along;
  if (!(t > 0) || !std::isfinite(t)) return std::nullopt;
  return ray.origin + ray.direction * t;
}

void WorldMapCamera::Clamp() {
  engine::Vector3 p = transform().position();
  p.x = Limit(p.x, cam_pos_min.x, cam_pos_max.x);
  // The rectangle's y bounds scene z; height is limited only by the planes in Zoom.
  p.z = Limit(p.z, cam_pos_min.y, cam_pos_max.y);
  transform().SetPosition(p);
}

bool WorldMapCamera::Zoom(engine::Vector2 center, float delta) {
  if (engine::Camera* cam = GetCamera(); cam && delta != 0) {
    engine::Ray ray = cam->ScreenPointToRay(At(center));
    ray.origin = transform().position();
    if (delta > 0) ray.direction = -ray.direction;
    const engine::Plane& limit = delta < 0 ? min_plane_ : max_plane_;
    float e = 0;
    // The step ends at the limit plane: at height 10 over a minimum of 8, looking straight down, a
    // delta of -5 moves only 2.
    if (limit.Raycast(ray, e) && std::isfinite(e))
      transform().SetPosition(ray.origin + ray.direction * std::min(std::abs(delta), e));
  }
  Clamp();
  Report(SceneZoomCall);
  return false;
}

void WorldMapCamera::ClearState() {
  if (SceneClearStateCall) SceneClearStateCall();
}

bool WorldMapCamera::OnMouseWheel(engine::Vector2 pos, float delta) {
  if (engine::Application::Instance().isFocused()) Zoom(pos, -mouse_wheel_scale * delta);
  return false;
}

bool WorldMapCamera::OnDragStart(engine::Vector2 drag_start_pos, engine::Vector2) {
  drag_start_pos_ = transform().position();
  Report(SceneDragStartCall, At(drag_start_pos));
  return true;
}

bool WorldMapCamera::OnDragUpdate(engine::Vector2 start, engine::Vector2 current) {
  if (drag_ratio == 0) {
    auto ps = GroundPoint(start), pc = GroundPoint(current);
    // A ray that misses the ground would put the camera at infinity: skip the step.
    if (!ps || !pc) return true;
    // Counted from the position at the drag's start, so repeated updates do not add up; the
    // camera's shift since then is in both points and cancels.
    transform().SetPosition(drag_start_pos_ - (*pc - *ps));
  } else {
    engine::Vector2 d = current - start;
    transform().SetPosition(drag_start_pos_ -
                            engine::Vector3(d.x * drag_ratio, 0, d.y * drag_ratio));
  }
  Clamp();
  return true;
}

bool WorldMapCamera::OnPinchStart(engine::Vector2 center, float distance) {
  pinch_center_ = At(center);
  pinch_distance_ = distance;
  Report(SceneZoomStartCall);
  return true;
}

bool WorldMapCamera::OnPinchUpdate(float distance) {
  Zoom({pinch_center_.x, pinch_center_.y}, pinch_coe * (pinch_distance_ - distance));
  // The next step then covers only the change since this one: from 2.0 to 2.1 with a factor of 100
  // gives -10, toward the ground.
  pinch_distance_ = distance;
  return true;
}

}  // namespace host
