// Makes an inner city object (a road, a green area) pulse: one channel of the "_Tint" colour
// of its first child's own material follows a sine of the game time until Reset.
#pragma once

#include "engine/core/component.h"

namespace host {

class InnerCityRoadTween : public engine::Component {
 public:
  static constexpr const char* kTint = "_Tint";

  bool _play = true;
  int32_t type = 0;

  void Play() { Start(1); }
  void PlayRoad() { Start(2); }
  void PlayGreen() { Start(3); }
  void Reset();

  void OnUpdate() override;

 private:
  void Start(int32_t kind) {
    _play = true;
    type = kind;
  }
};

}  // namespace host
