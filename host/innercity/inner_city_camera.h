// The inner city's orthographic camera under the fingers: drags pan, pinches and the wheel
// change its size about the pointer, the view stays inside an area, and it can follow an
// object for a while.
#pragma once

#include "engine/core/game_object.h"
#include "engine/math/types.h"
#include "host/frame/delegate.h"
#include "host/frame/gc_count_down.h"
#include "host/input/touch_camera.h"

namespace host {

class InnerCityCamera : public TouchCamera {
 public:
  float drag_start_distance_ratio = 0.01f;
  float cam_zoom_min = 8, cam_zoom_max = 15;
  float screen_ratio = 1;
  float max_lock_time = 0;
  engine::WeakRef<engine::GameObject> drag_game_object;

  // The allowed camera positions, from the area, the size and the screen ratio.
  engine::Vector2 CamPosMin() const { return allowed_min_; }
  engine::Vector2 CamPosMax() const { return allowed_max_; }
  void SetCamPosMin(engine::Vector2 v) { allowed_min_ = v; }
  void SetCamPosMax(engine::Vector2 v) { allowed_max_ = v; }
  // 0 without a camera; setting recomputes the allowed positions without moving.
  float CameraOrthographicSize() const;
  void SetCameraOrthographicSize(float size);

  void FocusGameObject(engine::GameObject* game_object, float lock_time);
  void StopFocusGameObject();
  bool IsFocusGameObject() const { return focus_game_object_.GetLive() != nullptr; }
  void UpdatePosition(engine::Vector3 position);
  bool Zoom(engine::Vector2 center, float delta);

  void OnStart() override;
  void OnUpdate() override;

  void ClearState() override {}
  bool OnMouseWheel(engine::Vector2 pos, float delta) override;
  bool OnOneFingerUpdate(engine::Vector2 pos, float duration) override;
  bool OnDragStart(engine::Vector2 drag_start_pos, engine::Vector2 down_pos) override;
  bool OnDragUpdate(engine::Vector2 start, engine::Vector2 current) override;
  bool OnPinchStart(engine::Vector2 center, float distance) override;
  bool OnPinchUpdate(float distance) override;

 protected:
  const char* WarnName() const override { return "InnerCityCamera"; }

 private:
  void ComputeAllowed();
  void Clamp();
  engine::Vector3 WorldUnder(engine::Vector2 screen) const;

  engine::Vector2 allowed_min_{-kFar, -kFar}, allowed_max_{kFar, kFar};
  engine::WeakRef<engine::GameObject> focus_game_object_;
  engine::WeakRef<GCCountDown> com_count_down_;
};

// Removes its own scene object at start unless the host runs inside the content editor.
class InnerCity : public engine::Component {
 public:
  void OnStart() override;
};

}  // namespace host
