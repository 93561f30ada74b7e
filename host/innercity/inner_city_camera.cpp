/*
 * Moves an orthographic camera inside a bounded area by drag, pinch, wheel or a timed focus on an
 * object. These paths end in UpdatePosition, which clamps to limits that ComputeAllowed derives
 * from the area's corners, the size and the screen ratio. The limits are stored, so a size change
 * must go through SetCameraOrthographicSize to refresh them. A focus holds an object, a countdown
 * and an event lock, which StopFocusGameObject releases together.
 */
#include "host/innercity/inner_city_camera.h"

#include <cmath>
#include <limits>

#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/math/approx.h"

namespace host {

namespace {

int32_t Millis(float seconds) {
  double ms = static_cast<double>(seconds) * 1000.0;
  // The negated test also catches NaN, which like a too large value cannot be converted to an
  // integer.
  if (!(ms < 2147483647.0)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(ms);
}

}  // namespace

float InnerCityCamera::CameraOrthographicSize() const {
  engine::Camera* c = GetCamera();
  return c ? c->orthographicSize : 0;
}

void InnerCityCamera::SetCameraOrthographicSize(float size) {
  if (engine::Camera* c = GetCamera()) c->orthographicSize = size;
  ComputeAllowed();
}

void InnerCityCamera::ComputeAllowed() {
  const float s = CameraOrthographicSize(), r = screen_ratio;
  // The size is half the view's height. With size 5, ratio 1.6 and a left corner at -20, the
  // camera's x may go down to -12.
  allowed_min_ = {cam_pos_min.x + s * r, cam_pos_min.y + s};
  allowed_max_ = {cam_pos_max.x - s * r, cam_pos_max.y - s};
}

void InnerCityCamera::Clamp() {
  engine::Vector3 p = transform().position();
  p.x = Limit(p.x, allowed_min_.x, allowed_max_.x);
  p.y = Limit(p.y, allowed_min_.y, allowed_max_.y);
  transform().SetPosition(p);
}

void InnerCityCamera::UpdatePosition(engine::Vector3 position) {
  transform().SetPosition(position);
  Clamp();
}

engine::Vector3 InnerCityCamera::WorldUnder(engine::Vector2 screen) const {
  engine::Camera* c = GetCamera();
  return c ? c->ScreenToWorldPoint(At(screen)) : transform().position();
}

void InnerCityCamera::OnStart() {
  // Overwrites any pinch factor set before the start.
  pinch_coe = 100;
  auto& app = engine::Application::Instance();
  // Float division: an integer ratio would make a 16:9 view 1:1 wide.
  screen_ratio = app.screenHeight() > 0 ? static_cast<float>(app.screenWidth()) /
                                              static_cast<float>(app.screenHeight())
                                        : 1.f;
  ComputeAllowed();
  Clamp();
}

void InnerCityCamera::OnUpdate() {
  if (engine::GameObject* go = focus_game_object_.GetLive()) {
    engine::Vector3 target = go->transform().position();
    // Keeps the camera's own z, so following an object does not change its depth.
    UpdatePosition({target.x, target.y, transform().position().z});
  }
}

bool InnerCityCamera::Zoom(engine::Vector2 center, float delta) {
  const float s = CameraOrthographicSize();
  // Without a camera there is no size to step from (and a division by it).
  if (!GetCamera() || s == 0) return false;
  // The step is cut to land on the limit: size 10, delta -5 and maximum 12 give a = -2.
  float a = delta;
  if (s - delta > cam_zoom_max)
    a = s - cam_zoom_max;
  else if (s - delta < cam_zoom_min)
    a = s - cam_zoom_min;
  if (engine::Approximately(a, 0.f)) return false;
  // Must be read before the size changes, as the same screen point then shows another place.
  const engine::Vector3 p = WorldUnder(center);
  SetCameraOrthographicSize(s - a);
  const engine::Vector3 pos = transform().position();
  // Going from size 10 to 8 moves the camera 2/10 of the way to p, which keeps p under the same
  // screen point unless the clamp intervenes.
  UpdatePosition(pos + (p - pos) * (a / s));
  Report(SceneZoomCall);
  return false;
}

void InnerCityCamera::FocusGameObject(engine::GameObject* game_object, float lock_time) {
  if (IsFocusGameObject() || !game_object) return;
  if (lock_time < 0) lock_time = max_lock_time;
  focus_game_object_ = game_object;
  auto* count_down = game_object->AddComponent<GCCountDown>();
  // The countdown lives on the followed object and may outlast the camera, hence the weak
  // reference.
  engine::WeakRef<InnerCityCamera> self(this);
  static const char kFocusEnd = 0;
  count_down->end_handler = EmptyDelegate::Of(this, &kFocusEnd, [self] {
    if (InnerCityCamera* c = self.Get()) c->StopFocusGameObject();
  });
  count_down->count_down = lock_time;
  com_count_down_ = count_down;
  if (!scene_event_lock.IsLockedIndex(0)) scene_event_lock.LockIndex(0);
}

void InnerCityCamera::StopFocusGameObject() {
  focus_game_object_ = nullptr;
  if (scene_event_lock.IsLockedIndex(0)) scene_event_lock.UnlockIndex(0);
  if (GCCountDown* c = com_count_down_.GetLive()) {
    // Cleared first, so the dying countdown cannot call back into this method.
    c->end_handler = {};
    engine::SceneManager::Instance().Destroy(c);
  }
  com_count_down_ = nullptr;
}

bool InnerCityCamera::OnMouseWheel(engine::Vector2 pos, float delta) {
  if (engine::Application::Instance().isFocused()) Zoom(pos, mouse_wheel_scale * delta);
  return false;
}

bool InnerCityCamera::OnOneFingerUpdate(engine::Vector2 pos, float duration) {
  Report(SceneHoldCall, Millis(duration), At(pos));
  return true;
}

bool InnerCityCamera::OnDragStart(engine::Vector2 drag_start_pos, engine::Vector2) {
  drag_start_pos_ = WorldUnder(drag_start_pos);
  Report(SceneDragStartCall, At(drag_start_pos));
  return true;
}

bool InnerCityCamera::OnDragUpdate(engine::Vector2, engine::Vector2 current) {
  if (!drag_game_object.GetLive()) {
    const engine::Vector3 w = WorldUnder(current);
    // If x = 3 was grabbed and the finger is now over 5, the camera moves by -2 and 3 is under the
    // finger again.
    UpdatePosition(transform().position() + (drag_start_pos_ - w));
  }
  Report(SceneDragUpdateCall, At(current));
  return true;
}

bool InnerCityCamera::OnPinchStart(engine::Vector2 center, float distance) {
  pinch_center_ = At(center);
  pinch_distance_ = distance;
  return true;
}

bool InnerCityCamera::OnPinchUpdate(float distance) {
  Zoom({pinch_center_.x, pinch_center_.y}, pinch_coe * (distance - pinch_distance_));
  // Makes the next step relative to this update, not to the start of the pinch.
  pinch_distance_ = distance;
  return true;
}

// Outside the editor the object removes itself as soon as it starts.
void InnerCity::OnStart() {
  if (!engine::IsEditor()) engine::SceneManager::Instance().Destroy(gameObject());
}

}  // namespace host
