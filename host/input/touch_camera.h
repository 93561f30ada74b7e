// What the gesture-driven cameras share: their engine camera, the touch slot they take while
// in use, the view lock and drawn layers, and the lock that silences their script reports.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/component.h"
#include "engine/math/types.h"
#include "engine/render/camera.h"
#include "host/frame/delegate.h"
#include "host/frame/gc_lock.h"
#include "host/input/touch_handler.h"

namespace host {

class TouchCamera : public engine::Component, public TouchHandler {
 public:
  static constexpr int kTouchHandlerIndex = 1;
  static constexpr float kFar = std::numeric_limits<float>::max();

  // Scene settings: the wheel's scale, the corners that bound the camera (x and the
  // horizontal scene axis the camera pans along), the pinch's scale.
  float mouse_wheel_scale = 10;
  engine::Vector2 cam_pos_min{-kFar, -kFar};
  engine::Vector2 cam_pos_max{kFar, kFar};
  float pinch_coe = 100;

  void OnCreate() override;

  // Enables the camera and takes the touch slot, or disables it and leaves the slot.
  void SetUse(bool use);
  // false locks index of the view lock, true unlocks it; nothing is drawn while it is locked.
  void SetShowAll(bool show, int index);
  void AddCullingMask(int layer_index);
  void RemoveCullingMask(int layer_index);
  void LockSceneEventIndex(int index);
  void UnlockSceneEventIndex(int index);
  engine::Camera* GetCamera() const { return com_camera_.Get(); }

  // Reports to scripts, screen positions as (x, y, 0) in pixels.
  Vector3Delegate SceneDownCall;
  IntVector3Delegate SceneHoldCall;
  Vector3Delegate SceneUpCall;  // kept for scripts, never called
  Vector3Delegate SceneDragStartCall;
  Vector3Delegate SceneDragUpdateCall;
  Vector3Delegate SceneDragStopCall;
  Vector3Delegate SceneClickCall;
  EmptyDelegate SceneZoomCall;
  EmptyDelegate SceneZoomStopCall;

  // The gestures both cameras answer alike: reports only, and they take the gesture.
  bool OnOneFingerStart(engine::Vector2 pos) override;
  bool OnOneFingerEnd(engine::Vector2 pos) override;
  bool OnDragStop(engine::Vector2 pos) override;
  bool OnPinchStop() override;

  GCLock scene_event_lock;
  GCLock show_all_lock;
  int32_t camera_culling_mask = 0;

 protected:
  // The class name the lock warnings carry.
  virtual const char* WarnName() const = 0;
  // A script report may go out: no scene event index is locked.
  bool Reporting() const { return !scene_event_lock.IsLocked(); }
  void ApplyCullingMask();
  // Calls a script report when set and not silenced.
  template <class D, class... A>
  void Report(const D& d, A... args) const {
    if (d && Reporting()) d(args...);
  }
  // Below lo gives lo, else above hi gives hi (so a range upside down pins to lo).
  static float Limit(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static engine::Vector3 At(engine::Vector2 p) { return {p.x, p.y, 0}; }

  engine::WeakRef<engine::Camera> com_camera_;
  engine::Vector3 drag_start_pos_{0};
  float pinch_distance_ = 0;
  engine::Vector3 pinch_center_{0};
};

}  // namespace host
