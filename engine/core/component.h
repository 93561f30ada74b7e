// Behaviour attached to a scene object, with the hooks the player calls: creation, start
// (before its first frame), per-frame, late, focus, pause, destroy and named messages.
#pragma once

#include <string>

#include "engine/core/object.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
 public:
  GameObject* gameObject() const { return owner_; }
  Transform& transform() const;
  bool enabled() const { return enabled_; }
  void set_enabled(bool e) { enabled_ = e; }
  // Enabled and its scene object active in the hierarchy.
  bool IsActiveAndEnabled() const;
  bool started() const { return started_; }

  virtual void OnCreate() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnDestroy() {}
  virtual void OnFocus(bool /*focus*/) {}
  virtual void OnPause(bool /*pause*/) {}
  // A message sent by name to the scene object; true when this component handled it.
  virtual bool OnMessage(const std::string& /*method*/, const std::string& /*arg*/) {
    return false;
  }

 private:
  friend class GameObject;
  friend class SceneManager;
  friend class Player;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool created_ = false;
};

}  // namespace engine
