// The UI toolkit's objects: names, the sibling name and three int64 slots that the host
// keeps on them, a rectangle in the parent's space, and click listeners with their context.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/types.h"
#include "engine/ui/ui_strings.h"

namespace engine::ui {

class GObject;
class GComponent;
class GTextField;

// What a listener is told: the object it listens on (sender), the object under the touch
// (initiator), and a flag that stops the event from bubbling further up.
struct EventContext {
  std::string type;
  GObject* sender = nullptr;
  GObject* initiator = nullptr;
  bool propagation_stopped = false;
  void StopPropagation() { propagation_stopped = true; }
};

// A list of callbacks for one event of one object. Called over a copy, so a callback may
// change the list while it runs.
class EventListener {
 public:
  using Callback = std::function<void(EventContext&)>;
  // Replaces every callback with this one.
  void Set(Callback cb);
  void Add(Callback cb);
  void Clear() { callbacks_.clear(); }
  bool empty() const { return callbacks_.empty(); }
  void Call(EventContext& context) const;

 private:
  std::vector<Callback> callbacks_;
};

// The host's hooks into the toolkit's event reporting: asked before an event is reported,
// then told of it with the object the event happened on.
struct UIEventHooks {
  static UIEventHooks& Instance();
  std::function<bool(const std::string& event_type)> has_event_type;
  std::function<void(GObject* object, const std::string& event_type)> on_event;
};

class GObject : public engine::Object {
 public:
  GObject() = default;
  ~GObject() override = default;

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  GComponent* parent() const { return parent_; }

  float x() const { return x_; }
  float y() const { return y_; }
  float width() const { return width_; }
  float height() const { return height_; }
  void SetPosition(float x, float y) {
    x_ = x;
    y_ = y;
  }
  void SetSize(float w, float h) {
    width_ = w;
    height_ = h;
  }
  // Sizes the object to the UI root (the whole screen in UI units) at the root's origin.
  void MakeFullScreen();
  bool visible() const { return visible_; }
  void set_visible(bool v) { visible_ = v; }
  bool touchable() const { return touchable_; }
  void set_touchable(bool t) { touchable_ = t; }
  // Position of the object's origin in UI root space.
  Vector2 LocalToRoot(Vector2 local) const;

  GComponent* asCom();
  GTextField* asTextField();

  // Reports event_type on this object to the host when the host asked for that type.
  void NotifyEvent(const std::string& event_type);

  // A name the game gives the object among its siblings (top-level windows use it).
  std::string brother_name;
  // Three int64 values the host stores on an object (coded items).
  std::array<int64_t, 3> long_slots{};
  EventListener onClick;
  // Drawing settings taken from the toolkit's per-class settings when the object is built.
  int sortingLayerID = 0;
  std::string shader;
  // What pictures show of it: images and graphs fill their rectangle with color; texts and
  // titles are drawn in color at fontSize.
  bool fillsRect = false;
  Color color{1, 1, 1, 1};
  float fontSize = 12;
  // The replacement texts of this object, when its package has text tables.
  std::shared_ptr<const StringElement> ele;
  // On an object made from a package item: that item's replacement texts, or none.
  std::shared_ptr<const ItemStrings> pis;

 private:
  friend class GComponent;
  std::string name_;
  GComponent* parent_ = nullptr;
  float x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool touchable_ = true;
};

class GTextField : public GObject {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string t) { text_ = std::move(t); }

 private:
  std::string text_;
};

}  // namespace engine::ui
