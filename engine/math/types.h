// Value types of the engine, on GLM: vectors, rotations, colours, rays and planes.
// Scene space is left-handed with y up, as the game's content was authored.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

struct Ray {
  Vector3 origin{0};
  Vector3 direction{0, 0, 1};  // normalised by the constructor helpers
  static Ray Make(Vector3 origin, Vector3 direction) {
    return Ray{origin, glm::normalize(direction)};
  }
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The plane of points p with dot(normal, p) + distance == 0.
struct Plane {
  Vector3 normal{0, 1, 0};
  float distance = 0;
  static Plane FromNormalAndPoint(Vector3 normal, Vector3 point) {
    Vector3 n = glm::normalize(normal);
    return Plane{n, -glm::dot(n, point)};
  }
  // The engine's ray-plane test: enter is the signed distance along the ray to the plane.
  // True when the plane lies in front of the origin; false with a negative enter when it lies
  // behind, false with enter 0 when the ray runs parallel to it.
  bool Raycast(const Ray& ray, float& enter) const;
  float GetDistanceToPoint(Vector3 p) const { return glm::dot(normal, p) + distance; }
};

// Rotation from Euler angles in degrees, applied z, then x, then y (the engine's order).
Quaternion EulerDegrees(Vector3 degrees);
Vector3 ToEulerDegrees(const Quaternion& q);

}  // namespace engine
