// The UI stage as the first touch receiver: it takes a press that lands on a UI object and
// turns its release into the toolkit's click, so UI objects see every gesture first.
#pragma once

#include "host/input/touch_handler.h"

namespace host {

class UIStageHandler final : public TouchHandler {
 public:
  static const TouchHandlerRef& Ref();
  // Seats the stage in slot 0 when it is switched on and takes it out when switched off.
  static void OnStageSwitch(bool on);

  void ClearState() override { pressed_ = false; }
  bool OnMouseWheel(engine::Vector2, float) override { return false; }
  bool OnOneFingerStart(engine::Vector2 pos) override;
  bool OnOneFingerUpdate(engine::Vector2, float) override { return pressed_; }
  bool OnOneFingerEnd(engine::Vector2 pos) override;
  bool OnDragStart(engine::Vector2, engine::Vector2) override { return pressed_; }
  bool OnDragUpdate(engine::Vector2, engine::Vector2) override { return pressed_; }
  bool OnDragStop(engine::Vector2) override;
  bool OnPinchStart(engine::Vector2, float) override { return false; }
  bool OnPinchUpdate(float) override { return false; }
  bool OnPinchStop() override { return false; }

 private:
  bool pressed_ = false;
};

}  // namespace host
