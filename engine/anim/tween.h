// The tweening library stand-in: local-move tweens on scaled frame time, with a start delay,
// restart or yoyo loops, easing and a completion callback; a tween dies with its target.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/math/types.h"

namespace engine {

class GameObject;

enum class Ease { kLinear, kInQuad, kOutQuad, kInOutQuad };
// The library's default when a tween sets none.
inline constexpr Ease kDefaultEase = Ease::kOutQuad;
// Eased progress of t in [0, 1].
float EaseValue(Ease ease, float t);

enum class LoopType { kRestart, kYoyo };

// Lives as a component on the object it moves, so destroying the object kills the tween
// without its completion callback. Removes itself after completing.
class Tween : public Component {
 public:
  // Tweens target's local position from where it is when the tween starts (after its delay)
  // to `to`, over `duration` seconds.
  static Tween* LocalMove(GameObject* target, Vector3 to, float duration);

  Tween* SetDelay(float seconds) {
    delay_ = seconds;
    return this;
  }
  // loops < 1 counts as 1; each loop lasts the duration; yoyo runs every second loop back.
  Tween* SetLoops(int loops, LoopType type = LoopType::kRestart) {
    loops_ = loops < 1 ? 1 : loops;
    loop_type_ = type;
    return this;
  }
  Tween* SetEase(Ease ease) {
    ease_ = ease;
    return this;
  }
  Tween* OnComplete(std::function<void()> done) {
    on_complete_ = std::move(done);
    return this;
  }
  // Stops the tween where it is; with complete, first jumps to the end and calls back.
  void Kill(bool complete = false);
  bool IsPlaying() const { return !finished_; }
  // Advances by the frame's scaled time.
  void OnUpdate() override { Advance(FrameDelta()); }
  // Advances by dt seconds (the frame update uses the scaled delta time).
  void Advance(float dt);

 private:
  static float FrameDelta();
  void Apply(float elapsed);
  void Finish();

  Vector3 to_{0};
  Vector3 from_{0};
  float duration_ = 0;
  float delay_ = 0;
  float elapsed_ = 0;
  int loops_ = 1;
  LoopType loop_type_ = LoopType::kRestart;
  Ease ease_ = kDefaultEase;
  bool begun_ = false;
  bool finished_ = false;
  std::function<void()> on_complete_;
};

}  // namespace engine
