// A tween of the UI toolkit: drives one float from a start to an end value over a duration,
// then raises its completion and its kill notification (which carries an int chosen by the
// caller) and removes itself; Kill ends it early, optionally jumping to the end state first.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {

class UITween : public Component {
 public:
  using Apply = std::function<void(float)>;
  // Starts a tween on the scene object; apply receives each frame's value.
  static UITween* To(GameObject& target, float from, float to, float duration, Apply apply);
  // Moves the scene object's local position to `to`.
  static UITween* MoveLocal(GameObject& target, Vector3 to, float duration);

  void SetOnComplete(std::function<void()> f) { on_complete_ = std::move(f); }
  // Called once when the tween ends or is killed, with the given index.
  void SetOnKill(std::function<void(int)> f, int index) {
    on_kill_ = std::move(f);
    kill_index_ = index;
  }
  // Ends the tween now; with complete, it first takes its end value and raises completion.
  // A tween already ended does nothing.
  void Kill(bool complete);

  float duration() const { return duration_; }
  float elapsed() const { return elapsed_; }
  bool ended() const { return ended_; }

  void OnUpdate() override;

 private:
  void Finish(bool complete);

  float from_ = 0, to_ = 0, duration_ = 0, elapsed_ = 0;
  bool ended_ = false;
  Apply apply_;
  std::function<void()> on_complete_;
  std::function<void(int)> on_kill_;
  int kill_index_ = 0;
};

}  // namespace engine
