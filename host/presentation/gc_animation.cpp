/*
 * Holds a touch lock while registered UI tweens or curves are still running. Each registration
 * extends a countdown, gets a fresh number and hooks the tween's kill or the curve's completion,
 * which sends that number back to drop the entry. The lock is taken when the first entry arrives
 * and released when both maps are empty again; if the countdown runs out first, whatever is left
 * is ended by force. The event and animator components at the end are independent of this.
 */
#include "host/presentation/gc_animation.h"

#include <cmath>
#include <exception>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "host/frame/gc_io.h"
#include "host/presentation/float_text.h"

namespace host {

namespace {

void Warn(const std::string& what) {
  GCIO::Instance().WriteLine("GE_EXC [GCAnimation] " + what);
}

GCLock& OwnTouchLock() {
  static GCLock own;
  return own;
}

// The slot starts at the built-in lock, so TouchLock() has a target even before SetTouchLock is
// called.
GCLock*& TouchLockSlot() {
  static GCLock* current = &OwnTouchLock();
  return current;
}

// A remaining time this close to 0 has not run out yet.
constexpr float kTimeEpsilon = 1e-5f;
}  // namespace

void GCAnimation::SetTouchLock(GCLock* lock) {
  TouchLockSlot() = lock ? lock : &OwnTouchLock();
}

GCLock& GCAnimation::TouchLock() {
  return *TouchLockSlot();
}

void GCAnimation::OnCreate() {
  ui_dict.clear();
  curve_dict.clear();
}

// The countdown is only ever extended, never shortened. With the defaults a 2 second tween asks
// for 2 + 3 = 5 seconds, and a countdown already at 8 stays at 8. A time of 0, or one above the
// maximum, is logged and counted as 10, giving 13.
void GCAnimation::AdjustTime(float time) {
  if (time <= 0 || time > max_lock_time) {
    Warn("ResetMaxTime " + ShortFloatText(time));
    time = max_lock_time;
  }
  cur_remain_time = std::max(cur_remain_time, time + fix_time);
}

int32_t GCAnimation::AddUITweener(float time, engine::UITween* tweener) {
  AdjustTime(time);
  const int32_t number = NextNumber();
  if (tweener) {
    // The tween may outlive this component, so the callback holds a weak reference and does
    // nothing once the component is gone.
    engine::WeakRef<GCAnimation> self(this);
    tweener->SetOnKill(
        [self](int n) {
          if (GCAnimation* a = self.Get()) a->RemoveUIIndex(n);
        },
        number);
  }
  // A null tweener is registered as well. Nothing will report its end, so it keeps the lock until
  // RemoveUIIndex is called with its number or the countdown runs out.
  ui_dict[number] = GCAnimationUIInfo{number, tweener};
  UpdateLock();
  return number;
}

int32_t GCAnimation::AddCurve(float time, GCCurve* curve) {
  AdjustTime(time);
  const int32_t number = NextNumber();
  if (curve) {
    // Takes over the curve's single completion slot, replacing any handler set before.
    curve->external_complete_index = number;
    engine::WeakRef<GCAnimation> self(this);
    curve->external_complete_handler = [self](int32_t n) {
      if (GCAnimation* a = self.Get()) a->RemoveCurveIndex(n);
    };
  }
  curve_dict[number] = GCAnimationCurveInfo{number, curve};
  UpdateLock();
  return number;
}

void GCAnimation::RemoveUIIndex(int32_t number) {
  // A number that is unknown or already removed erases nothing and leaves the lock alone, so a
  // repeated notification has no effect.
  if (ui_dict.erase(number)) UpdateLock();
}

void GCAnimation::RemoveCurveIndex(int32_t number) {
  if (curve_dict.erase(number)) UpdateLock();
}

// Acts only when the state changes, with has_lock remembering the last one, so several entries
// share a single hold. Call it after every change to either map.
void GCAnimation::UpdateLock() {
  const bool releasable = ui_dict.empty() && curve_dict.empty();
  GCLock& lock = TouchLock();
  if (releasable && has_lock) {
    has_lock = false;
    lock.UnlockIndex(kTouchLockIndex);
  } else if (!releasable && !has_lock) {
    has_lock = true;
    if (!lock.LockIndex(kTouchLockIndex))
      GCIO::Instance().WriteLine("GE_EXC TouchInput Lock index(" + std::to_string(kTouchLockIndex) +
                                 ")");
  }
}

void GCAnimation::OnUpdate() {
  // Below zero with empty maps is the resting state that ForceEnd leaves behind. When all entries
  // finish early, the countdown still runs down to reach it.
  if (cur_remain_time < 0 && ui_dict.empty() && curve_dict.empty()) {
    if (has_lock) {
      Warn("UpdateCheck");
      UpdateLock();
    }
    return;
  }
  cur_remain_time -= engine::Time::DeltaTime();
  // The tolerance applies on both sides of zero: at -0.000005 the end waits for another frame.
  if (cur_remain_time > 0 || std::fabs(cur_remain_time) <= kTimeEpsilon) return;
  ForceEnd();
}

void GCAnimation::ForceEnd() {
  cur_remain_time = -1;
  // Kill notifications unregister entries while the walk runs: walk a copy.
  std::vector<GCAnimationUIInfo> tweens;
  for (const auto& [n, info] : ui_dict) tweens.push_back(info);
  for (const GCAnimationUIInfo& info : tweens) {
    // Caught per entry, so one failing tween does not keep the others from being ended.
    try {
      if (engine::UITween* t = info.tweener.GetLive()) t->Kill(true);
    } catch (const std::exception& e) {
      Warn(std::string("UIOverTime ") + e.what());
    }
  }
  // Drops what the kill notifications did not remove, such as entries whose tween was null or
  // already gone.
  ui_dict.clear();
  std::vector<GCAnimationCurveInfo> curves;
  for (const auto& [n, info] : curve_dict) curves.push_back(info);
  for (const GCAnimationCurveInfo& info : curves) {
    try {
      // A destroyed curve reports back only when its invoke_complete_when_destroy is set; the
      // other entries go with the clear below.
      if (GCCurve* c = info.curve.GetLive()) engine::SceneManager::Instance().Destroy(c);
    } catch (const std::exception& e) {
      Warn(std::string("CurveOverTime ") + e.what());
    }
  }
  curve_dict.clear();
  UpdateLock();
}

void GCAnimationEvent::InvokeInt(int32_t value) {
  if (event_callback) {
    // Runs a copy, because the callback may replace or clear the field while it is still
    // executing.
    IntParamDelegate cb = event_callback;
    cb(value);
  }
}

void GCAnimationEvent::OnDestroy() {
  TryDisposeScriptHandles(event_callback);
  event_callback = {};
}

void GCAnimatorController::OnCreate() {
  // Looked up once, at creation; without an Animator the setters below do nothing.
  if (gameObject()) animator = gameObject()->GetComponent<engine::Animator>();
}

void GCAnimatorController::SetIntParam() {
  if (engine::Animator* a = animator.GetLive()) a->SetInteger(param, int_value);
}

void GCAnimatorController::SetStringParam() {
  if (engine::Animator* a = animator.GetLive()) a->SetFloat(param, float_value);
}

void GCAnimatorController::SetBoolParam() {
  if (engine::Animator* a = animator.GetLive()) a->SetBool(param, bool_value);
}

void GCAnimation::ReadFields(const engine::FieldReader& r) {
  max_lock_time = r.Float("max_lock_time", max_lock_time);
  fix_time = r.Float("fix_time", fix_time);
}

void GCAnimatorController::ReadFields(const engine::FieldReader& r) {
  param = r.String("param", param);
  int_value = r.Int("int_value", int_value);
  float_value = r.Float("float_value", float_value);
  bool_value = r.Bool("bool_value", bool_value);
}

}  // namespace host
