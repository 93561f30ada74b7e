/*
 * Polls the engine's touches on each update, runs them through a small state machine and delivers
 * the gestures to receivers in shared slots. UpdateTouches copies the live touches, then branches
 * on their number: two or more pinch, one presses or drags, none ends the gesture. Gestures go
 * through Dispatch, where the first slot to answer true becomes the monopoly owner and hears the
 * rest alone. The owner is released by a later update that finds no gesture running, so it still
 * receives the closing callback. Slots, owner and touch lock live in Shared, the gesture state in
 * the component.
 */
#include "host/input/touch_input.h"

#include <cmath>
#include <exception>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/math/approx.h"
#include "host/frame/gc_io.h"

namespace host {

namespace {

void Warn(const std::string& text) {
  GCIO::Instance().WriteLine(text);
}

std::string StackText() {
  auto& f = TouchInput::shared().call_stack_text;
  return f ? f() : std::string();
}

bool Call(TouchHandler& h, TouchHandlerFunction f, engine::Vector2 v1, engine::Vector2 v2,
          float n) {
  using F = TouchHandlerFunction;
  // What v1 and v2 mean depends on the callback: a drag start carries the current point and then
  // the press point, while a drag update carries the drag's start and then the current point.
  switch (f) {
    case F::kOnMouseWheel:
      return h.OnMouseWheel(v1, n);
    case F::kOnOneFingerStart:
      return h.OnOneFingerStart(v1);
    case F::kOnOneFingerUpdate:
      return h.OnOneFingerUpdate(v1, n);
    case F::kOnOneFingerEnd:
      return h.OnOneFingerEnd(v1);
    case F::kOnDragStart:
      return h.OnDragStart(v1, v2);
    case F::kOnDragUpdate:
      return h.OnDragUpdate(v1, v2);
    case F::kOnDragStop:
      return h.OnDragStop(v1);
    case F::kOnPinchStart:
      return h.OnPinchStart(v1, n);
    case F::kOnPinchUpdate:
      return h.OnPinchUpdate(n);
    case F::kOnPinchStop:
      return h.OnPinchStop();
  }
  return false;
}

// A failing receiver must not stop the others or the frame.
bool SafeCall(TouchHandler& h, TouchHandlerFunction f, engine::Vector2 v1, engine::Vector2 v2,
              float n) {
  try {
    return Call(h, f, v1, v2, n);
  } catch (const std::exception& e) {
    Warn(std::string("GE_EXC TouchInput handler failed: ") + e.what());
    return false;
  }
}

void SafeClearState(TouchHandler& h) {
  try {
    h.ClearState();
  } catch (const std::exception& e) {
    Warn(std::string("GE_EXC TouchInput handler failed: ") + e.what());
  }
}

}  // namespace

TouchInput::Shared& TouchInput::shared() {
  static Shared* s = new Shared;
  return *s;
}

void TouchInput::ResetShared() {
  Shared& s = shared();
  auto stack = std::move(s.call_stack_text);
  auto listener = std::move(s.host_new_finger);
  s = Shared{};
  s.call_stack_text = std::move(stack);
  s.host_new_finger = std::move(listener);
}

void TouchInput::LockTouchIndex(int index) {
  if (!shared().touch_lock.LockIndex(index))
    Warn("GE_EXC TouchInput Lock index(" + std::to_string(index) + ")");
}

void TouchInput::UnlockTouchIndex(int index) {
  if (!shared().touch_lock.UnlockIndex(index))
    Warn("GE_EXC TouchInput Unlock index(" + std::to_string(index) + ")");
}

void TouchInput::SetMonopolyHandler(TouchHandlerRef handler) {
  // The old owner is taken out first: its ClearState may register again.
  TouchHandlerRef old = std::exchange(shared().monopoly_handler, TouchHandlerRef());
  // No owner is set during this call, so a nested call does not clear the same receiver again, and
  // the assignment below has the last word.
  if (TouchHandler* h = old.Get()) SafeClearState(*h);
  shared().monopoly_handler = std::move(handler);
}

void TouchInput::ClearOwnerState() {
  if (TouchHandler* h = shared().monopoly_handler.Get()) SafeClearState(*h);
}

void TouchInput::SetHandler(TouchHandlerRef handler, int index) {
  if (index < 0 || index >= kMaxHandler) return;
  shared().touch_handlers[static_cast<size_t>(index)] = std::move(handler);
  Warn("GE_EXC 游戏中推荐使用带权限管理的SetHandlerEx方法:\n" + StackText());
}

void TouchInput::SetHandlerEx(TouchHandlerRef handler, int index, TouchHandlerRef pwd) {
  if (index < 0 || index >= kMaxHandler) {
    Warn("GE_EXC 设置触摸索引太大:\n" + StackText());
    return;
  }
  TouchHandlerRef& slot = shared().touch_handlers[static_cast<size_t>(index)];
  // A copy, because releasing the owner below may run code that registers again and changes the
  // slot.
  TouchHandlerRef old = slot;
  // Receivers compare by identity and a gone one equals none, so clearing an already empty slot
  // ends here without a warning.
  if (handler == old) return;
  // pwd names the receiver being replaced. If it owns the current gesture it is cleared and
  // released first, or Dispatch would go on calling it after it left the slot.
  if (pwd && pwd == shared().monopoly_handler) SetMonopolyHandler(nullptr);
  slot = std::move(handler);
  // Taking an empty slot with a null pwd matches. A mismatch is only logged, since the slot has
  // been replaced by then.
  if (!(pwd == old)) Warn("GE_EXC 设置触摸索匹配错误:\n" + StackText());
}

bool TouchInput::Dispatch(TouchHandlerFunction function, engine::Vector2 v1, engine::Vector2 v2,
                          float number) {
  if (static_cast<int>(function) < 0 || static_cast<int>(function) > 9) return false;
  Shared& s = shared();
  if (!s.monopoly_handler.empty()) {
    // An owner that is gone takes the rest of its gesture with it: handing the middle of a
    // gesture to another receiver would give it a drag it never saw start.
    TouchHandlerRef owner = s.monopoly_handler;
    // The owner's answer is dropped: true from Dispatch means that a slot claimed the gesture in
    // this very call.
    if (TouchHandler* h = owner.Get()) SafeCall(*h, function, v1, v2, number);
    return false;
  }
  for (int i = 0; i < kMaxHandler; ++i) {
    // Copying the reference keeps an owned receiver alive even if its callback replaces the slot.
    TouchHandlerRef slot = s.touch_handlers[static_cast<size_t>(i)];
    TouchHandler* h = slot.Get();
    if (h && SafeCall(*h, function, v1, v2, number)) {
      s.monopoly_handler = slot;
      return true;
    }
  }
  return false;
}

void TouchInput::OnCreate() {
  engine::SceneManager::Instance().DontDestroyOnLoad(gameObject());
  touches_ = {};
  shared().monopoly_handler = nullptr;
  shared().touch_handlers = {};
  pinch_finger_id_0_ = pinch_finger_id_1_ = -1;
}

float TouchInput::PinchDistance(engine::Vector2 p0, engine::Vector2 p1) const {
  auto& app = engine::Application::Instance();
  // Each axis is scaled by the screen, so the distance does not depend on resolution: on 2000 by
  // 1000 pixels, fingers at (500, 500) and (1500, 500) are 0.5 apart.
  float dx = std::abs(p0.x - p1.x) / static_cast<float>(app.screenWidth());
  float dy = std::abs(p0.y - p1.y) / static_cast<float>(app.screenHeight());
  return std::sqrt(dx * dx + dy * dy);
}

void TouchInput::OneFingerStart(engine::Vector2 pos) {
  touch_state_ = TouchState::kDown;
  down_pos_ = pos;
  down_time_ = engine::Time::RealtimeSinceStartup();
  Dispatch(TouchHandlerFunction::kOnOneFingerStart, pos, {}, 0);
}

void TouchInput::OneFingerUpdate(engine::Vector2 pos) {
  // Subtracted as double and narrowed afterwards, which keeps short holds precise however long the
  // program has run.
  double duration = engine::Time::RealtimeSinceStartup() - down_time_;
  if (duration < 0) duration = 0;
  Dispatch(TouchHandlerFunction::kOnOneFingerUpdate, pos, {}, static_cast<float>(duration));
}

void TouchInput::PinchStart(int a, int b) {
  touch_state_ = TouchState::kPinching;
  engine::Vector2 p0 = touches_[static_cast<size_t>(a)].position;
  engine::Vector2 p1 = touches_[static_cast<size_t>(b)].position;
  Dispatch(TouchHandlerFunction::kOnPinchStart, (p0 + p1) * 0.5f, {}, PinchDistance(p0, p1));
}

void TouchInput::PinchUpdate(int a, int b) {
  Dispatch(TouchHandlerFunction::kOnPinchUpdate, {}, {},
           PinchDistance(touches_[static_cast<size_t>(a)].position,
                         touches_[static_cast<size_t>(b)].position));
}

void TouchInput::PinchStop() {
  // Reached once when a pinch drops to one finger and again when the last one lifts; the cleared
  // ids make the second call silent.
  if (pinch_finger_id_0_ == -1 && pinch_finger_id_1_ == -1) return;
  pinch_finger_id_0_ = pinch_finger_id_1_ = -1;
  Dispatch(TouchHandlerFunction::kOnPinchStop, {}, {}, 0);
}

void TouchInput::OnUpdate() {
  if (shared().touch_lock.IsLocked()) return;
  UpdateTouches();
  // The desktop player has a wheel; polling it where there is none costs nothing.
  UpdateMouseWheel();
}

void TouchInput::UpdateTouches() {
  Shared& s = shared();

  int prev = cur_touch_count_;
  cur_touch_count_ = 0;
  for (const engine::Touch& t : engine::Input::Instance().touches()) {
    if (t.phase == engine::TouchPhase::kEnded || t.phase == engine::TouchPhase::kCanceled) continue;
    // prev starts as the last update's count and grows with each new finger, so two fingers
    // landing together on an empty screen report 0 and 1, and a third reports nothing.
    if (prev <= 1 && t.phase == engine::TouchPhase::kBegan) {
      const engine::Vector3 at(t.position.x, t.position.y, 0);
      if (s.new_finger_delegate) s.new_finger_delegate(prev, at);
      if (s.host_new_finger) s.host_new_finger(prev, at);
      ++prev;
    }
    touches_[static_cast<size_t>(cur_touch_count_++)] = t;
    if (cur_touch_count_ == kMaxStored) break;
  }

  if (cur_touch_count_ == 1) {
    if (touches_[0].fingerId != last_touch_click_finger_id_) {
      ++touch_click_cnt_;
      last_touch_click_finger_id_ = touches_[0].fingerId;
    }
  } else {
    ++touch_click_cnt_;
    last_touch_click_finger_id_ = -1;
  }

  if (touch_state_ == TouchState::kNone) SetMonopolyHandler(nullptr);
  // An invalidated gesture stays mute until no finger is left; the branch for zero touches clears
  // the flag.
  if (cur_touch_count_ > 0 && s.invalid_state) return;

  if (cur_touch_count_ >= 2) {
    if (touch_state_ == TouchState::kDown || touch_state_ == TouchState::kDragging)
      ClearOwnerState();
    int i0 = -1, i1 = -1;
    for (int i = 0; i < cur_touch_count_; ++i) {
      int id = touches_[static_cast<size_t>(i)].fingerId;
      if (id == pinch_finger_id_0_)
        i0 = i;
      else if (id == pinch_finger_id_1_)
        i1 = i;
    }
    // A pinch goes on while both remembered fingers are present. Losing one restarts it with the
    // other and the first remaining touch: with ids 1 and 2 remembered and 2 and 5 present, i1 is
    // 0, so o is 1 and finger 5 takes the first place.
    if (i0 < 0 && i1 < 0) {
      pinch_finger_id_0_ = touches_[0].fingerId;
      pinch_finger_id_1_ = touches_[1].fingerId;
      PinchStart(0, 1);
    } else if (i0 < 0) {
      int o = i1 == 0 ? 1 : 0;
      pinch_finger_id_0_ = touches_[static_cast<size_t>(o)].fingerId;
      PinchStart(o, i1);
    } else if (i1 < 0) {
      int o = i0 == 0 ? 1 : 0;
      pinch_finger_id_1_ = touches_[static_cast<size_t>(o)].fingerId;
      PinchStart(i0, o);
    } else {
      PinchUpdate(i0, i1);
    }
  } else if (cur_touch_count_ == 1) {
    const engine::Touch t = touches_[0];
    switch (touch_state_) {
      case TouchState::kDown: {
        if (t.fingerId != one_finger_id_) {
          ClearOwnerState();
          OneFingerStart(t.position);
        }
        auto& app = engine::Application::Instance();
        engine::Vector2 move = t.position - down_pos_;
        move.x /= static_cast<float>(app.screenWidth());
        move.y /= static_cast<float>(app.screenHeight());
        // With the default ratio of 0.05 on a 1000 by 500 screen, moving 30 pixels across and 10
        // up gives about 0.036 and stays a hold; 60 across gives 0.06 and starts a drag.
        if (std::sqrt(move.x * move.x + move.y * move.y) >= s.drag_start_distance_ratio) {
          touch_state_ = TouchState::kDragging;
          drag_start_pos_ = t.position;
          Dispatch(TouchHandlerFunction::kOnDragStart, t.position, down_pos_, 0);
        } else {
          OneFingerUpdate(t.position);
        }
        break;
      }
      case TouchState::kDragging:
        if (t.fingerId == one_finger_id_)
          Dispatch(TouchHandlerFunction::kOnDragUpdate, drag_start_pos_, t.position, 0);
        else
          OneFingerStart(t.position);
        break;
      case TouchState::kPinching:
        // The state stays pinching, so the remaining finger starts no press or drag until all are
        // lifted.
        PinchStop();
        break;
      case TouchState::kNone:
        OneFingerStart(t.position);
        break;
    }
    one_finger_id_ = t.fingerId;
  } else {
    TouchState old = touch_state_;
    s.invalid_state = false;
    touch_state_ = TouchState::kNone;
    switch (old) {
      case TouchState::kDown:
        // Ended touches are not copied, so entry 0 still holds the finger's last live position.
        Dispatch(TouchHandlerFunction::kOnOneFingerEnd, touches_[0].position, {}, 0);
        break;
      case TouchState::kDragging:
        Dispatch(TouchHandlerFunction::kOnDragStop, touches_[0].position, {}, 0);
        break;
      case TouchState::kPinching:
        PinchStop();
        break;
      case TouchState::kNone:
        break;
    }
  }
}

void TouchInput::UpdateMouseWheel() {
  float axis = engine::Input::Instance().mouseScrollDelta();
  if (engine::Approximately(axis, 0.f)) return;
  engine::Vector2 p = engine::Input::Instance().mousePosition();
  auto& app = engine::Application::Instance();
  if (p.x >= 0 && p.x <= static_cast<float>(app.screenWidth()) && p.y >= 0 &&
      p.y <= static_cast<float>(app.screenHeight()))
    Dispatch(TouchHandlerFunction::kOnMouseWheel, p, {}, axis);
}

}  // namespace host
