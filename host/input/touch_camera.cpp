/*
 * Holds touch slot 1 while the camera is in use and passes one-finger, drag-stop and pinch-stop
 * gestures on as script reports. Two locks act apart: scene_event_lock silences the reports while
 * the gestures are still taken, and show_all_lock empties the drawn mask. Mask and view changes
 * end in ApplyCullingMask, which works out the engine camera's mask from the lock and the stored
 * layers.
 */
#include "host/input/touch_camera.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "host/frame/gc_io.h"
#include "host/input/touch_input.h"

namespace host {

void TouchCamera::OnCreate() {
  engine::SceneManager::Instance().DontDestroyOnLoad(gameObject());
  com_camera_ = gameObject()->GetComponent<engine::Camera>();
}

void TouchCamera::SetUse(bool use) {
  if (engine::Camera* c = GetCamera()) c->set_enabled(use);
  if (use)
    TouchInput::SetHandlerEx(TouchHandlerRef::Of(this), kTouchHandlerIndex, nullptr);
  else
    TouchInput::SetHandlerEx(nullptr, kTouchHandlerIndex, TouchHandlerRef::Of(this));
}

void TouchCamera::ApplyCullingMask() {
  // The stored mask outlives a locked view, so layers changed meanwhile show up once the lock
  // opens.
  if (engine::Camera* c = GetCamera())
    c->cullingMask = show_all_lock.IsLocked() ? 0 : camera_culling_mask;
}

void TouchCamera::SetShowAll(bool show, int index) {
  if (show)
    show_all_lock.UnlockIndex(index);
  else
    show_all_lock.LockIndex(index);
  ApplyCullingMask();
}

void TouchCamera::AddCullingMask(int layer_index) {
  // The double modulo wraps the index into 0 to 31: 33 gives bit 1 and -1 gives bit 31.
  camera_culling_mask |= static_cast<int32_t>(1u << (((layer_index % 32) + 32) % 32));
  ApplyCullingMask();
}

void TouchCamera::RemoveCullingMask(int layer_index) {
  camera_culling_mask &= ~static_cast<int32_t>(1u << (((layer_index % 32) + 32) % 32));
  ApplyCullingMask();
}

bool TouchCamera::OnOneFingerStart(engine::Vector2 pos) {
  Report(SceneDownCall, At(pos));
  return true;
}

bool TouchCamera::OnOneFingerEnd(engine::Vector2 pos) {
  // UpdateTouches sends this only while the gesture is still a press, not a drag or pinch, so it
  // reports a click.
  Report(SceneClickCall, At(pos));
  return true;
}

bool TouchCamera::OnDragStop(engine::Vector2 pos) {
  Report(SceneDragStopCall, At(pos));
  return true;
}

bool TouchCamera::OnPinchStop() {
  Report(SceneZoomStopCall);
  return true;
}

void TouchCamera::LockSceneEventIndex(int index) {
  if (!scene_event_lock.LockIndex(index))
    GCIO::Instance().WriteLine(std::string("GE_EXC ") + WarnName() + " Lock index(" +
                               std::to_string(index) + ")");
}

void TouchCamera::UnlockSceneEventIndex(int index) {
  if (!scene_event_lock.UnlockIndex(index))
    GCIO::Instance().WriteLine(std::string("GE_EXC ") + WarnName() + " Unlock index(" +
                               std::to_string(index) + ")");
}

}  // namespace host
