// A component that turns its scene object to a rotation shared by all billboards (or its
// own), facing along it or away from it, every frame or once.
#pragma once

#include "engine/core/component.h"
#include "engine/math/types.h"

namespace host {

class Billboard : public engine::Component {
 public:
  bool forward = false;
  bool once = false;
  engine::Quaternion custom_quaternion{1, 0, 0, 0};
  bool uses_custom_rotation = false;

  static void SetTargetRotation(engine::Quaternion q) { TargetQuaternion() = q; }
  static engine::Quaternion& TargetQuaternion();
  void SetCustomRotation(engine::Quaternion q) {
    custom_quaternion = q;
    uses_custom_rotation = true;
  }
  // Turns the object now; a billboard set to once then removes itself.
  void Apply();
  void OnUpdate() override { Apply(); }
};

}  // namespace host
