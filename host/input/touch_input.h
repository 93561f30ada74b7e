// Turns the engine's touches into gestures (press, hold, release, drag, pinch, wheel) and
// delivers them to the receivers in three handler slots, the first taker owning the rest.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/input/input.h"
#include "host/frame/delegate.h"
#include "host/frame/gc_lock.h"
#include "host/input/touch_handler.h"

namespace host {

enum class TouchState { kNone = 0, kDown = 1, kDragging = 2, kPinching = 3 };

using NewFingerDelegate = Delegate<int32_t, engine::Vector3>;

class TouchInput : public engine::Component {
 public:
  static constexpr int kMaxFinger = 5;
  static constexpr int kMaxHandler = 3;
  static constexpr int kMaxStored = 4;

  // The process-wide part: slots, owner, lock and the new-finger notification.
  struct Shared {
    float drag_start_distance_ratio = 0.05f;
    std::array<TouchHandlerRef, kMaxHandler> touch_handlers;
    TouchHandlerRef monopoly_handler;
    GCLock touch_lock;
    NewFingerDelegate new_finger_delegate;
    bool invalid_state = false;
    // Renders the current call stack for the registration warnings (the script bridge
    // sets it to the scripts' traceback).
    std::function<std::string()> call_stack_text;
    // The host's own listener for new fingers (the host helpers'), told after the delegate;
    // scripts replacing the delegate do not remove it.
    std::function<void(int32_t, engine::Vector3)> host_new_finger;
  };
  static Shared& shared();
  // Back to the start state (tests); the call-stack renderer and the host listener stay.
  static void ResetShared();

  static GCLock& GetTouchLock() { return shared().touch_lock; }
  static void LockTouchIndex(int index);
  static void UnlockTouchIndex(int index);
  static void SetMonopolyHandler(TouchHandlerRef handler);
  static TouchHandlerRef GetMonopolyHandler() { return shared().monopoly_handler; }
  static void SetInvalideState() { shared().invalid_state = true; }
  static void SetHandler(TouchHandlerRef handler, int index);
  static void SetHandlerEx(TouchHandlerRef handler, int index, TouchHandlerRef pwd);
  // Calls one gesture callback: on the owner alone, or on the slots in order until one
  // takes it. A receiver that fails is logged and counts as not taking it.
  static bool Dispatch(TouchHandlerFunction function, engine::Vector2 v1, engine::Vector2 v2,
                       float number);

  void OnCreate() override;
  void OnUpdate() override;
  // The wheel poll of desktop players: dispatches a wheel turn over the screen.
  void UpdateMouseWheel();

  int32_t TouchClickCnt() const { return touch_click_cnt_; }
  TouchState touchState() const { return touch_state_; }

 private:
  void UpdateTouches();
  void OneFingerStart(engine::Vector2 pos);
  void OneFingerUpdate(engine::Vector2 pos);
  void PinchStart(int a, int b);
  void PinchUpdate(int a, int b);
  void PinchStop();
  float PinchDistance(engine::Vector2 p0, engine::Vector2 p1) const;
  static void ClearOwnerState();

  TouchState touch_state_ = TouchState::kNone;
  std::array<engine::Touch, kMaxFinger> touches_{};
  int cur_touch_count_ = 0;
  int32_t touch_click_cnt_ = 0;
  int32_t last_touch_click_finger_id_ = 0;
  engine::Vector2 down_pos_{0};
  double down_time_ = 0;
  int one_finger_id_ = 0;
  engine::Vector2 drag_start_pos_{0};
  int pinch_finger_id_0_ = -1, pinch_finger_id_1_ = -1;
};

}  // namespace host
