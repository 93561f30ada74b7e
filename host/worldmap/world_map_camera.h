// The world map's perspective camera under the fingers: drags pan over the ground, pinches
// and the wheel move it along the pointer's ray between two heights, clamped to a rectangle.
#pragma once

#include <optional>

#include "engine/math/types.h"
#include "host/frame/delegate.h"
#include "host/input/touch_camera.h"

namespace host {

class WorldMapCamera : public TouchCamera {
 public:
  float drag_ratio = 0;
  float pinch_scale = 100;

  EmptyDelegate SceneClearStateCall;
  EmptyDelegate SceneZoomStartCall;

  float CamZoomMin() const { return cam_zoom_min_; }
  float CamZoomMax() const { return cam_zoom_max_; }
  // Also moves the limit plane to that height.
  void SetCamZoomMin(float v);
  void SetCamZoomMax(float v);

  // One zoom step toward (delta < 0) or away from (delta > 0) the ground under center.
  bool Zoom(engine::Vector2 center, float delta);

  void OnStart() override;
  void OnLateUpdate() override;

  void ClearState() override;
  bool OnMouseWheel(engine::Vector2 pos, float delta) override;
  bool OnOneFingerUpdate(engine::Vector2, float) override { return true; }
  bool OnDragStart(engine::Vector2 drag_start_pos, engine::Vector2 down_pos) override;
  bool OnDragUpdate(engine::Vector2 start, engine::Vector2 current) override;
  bool OnPinchStart(engine::Vector2 center, float distance) override;
  bool OnPinchUpdate(float distance) override;

 protected:
  const char* WarnName() const override { return "WorldMapCamera"; }

 private:
  // The ground point of the camera's ray through a screen point; none when the ray runs
  // parallel to the ground or meets it behind the camera.
  std::optional<engine::Vector3> GroundPoint(engine::Vector2 screen) const;
  void Clamp();

  float cam_zoom_min_ = 8, cam_zoom_max_ = 15;
  engine::Plane ref_plane_{engine::Vector3(0, 1, 0), 0};
  engine::Plane min_plane_{engine::Vector3(0), 0};
  engine::Plane max_plane_{engine::Vector3(0), 0};
};

}  // namespace host
