/*
 * Runs a timeline that each frame writes curve values into transforms or cameras and fires events
 * as their times are reached. Every property and event reports its length to the timeline, and one
 * without a length does not run. A looping timeline wraps its time and tells the events that a new
 * cycle began; any other reports its completion index once past the end and destroys itself.
 * Callbacks are copied before they are called because they may change the objects they came from.
 */
#include "host/presentation/gc_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "host/presentation/float_text.h"

namespace host {

namespace {

// Lengths this close to 0 count as none: such a timeline would wrap every frame.
constexpr float kLengthEpsilon = 1e-6f;
}  // namespace

void GCCurveEvent::Fire() {
  // Marked before the call and even without a callback, so the event counts as done for this cycle
  // in either case.
  has_trigger = true;
  if (event_callback) {
    EmptyDelegate cb = event_callback;  // the callback may replace the field
    cb();
  }
}

// With a length of 2 and an event at 1.9, a step from 1.8 to 2.1 wraps to 0.1: the event had not
// fired, so it fires now and is re-armed for the new cycle. An event at 0.05 that fired in the old
// cycle is re-armed and fires again at once, since 0.1 is past it.
void GCCurveEvent::UpdateTime(float cur_time, bool reset_loop) {
  if (reset_loop) {
    // A frame that jumps over the end still fires the cycle's event once.
    if (!has_trigger) Fire();
    has_trigger = false;
  } else if (has_trigger) {
    return;
  }
  if (cur_time >= time) Fire();
}

float GCCurveProperty::GetAnimationCurveTimeLength(const engine::AnimationCurve* curve) {
  return curve ? curve->LastKeyTime() : 0.0f;
}

// A missing curve counts as constant 0, so a vector property with only an x curve writes 0 to y
// and z.
float GCCurveProperty::EvaluateCurve(const engine::AnimationCurve* curve, float time) {
  return curve ? curve->Evaluate(time) : 0.0f;
}

void GCCurvePropertyCamera::UpdateTime(float cur_time, bool /*reset_loop*/) {
  engine::Camera* cam = camera.GetLive();
  if (!cam) return;
  const float value = EvaluateCurve(curve.get(), cur_time);
  if (prop == GCCurveCameraType::orthographic_size) cam->orthographicSize = value;
}

float GCCurvePropertyVector3::GetLength() const {
  return std::max({GetAnimationCurveTimeLength(x_curve.get()),
                   GetAnimationCurveTimeLength(y_curve.get()),
                   GetAnimationCurveTimeLength(z_curve.get())});
}

// All values are local to the parent, and all three axes are overwritten on each update.
void GCCurvePropertyVector3::UpdateTime(float cur_time, bool /*reset_loop*/) {
  engine::GameObject* go = transform.GetLive();
  if (!go) return;
  const engine::Vector3 v(EvaluateCurve(x_curve.get(), cur_time),
                          EvaluateCurve(y_curve.get(), cur_time),
                          EvaluateCurve(z_curve.get(), cur_time));
  engine::Transform& t = go->transform();
  switch (prop) {
    case GCCurveVector3Type::position:
      t.SetLocalPosition(v);
      break;
    case GCCurveVector3Type::rotation:
      t.SetLocalEulerAngles(v);
      break;
    case GCCurveVector3Type::scale:
      t.SetLocalScale(v);
      break;
  }
}

void GCCurve::AddProperty(std::shared_ptr<GCCurveProperty> property) {
  if (!property) return;
  // Has to come before the move, which leaves the pointer null.
  UpdateLength(property->GetLength());
  properties.push_back(std::move(property));
}

void GCCurve::AddEvent(std::shared_ptr<GCCurveEvent> evt) {
  if (!evt) return;
  UpdateLength(evt->time);
  events.push_back(std::move(evt));
}

// Counts entries that were put into the lists directly, without AddProperty or AddEvent.
void GCCurve::OnCreate() {
  for (const auto& p : properties)
    if (p) UpdateLength(p->GetLength());
  for (const auto& e : events)
    if (e) UpdateLength(e->time);
}

// Properties go first, so event callbacks see this frame's values. The second bound covers lists
// that shrink during the walk, and the copied pointer keeps the current entry alive meanwhile.
void GCCurve::ApplyKeys(float t, bool reset_loop) {
  // Callbacks may add properties or events: walk by index over what is there now.
  const size_t np = properties.size();
  for (size_t i = 0; i < np && i < properties.size(); ++i)
    if (auto p = properties[i]) p->UpdateTime(t, reset_loop);
  const size_t ne = events.size();
  for (size_t i = 0; i < ne && i < events.size(); ++i)
    if (auto e = events[i]) e->UpdateTime(t, reset_loop);
}

void GCCurve::OnUpdate() {
  if (finished || length < 0 || std::fabs(length) <= kLengthEpsilon) return;
  cur_time += engine::Time::DeltaTime();
  if (need_loop) {
    // Several lengths in one frame still make one reset: at a length of 2, a time of 5 wraps to 1
    // and each event gets a single new cycle.
    if (cur_time > length) {
      while (cur_time > length) cur_time -= length;
      ApplyKeys(cur_time, true);
    } else {
      ApplyKeys(cur_time, false);
    }
    return;
  }
  // Runs before the end check with the time not clamped, so an event placed exactly at the end
  // still fires.
  ApplyKeys(cur_time, false);
  if (cur_time > length) {
    // Set before the handler runs, so later updates return at the top.
    finished = true;
    if (external_complete_handler) {
      ExternalCompleteHandler h = external_complete_handler;
      h(external_complete_index);
    }
    engine::SceneManager::Instance().Destroy(this);
  }
}

void GCCurve::OnDestroy() {
  // Lets the owner hear about a timeline destroyed before its end. The handler should accept an
  // index it has already been given.
  if (invoke_complete_when_destroy && external_complete_handler) {
    ExternalCompleteHandler h = external_complete_handler;
    h(external_complete_index);
  }
  for (const auto& e : events) {
    if (!e) continue;
    TryDisposeScriptHandles(e->event_callback);
    // Events are shared pointers that others may still hold, so the callback is emptied as well as
    // the list.
    e->event_callback = {};
  }
  events.clear();
}

void GCCurve::ReadFields(const engine::FieldReader& r) {
  need_loop = r.Bool("need_loop", need_loop);
  invoke_complete_when_destroy =
      r.Bool("invoke_complete_when_destroy", invoke_complete_when_destroy);
  UpdateLength(r.Float("length", 0));
}

// Writes one line per key: its index, then time, value, in tangent and out tangent, as in "0 => 0
// 1 0 0".
void GCCurveSample::ShowParam() const {
  if (!curve) return;
  const auto& keys = curve->keys();
  for (size_t i = 0; i < keys.size(); ++i)
    engine::LogError(std::to_string(i) + " => " + ShortFloatText(keys[i].time) + " " +
                     ShortFloatText(keys[i].value) + " " + ShortFloatText(keys[i].inTangent) + " " +
                     ShortFloatText(keys[i].outTangent));
}

}  // namespace host
