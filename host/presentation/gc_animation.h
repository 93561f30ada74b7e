// The UI animation guard: UI tweens and curve timelines registered with it keep touch-lock
// index 0 held while any of them runs; a timer bounds the lock by forcing them all to their
// end. Also the small components that forward animation events and set animator parameters.
#pragma once

#include <map>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/ui_tween.h"
#include "engine/core/component.h"
#include "host/frame/delegate.h"
#include "host/frame/gc_lock.h"
#include "host/presentation/gc_curve.h"

namespace engine {
class FieldReader;
}

namespace host {

struct GCAnimationUIInfo {
  int32_t index = 0;
  engine::WeakRef<engine::UITween> tweener;
};

struct GCAnimationCurveInfo {
  int32_t index = 0;
  engine::WeakRef<GCCurve> curve;
};

class GCAnimation : public engine::Component {
 public:
  // Template fields: "max_lock_time", "fix_time".
  void ReadFields(const engine::FieldReader& r);
  static constexpr const char* kObjectName = "GCAnimationFree";
  static constexpr int kTouchLockIndex = 0;

  float max_lock_time = 10;
  float fix_time = 3;
  float cur_remain_time = 0;
  bool has_lock = false;
  int32_t index = 0;
  std::map<int32_t, GCAnimationUIInfo> ui_dict;
  std::map<int32_t, GCAnimationCurveInfo> curve_dict;

  int32_t AddUITweener(float time, engine::UITween* tweener);
  int32_t AddCurve(float time, GCCurve* curve);
  void RemoveUIIndex(int32_t number);
  void RemoveCurveIndex(int32_t number);

  // The touch lock whose index 0 the guard holds; by default one of its own until touch
  // input hands its lock over.
  static void SetTouchLock(GCLock* lock);
  static GCLock& TouchLock();

  void OnCreate() override;
  void OnUpdate() override;

 private:
  void AdjustTime(float time);
  int32_t NextNumber() { return ++index; }
  void UpdateLock();
  void ForceEnd();
};

class GCAnimationEvent : public engine::Component {
 public:
  IntParamDelegate event_callback;
  void InvokeInt(int32_t value);
  void OnDestroy() override;
};

class GCAnimatorController : public engine::Component {
 public:
  // Template fields: "param", "int_value", "float_value", "bool_value".
  void ReadFields(const engine::FieldReader& r);
  engine::WeakRef<engine::Animator> animator;
  std::string param;
  int32_t int_value = 0;
  float float_value = 0;
  bool bool_value = false;

  void OnCreate() override;
  void SetIntParam();
  // Sets the float parameter (the name is the one scripts and editor events know).
  void SetStringParam();
  void SetBoolParam();
};

}  // namespace host
