/*
 * Drives one float through a caller's function until the duration has passed. To applies the start
 * value at once and OnUpdate applies linear values in between. The natural end and Kill both go
 * through Finish, which acts only once.
 */
#include "engine/anim/ui_tween.h"

#include <algorithm>
#include <memory>

#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine {

UITween* UITween::To(GameObject& target, float from, float to, float duration, Apply apply) {
  auto* t = target.AddComponent<UITween>();
  t->from_ = from;
  t->to_ = to;
  t->duration_ = std::max(0.0f, duration);
  t->apply_ = std::move(apply);
  if (t->apply_) t->apply_(from);
  return t;
}

UITween* UITween::MoveLocal(GameObject& target, Vector3 to, float duration) {
  // The callback holds a weak reference and asks for the live object on each call, so it does
  // nothing once the target is gone.
  WeakRef<GameObject> ref(&target);
  const Vector3 from = target.transform().localPosition();
  return To(target, 0, 1, duration, [ref, from, to](float s) {
    if (GameObject* go = ref.GetLive()) go->transform().SetLocalPosition(from + (to - from) * s);
  });
}

void UITween::OnUpdate() {
  if (ended_) return;
  elapsed_ += Time::DeltaTime();
  // A zero duration fails this test on the first update, so the division is never reached with
  // zero.
  if (elapsed_ < duration_) {
    if (apply_) apply_(from_ + (to_ - from_) * (elapsed_ / duration_));
    return;
  }
  Finish(true);
}

void UITween::Kill(bool complete) {
  Finish(complete);
}

void UITween::Finish(bool complete) {
  if (ended_) return;
  // Set before the callbacks run, so a Kill from inside one of them returns at once.
  ended_ = true;
  // Callbacks may kill other tweens or destroy this object: keep what they need locally.
  auto on_complete = std::move(on_complete_);
  auto on_kill = std::move(on_kill_);
  const int index = kill_index_;
  SceneManager::Instance().Destroy(this);
  if (complete) {
    if (apply_) apply_(to_);
    if (on_complete) on_complete();
  }
  if (on_kill) on_kill(index);
}

}  // namespace engine
