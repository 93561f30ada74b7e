// Shapes that ray casts can hit: spheres and boxes attached to scene objects, given in the
// object's own space and placed in the scene by its world transform (scale included).
#pragma once

#include <optional>

#include "engine/core/component.h"
#include "engine/math/types.h"

namespace engine {

class Collider : public Component {
 public:
  // Distance along the world-space ray (unit direction) to where it enters the shape, when
  // that is within max_distance. A ray that starts inside the shape does not hit it.
  virtual std::optional<float> Intersect(const Ray& ray, float max_distance) const = 0;
};

class SphereCollider : public Collider {
 public:
  SphereCollider() = default;
  SphereCollider(Vector3 center, float radius) : center(center), radius(radius) {}
  // A sphere stays a sphere under non-uniform scale: the largest scale axis sizes it.
  std::optional<float> Intersect(const Ray& ray, float max_distance) const override;

  Vector3 center{0};
  float radius = 0.5f;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() = default;
  BoxCollider(Vector3 center, Vector3 size) : center(center), size(size) {}
  // Axis-aligned in the object's space, so rotated and scaled with the object.
  std::optional<float> Intersect(const Ray& ray, float max_distance) const override;

  Vector3 center{0};
  Vector3 size{1};
};

}  // namespace engine
