// A component that counts a time down, reports the remaining milliseconds to a callback
// every frame, and removes itself (or its scene object) when the time has run out.
#pragma once

#include "engine/core/component.h"
#include "host/frame/delegate.h"

namespace host {

class GCCountDown : public engine::Component {
 public:
  IntParamDelegate update_handler;
  EmptyDelegate end_handler;
  float count_down = -1;  // seconds left; negative = stopped
  bool destroy_game_object = false;

  void OnUpdate() override;
  void OnDestroy() override;
};

}  // namespace host
