// Turning a transform toward a point, in the engine's left-handed space.
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"

namespace engine {

void Transform::LookAt(Vector3 target, Vector3 world_up) {
  const Vector3 dir = target - position();
  if (glm::dot(dir, dir) < 1e-12f) return;
  Vector3 f = glm::normalize(dir);
  Vector3 up = world_up;
  // An up vector along the view direction leaves the roll free: take any perpendicular.
  if (glm::length(glm::cross(up, f)) < 1e-6f)
    up = std::abs(f.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
  SetRotation(glm::quatLookAtLH(f, up));
}

}  // namespace engine
