// What the gesture-driven cameras share: their engine camera, the touch slot they take while
// in use, the view lock and drawn layers, and the lock that silences their script reports.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/render/camera.h"
#include "host/frame/gc_lock.h"
#include "host/input/touch_handler.h"

namespace host {

class TouchCamera : public engine::Component, public TouchHandler {
 public:
  static constexpr int kTouchHandlerIndex = 1;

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

  GCLock scene_event_lock;
  GCLock show_all_lock;
  int32_t camera_culling_mask = 0;

 protected:
  // The class name the lock warnings carry.
  virtual const char* WarnName() const = 0;
  // A script report may go out: no scene event index is locked.
  bool Reporting() const { return !scene_event_lock.IsLocked(); }
  void ApplyCullingMask();
  engine::WeakRef<engine::Camera> com_camera_;
};

}  // namespace host
