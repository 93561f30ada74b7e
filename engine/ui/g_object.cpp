/*
 * Implements listener lists, the host's event hooks and the position and type helpers of UI
 * objects. Events take two separate routes: EventListener::Call runs the callbacks of one list,
 * while NotifyEvent goes to the process-wide hooks and does not touch those lists.
 */
#include "engine/ui/g_object.h"

#include "engine/ui/g_component.h"
#include "engine/ui/ui_root.h"

namespace engine::ui {

void EventListener::Set(Callback cb) {
  callbacks_.clear();
  if (cb) callbacks_.push_back(std::move(cb));
}

void EventListener::Add(Callback cb) {
  if (cb) callbacks_.push_back(std::move(cb));
}

void EventListener::Call(EventContext& context) const {
  // A callback added during the call first runs at the next one.
  std::vector<Callback> snapshot = callbacks_;
  for (const Callback& cb : snapshot) cb(context);
}

UIEventHooks& UIEventHooks::Instance() {
  static UIEventHooks* p = new UIEventHooks;
  return *p;
}

void GObject::MakeFullScreen() {
  UIRoot& root = UIRoot::Instance();
  root.FitScreen();
  SetPosition(0, 0);
  SetSize(root.width(), root.height());
}

Vector2 GObject::LocalToRoot(Vector2 local) const {
  Vector2 p = local;
  // An object without a parent ends the walk and its own position is not added, so a root's offset
  // does not count.
  for (const GObject* o = this; o && o->parent_; o = o->parent_) p += Vector2(o->x_, o->y_);
  return p;
}

GComponent* GObject::asCom() {
  return dynamic_cast<GComponent*>(this);
}

GTextField* GObject::asTextField() {
  return dynamic_cast<GTextField*>(this);
}

void GObject::NotifyEvent(const std::string& event_type) {
  UIEventHooks& hooks = UIEventHooks::Instance();
  if (hooks.has_event_type && hooks.on_event && hooks.has_event_type(event_type))
    hooks.on_event(this, event_type);
}

}  // namespace engine::ui
