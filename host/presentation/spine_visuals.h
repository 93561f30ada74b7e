// Components on skeletal figures: a one-time tint of the skeleton, and the reporting of
// finished animations to script callbacks (the animation's name, or a fixed int).
#pragma once

#include "engine/anim/skeleton_animation.h"
#include "engine/core/component.h"
#include "host/frame/delegate.h"

namespace engine {
class FieldReader;
}

namespace host {

class SpineColor : public engine::Component {
 public:
  // Template field "color": [r, g, b].
  void ReadFields(const engine::FieldReader& r);
  float color_r = 1, color_g = 1, color_b = 1;
  void OnStart() override;
};

class GCSpineWrapper : public engine::Component {
 public:
  StringParamDelegate _complete_string_callback;
  IntParamDelegate _complete_int_callback;
  int32_t _complete_callback_param = 0;
  engine::WeakRef<engine::SkeletonAnimation> skeleton_animation;

  void add_complete_callback(StringParamDelegate complete_callback);
  void add_complete_callback(IntParamDelegate complete_callback, int32_t regparam);

  void OnStart() override;
  void OnDestroy() override;

 private:
  void OnComplete(const std::string& animation);
  int listener_ = 0;
};

}  // namespace host
