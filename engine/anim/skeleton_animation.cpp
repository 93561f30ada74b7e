#include "engine/anim/skeleton_animation.h"

#include <vector>

#include "engine/core/time.h"

namespace engine {

bool SkeletonAnimation::SetSkin(const std::string& name) {
  if (!skins_.count(name)) return false;
  skin_ = name;
  return true;
}

bool SkeletonAnimation::SetAnimation(const std::string& name, bool loop) {
  auto it = durations_.find(name);
  if (it == durations_.end()) return false;
  current_ = name;
  duration_ = it->second;
  time_ = 0;
  loop_ = loop;
  playing_ = true;
  return true;
}

int SkeletonAnimation::AddCompleteListener(CompleteListener listener) {
  const int id = next_listener_++;
  listeners_[id] = std::make_shared<CompleteListener>(std::move(listener));
  return id;
}

void SkeletonAnimation::OnUpdate() {
  if (!playing_) return;
  time_ += Time::DeltaTime();
  if (duration_ <= 0) {
    // An animation without length completes once and stays.
    playing_ = false;
    RaiseComplete(current_);
    return;
  }
  while (playing_ && time_ >= duration_) {
    const std::string name = current_;
    if (loop_) {
      time_ -= duration_;
    } else {
      time_ = duration_;
      playing_ = false;
    }
    RaiseComplete(name);
  }
}

void SkeletonAnimation::RaiseComplete(const std::string& name) {
  // Listeners may subscribe or unsubscribe while the event runs: walk a copy, and skip an
  // entry removed by an earlier listener of the same walk.
  std::vector<std::pair<int, std::shared_ptr<CompleteListener>>> walk(listeners_.begin(),
                                                                      listeners_.end());
  for (auto& [id, fn] : walk)
    if (listeners_.count(id)) (*fn)(name);
}

}  // namespace engine
