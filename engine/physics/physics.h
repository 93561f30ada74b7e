// Ray casts against the colliders of the loaded scenes: the nearest hit on the chosen
// layers, with the scene object, the point and the distance along the ray.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "engine/math/types.h"

namespace engine {

class Collider;
class GameObject;

struct RaycastHit {
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  Vector3 point{0};
  float distance = 0;
};

class Physics {
 public:
  static constexpr int32_t kAllLayers = -1;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // Bit i of layer_mask selects scene objects on layer i. Only active, enabled colliders
  // count. A ray with a zero direction hits nothing.
  static std::optional<RaycastHit> Raycast(const Ray& ray, float max_distance = kInfinity,
                                           int32_t layer_mask = kAllLayers);
};

}  // namespace engine
