/*
 * Turns a press and release on a UI object into a toolkit click, with pressed_ carrying the press
 * from one callback to the next.
 */
#include "host/input/ui_stage_handler.h"

#include <memory>

#include "engine/ui/ui_root.h"
#include "host/input/touch_input.h"

namespace host {

const TouchHandlerRef& UIStageHandler::Ref() {
  // One lasting reference serves for both seating and removal, so the identities match.
  static const TouchHandlerRef* r =
      new TouchHandlerRef(TouchHandlerRef::Owned(std::make_shared<UIStageHandler>()));
  return *r;
}

void UIStageHandler::OnStageSwitch(bool on) {
  if (on)
    TouchInput::SetHandlerEx(Ref(), 0, nullptr);
  else
    TouchInput::SetHandlerEx(nullptr, 0, Ref());
}

bool UIStageHandler::OnOneFingerStart(engine::Vector2 pos) {
  auto& root = engine::ui::UIRoot::Instance();
  // Getting the root itself back means that no UI object was hit, and the press goes on to the
  // next slot.
  pressed_ = root.stageOn() && root.ObjectAtScreen(pos) != &root;
  return pressed_;
}

bool UIStageHandler::OnOneFingerEnd(engine::Vector2 pos) {
  if (pressed_) engine::ui::UIRoot::Instance().ClickAtScreen(pos);
  pressed_ = false;
  return true;
}

bool UIStageHandler::OnDragStop(engine::Vector2) {
  // A press that turned into a drag is no click.
  pressed_ = false;
  return true;
}

}  // namespace host
