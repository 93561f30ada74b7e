// The skeletal-animation stand-in: a figure with named skins, a skeleton colour and an
// animation state that plays named animations of known durations and raises a completion
// event with the animation's name each time one ends (each loop of a looping one).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/component.h"
#include "engine/math/types.h"

namespace engine {

class SkeletonAnimation : public Component {
 public:
  using CompleteListener = std::function<void(const std::string& animation)>;

  void AddSkin(const std::string& name) { skins_.insert(name); }
  // False, and the skin unchanged, when the figure has no skin of that name.
  bool SetSkin(const std::string& name);
  const std::string& skin() const { return skin_; }

  Color skeletonColor{1, 1, 1, 1};

  void AddAnimation(const std::string& name, float duration) { durations_[name] = duration; }
  // False, and nothing changes, for an unknown animation.
  bool SetAnimation(const std::string& name, bool loop);
  const std::string& animation() const { return current_; }
  float animationTime() const { return time_; }

  // Subscribes to the completion event; returns the id that removes the subscription.
  int AddCompleteListener(CompleteListener listener);
  void RemoveCompleteListener(int id) { listeners_.erase(id); }
  size_t completeListenerCount() const { return listeners_.size(); }

  void OnUpdate() override;

 private:
  void RaiseComplete(const std::string& name);

  std::set<std::string> skins_;
  std::string skin_;
  std::map<std::string, float> durations_;
  std::string current_;
  float duration_ = 0;
  float time_ = 0;
  bool loop_ = false;
  bool playing_ = false;
  int next_listener_ = 1;
  std::map<int, std::shared_ptr<CompleteListener>> listeners_;
};

}  // namespace engine
