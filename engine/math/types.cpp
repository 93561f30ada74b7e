/*
 * Intersects rays with planes and converts rotations between quaternions and Euler degrees. The
 * two conversions are a pair: ToEulerDegrees takes apart the exact product that EulerDegrees
 * builds, so the multiplication order must change in both or neither.
 */
#include "engine/math/types.h"

#include <cmath>

namespace engine {

bool Plane::Raycast(const Ray& ray, float& enter) const {
  float denom = glm::dot(normal, ray.direction);
  if (std::fabs(denom) < 1e-6f) {
    enter = 0;
    return false;
  }
  enter = -(glm::dot(normal, ray.origin) + distance) / denom;
  return enter > 0;
}

Quaternion EulerDegrees(Vector3 degrees) {
  Vector3 r = glm::radians(degrees);
  Quaternion qx = glm::angleAxis(r.x, Vector3(1, 0, 0));
  Quaternion qy = glm::angleAxis(r.y, Vector3(0, 1, 0));
  Quaternion qz = glm::angleAxis(r.z, Vector3(0, 0, 1));
  return qy * qx * qz;
}

Vector3 ToEulerDegrees(const Quaternion& q) {
  // Inverse of qy * qx * qz: read the rotation matrix.
  glm::mat3 m = glm::mat3_cast(q);
  float sx = -m[2][1];
  // Rounding can push the sine just past 1, where asin would return NaN.
  sx = std::fmax(-1.f, std::fmin(1.f, sx));
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // With x at 90 or -90 degrees, y and z turn about the same axis, so z becomes 0 and y takes
    // the whole turn: (90, 30, 10) comes back as (90, 20, 0).
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  Vector3 d = glm::degrees(Vector3(x, y, z));
  for (int i = 0; i < 3; ++i)
    if (d[i] < 0) d[i] += 360.f;
  return d;
}

}  // namespace engine
