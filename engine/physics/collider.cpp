#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"

namespace engine {

std::optional<float> SphereCollider::Intersect(const Ray& ray, float max_distance) const {
  const Transform& t = transform();
  Vector3 s = glm::abs(t.lossyScale());
  float r = radius * std::max({s.x, s.y, s.z});
  Vector3 c = t.TransformPoint(center);
  // |o + t d - c|^2 = r^2 with |d| = 1: t^2 + 2 b t + k = 0.
  Vector3 oc = ray.origin - c;
  float b = glm::dot(oc, ray.direction);
  float k = glm::dot(oc, oc) - r * r;
  if (k < 0) return std::nullopt;  // starts inside
  float disc = b * b - k;
  if (disc < 0) return std::nullopt;
  float hit = -b - std::sqrt(disc);
  if (hit < 0 || hit > max_distance) return std::nullopt;
  return hit;
}

std::optional<float> BoxCollider::Intersect(const Ray& ray, float max_distance) const {
  // In the object's space the box is axis-aligned. The map is affine, so the parameter
  // along the mapped ray equals the world distance along the unit world direction.
  Matrix4 to_local = transform().WorldToLocalMatrix();
  Vector3 o = Vector3(to_local * Vector4(ray.origin, 1));
  Vector3 d = Vector3(to_local * Vector4(ray.direction, 0));
  Vector3 half = glm::abs(size) * 0.5f;
  Vector3 lo = center - half, hi = center + half;
  float t_enter = -std::numeric_limits<float>::infinity();
  float t_exit = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (o[i] < lo[i] || o[i] > hi[i]) return std::nullopt;
      continue;
    }
    float t1 = (lo[i] - o[i]) / d[i];
    float t2 = (hi[i] - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    t_enter = std::max(t_enter, t1);
    t_exit = std::min(t_exit, t2);
    if (t_enter > t_exit) return std::nullopt;
  }
  if (t_enter < 0 || t_enter > max_distance) return std::nullopt;
  return t_enter;
}

}  // namespace engine
