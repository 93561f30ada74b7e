// The receiver of touch gestures, and the weak reference by which the handler slots, the
// monopoly owner and the cameras' users hold one: a receiver that is gone reads as none.
#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/math/types.h"

namespace host {

// The gesture callbacks with their script-visible values.
enum class TouchHandlerFunction {
  kOnMouseWheel = 0,
  kOnOneFingerStart = 1,
  kOnOneFingerUpdate = 2,
  kOnOneFingerEnd = 3,
  kOnDragStart = 4,
  kOnDragUpdate = 5,
  kOnDragStop = 6,
  kOnPinchStart = 7,
  kOnPinchUpdate = 8,
  kOnPinchStop = 9,
};

// true from a callback: this receiver takes the rest of the gesture.
class TouchHandler {
 public:
  virtual ~TouchHandler() = default;
  virtual void ClearState() = 0;
  virtual bool OnMouseWheel(engine::Vector2 pos, float delta) = 0;
  virtual bool OnOneFingerStart(engine::Vector2 pos) = 0;
  virtual bool OnOneFingerUpdate(engine::Vector2 pos, float duration) = 0;
  virtual bool OnOneFingerEnd(engine::Vector2 pos) = 0;
  virtual bool OnDragStart(engine::Vector2 drag_start_pos, engine::Vector2 down_pos) = 0;
  virtual bool OnDragUpdate(engine::Vector2 start, engine::Vector2 cur) = 0;
  virtual bool OnDragStop(engine::Vector2 pos) = 0;
  virtual bool OnPinchStart(engine::Vector2 center, float distance) = 0;
  virtual bool OnPinchUpdate(float distance) = 0;
  virtual bool OnPinchStop() = 0;

  // What the receiver stands for (a script object for a script receiver); two references
  // are the same receiver when their identities are equal.
  virtual const void* Identity() const { return this; }
  // False once what it stands for is gone.
  virtual bool Alive() const { return true; }
};

class TouchHandlerRef {
 public:
  TouchHandlerRef() = default;
  TouchHandlerRef(std::nullptr_t) {}  // NOLINT: none, like a null pointer
  // A receiver that lives in a scene (a component): none once destroyed.
  template <class T>
  static TouchHandlerRef Of(T* component) {
    TouchHandlerRef r;
    if (!component) return r;
    r.handler_ = component;
    r.object_ = component;
    r.ticket_ = component->Ticket();
    return r;
  }
  // A receiver kept alive by the reference itself; it tells through Alive() when what it
  // stands for is gone.
  static TouchHandlerRef Owned(std::shared_ptr<TouchHandler> handler) {
    TouchHandlerRef r;
    r.handler_ = handler.get();
    r.owned_ = std::move(handler);
    return r;
  }

  // The live receiver, or null.
  TouchHandler* Get() const {
    if (!handler_) return nullptr;
    if (object_ && (!engine::LifeTable::Alive(ticket_) || object_->IsDestroyed())) return nullptr;
    return handler_->Alive() ? handler_ : nullptr;
  }
  const void* Identity() const {
    TouchHandler* h = Get();
    return h ? h->Identity() : nullptr;
  }
  explicit operator bool() const { return Get() != nullptr; }
  // Nothing was ever referred to (a receiver that is gone still counts as referred to).
  bool empty() const { return handler_ == nullptr; }
  bool operator==(const TouchHandlerRef& o) const { return Identity() == o.Identity(); }

 private:
  TouchHandler* handler_ = nullptr;
  const engine::Object* object_ = nullptr;
  engine::LifeTable::Ticket ticket_;
  std::shared_ptr<TouchHandler> owned_;
};

}  // namespace host
