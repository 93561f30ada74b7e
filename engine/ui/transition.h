// UI transitions: timed effects of a component that scripts play with a callback called once
// the effect completes; advanced each frame by a pump of the toolkit, in scaled time.
#pragma once

#include <functional>
#include <string>

namespace engine::ui {

class Transition {
 public:
  Transition(std::string name, float duration);
  ~Transition();
  Transition(const Transition&) = delete;
  Transition& operator=(const Transition&) = delete;

  const std::string& name() const { return name_; }
  float duration() const { return duration_; }
  bool playing() const { return playing_; }
  // Starts from the beginning; a play under way ends without its callback.
  void Play(std::function<void()> on_complete);
  // Ends a play under way without calling its callback.
  void Stop();
  // Advances every playing transition by dt seconds; completed ones call their callbacks.
  static void StepAll(float dt);

 private:
  void Step(float dt);
  std::string name_;
  float duration_;
  float elapsed_ = 0;
  bool playing_ = false;
  std::function<void()> on_complete_;
};

}  // namespace engine::ui
