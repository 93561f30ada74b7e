/*
 * Moves an object's local position over time. Advance uses up the delay, captures the start
 * position once, adds to the elapsed time and has Apply turn it into an eased position. Reaching
 * the end of the last loop, or a completing Kill, applies the end state and then calls Finish,
 * which raises the callback.
 */
#include "engine/anim/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine {

float EaseValue(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::kLinear:
      return t;
    case Ease::kInQuad:
      return t * t;
    case Ease::kOutQuad:
      return t * (2 - t);
    case Ease::kInOutQuad:
      // Both halves meet at t = 0.5: 2 * 0.25 = 0.5 and -1 + 3 * 0.5 = 0.5.
      return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
  }
  return t;
}

Tween* Tween::LocalMove(GameObject* target, Vector3 to, float duration) {
  if (!target) return nullptr;
  Tween* t = target->AddComponent<Tween>();
  t->to_ = to;
  t->duration_ = duration < 0 ? 0 : duration;
  return t;
}

float Tween::FrameDelta() {
  return Time::DeltaTime();
}

void Tween::Advance(float dt) {
  if (finished_ || !gameObject()) return;
  if (delay_ > 0) {
    delay_ -= dt;
    if (delay_ > 0) return;
    // With 0.1 s of delay left and a frame of 0.25 s, delay_ becomes -0.15 and the move starts
    // with 0.15 s.
    dt = -delay_;  // the rest of the frame after the delay
    delay_ = 0;
  }
  if (!begun_) {
    begun_ = true;
    from_ = transform().localPosition();
  }
  elapsed_ += dt;
  float total = duration_ * static_cast<float>(loops_);
  // A hair of tolerance: frame times summed in float would otherwise cost an extra frame.
  if (elapsed_ >= total - 1e-5f) {
    Apply(total);
    Finish();
    return;
  }
  Apply(elapsed_);
}

void Tween::Apply(float elapsed) {
  float p = 1;
  int loop = loops_ - 1;
  if (duration_ > 0) {
    // The cap keeps the very end in the last loop: duration 2, 3 loops and elapsed 6 give floor 3,
    // capped to 2, so p = (6 - 4) / 2 = 1.
    loop = std::min(static_cast<int>(std::floor(elapsed / duration_)), loops_ - 1);
    p = std::min(1.0f, (elapsed - static_cast<float>(loop) * duration_) / duration_);
  }
  float e = EaseValue(ease_, p);
  // Odd loops run backwards, so a yoyo with an even loop count ends at from_.
  if (loop_type_ == LoopType::kYoyo && loop % 2 == 1) e = 1 - e;
  transform().SetLocalPosition(from_ + (to_ - from_) * e);
}

void Tween::Finish() {
  finished_ = true;
  SceneManager::Instance().Destroy(this);
  // Moved out first: the callback may start another tween on the same object.
  auto done = std::move(on_complete_);
  on_complete_ = nullptr;
  if (done) done();
}

void Tween::Kill(bool complete) {
  if (finished_) return;
  if (complete) {
    // Killed before it began, the tween has no start position yet, and an even yoyo ends there.
    if (!begun_) from_ = transform().localPosition();
    Apply(duration_ * static_cast<float>(loops_));
    Finish();
    return;
  }
  finished_ = true;
  on_complete_ = nullptr;
  SceneManager::Instance().Destroy(this);
}

}  // namespace engine
