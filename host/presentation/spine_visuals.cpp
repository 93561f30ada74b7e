/*
 * Tints a skeleton once and passes its finished animations on to script callbacks. SpineColor
 * takes its colour from the template fields, applies it on start and then removes itself.
 * GCSpineWrapper subscribes to the skeleton on start, and a completion reaches the string callback
 * first and the int callback second, if they are set.
 */
#include "host/presentation/spine_visuals.h"

#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace host {

void SpineColor::OnStart() {
  if (auto* s = gameObject()->GetComponent<engine::SkeletonAnimation>()) {
    // Alpha is left as the skeleton has it.
    s->skeletonColor.r = color_r;
    s->skeletonColor.g = color_g;
    s->skeletonColor.b = color_b;
  }
  engine::SceneManager::Instance().Destroy(this);
}

void GCSpineWrapper::add_complete_callback(StringParamDelegate complete_callback) {
  TryDisposeScriptHandles(_complete_string_callback);
  _complete_string_callback = std::move(complete_callback);
}

void GCSpineWrapper::add_complete_callback(IntParamDelegate complete_callback, int32_t regparam) {
  TryDisposeScriptHandles(_complete_int_callback);
  _complete_int_callback = std::move(complete_callback);
  _complete_callback_param = regparam;
}

void GCSpineWrapper::OnStart() {
  auto* s = gameObject()->GetComponent<engine::SkeletonAnimation>();
  skeleton_animation = s;
  if (!s) return;
  // A weak reference, because the skeleton's listener can outlive this component; a late event
  // then finds no wrapper and is dropped.
  engine::WeakRef<GCSpineWrapper> self(this);
  listener_ = s->AddCompleteListener([self](const std::string& name) {
    if (GCSpineWrapper* w = self.GetLive()) w->OnComplete(name);
  });
}

void GCSpineWrapper::OnComplete(const std::string& animation) {
  if (_complete_string_callback) {
    // Called through a copy, since the script may set a new callback from inside this one and
    // replace the member.
    StringParamDelegate cb = _complete_string_callback;
    cb(animation);
  }
  if (_complete_int_callback) {
    IntParamDelegate cb = _complete_int_callback;
    cb(_complete_callback_param);
  }
}

void GCSpineWrapper::OnDestroy() {
  if (auto* s = skeleton_animation.Get(); s && listener_) s->RemoveCompleteListener(listener_);
  TryDisposeScriptHandles(_complete_string_callback);
  TryDisposeScriptHandles(_complete_int_callback);
  _complete_string_callback = {};
  _complete_int_callback = {};
}

void SpineColor::ReadFields(const engine::FieldReader& r) {
  const engine::Color c = r.Col("color", engine::Color{color_r, color_g, color_b, 1});
  color_r = c.r;
  color_g = c.g;
  color_b = c.b;
}

}  // namespace host
