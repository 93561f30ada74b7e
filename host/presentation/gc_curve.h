// A timeline component: drives camera and transform properties from animation curves,
// fires script callbacks at given times once per cycle, loops or plays once, and raises a
// completion handler (also when destroyed, if asked) with the index given to it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "host/frame/delegate.h"

namespace engine {
class FieldReader;
}

namespace host {

class GCCurveEvent {
 public:
  float time = 0;
  bool has_trigger = false;
  EmptyDelegate event_callback;

  float GetLength() const { return time; }
  void UpdateTime(float cur_time, bool reset_loop);

 private:
  void Fire();
};

// A driven property; a data asset in the editor, assembled by scripts here.
class GCCurveProperty {
 public:
  virtual ~GCCurveProperty() = default;
  virtual void UpdateTime(float /*cur_time*/, bool /*reset_loop*/) {}
  virtual float GetLength() const { return 0; }
  // 0 for no curve or one without keys, else the time of its last key.
  static float GetAnimationCurveTimeLength(const engine::AnimationCurve* curve);
  // 0 for no curve, else its value at time.
  static float EvaluateCurve(const engine::AnimationCurve* curve, float time);
};

enum class GCCurveCameraType : int32_t { orthographic_size = 0 };

class GCCurvePropertyCamera : public GCCurveProperty {
 public:
  engine::WeakRef<engine::Camera> camera;
  GCCurveCameraType prop = GCCurveCameraType::orthographic_size;
  std::shared_ptr<engine::AnimationCurve> curve;

  void UpdateTime(float cur_time, bool reset_loop) override;
  float GetLength() const override { return GetAnimationCurveTimeLength(curve.get()); }
};

enum class GCCurveVector3Type : int32_t { position = 0, rotation = 1, scale = 2 };

class GCCurvePropertyVector3 : public GCCurveProperty {
 public:
  engine::WeakRef<engine::GameObject> transform;  // the object whose transform is driven
  GCCurveVector3Type prop = GCCurveVector3Type::position;
  std::shared_ptr<engine::AnimationCurve> x_curve, y_curve, z_curve;

  void UpdateTime(float cur_time, bool reset_loop) override;
  float GetLength() const override;
};

class GCCurve : public engine::Component {
 public:
  // Template fields: "need_loop", "invoke_complete_when_destroy", "length".
  void ReadFields(const engine::FieldReader& r);
  using ExternalCompleteHandler = std::function<void(int32_t)>;

  std::vector<std::shared_ptr<GCCurveProperty>> properties;
  std::vector<std::shared_ptr<GCCurveEvent>> events;
  bool invoke_complete_when_destroy = true;
  ExternalCompleteHandler external_complete_handler;
  int32_t external_complete_index = 0;
  float length = 0;
  float cur_time = 0;
  bool need_loop = true;
  bool finished = false;

  void AddProperty(std::shared_ptr<GCCurveProperty> property);
  void AddEvent(std::shared_ptr<GCCurveEvent> evt);
  void SetLoop(bool loop) { need_loop = loop; }
  void UpdateLength(float len) {
    if (len > length) length = len;
  }

  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void ApplyKeys(float t, bool reset_loop);
};

// Editor aid: writes the keys of its curve to the engine's console.
class GCCurveSample : public engine::Component {
 public:
  std::shared_ptr<engine::AnimationCurve> curve;
  // One line per key: "index => time value in-tangent out-tangent".
  void ShowParam() const;
};

}  // namespace host
