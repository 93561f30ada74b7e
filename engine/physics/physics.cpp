/*
 * Finds the nearest collider on a ray by testing each candidate the scene manager visits, with the
 * best distance so far as the limit for the next. The direction is first scaled to unit length, so
 * limits and results are world distances.
 */
#include "engine/physics/physics.h"

#include <cmath>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"

namespace engine {

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float max_distance, int32_t layer_mask) {
  float len = glm::length(ray.direction);
  // The negated comparison also rejects a NaN length.
  if (!(len > 0) || !std::isfinite(len)) return std::nullopt;
  Ray unit{ray.origin, ray.direction / len};
  std::optional<RaycastHit> best;
  SceneManager::Instance().ForEachComponent([&](Component& c) {
    auto* collider = dynamic_cast<Collider*>(&c);
    if (!collider || !collider->IsActiveAndEnabled() || collider->IsDestroyed()) return;
    GameObject* go = collider->gameObject();
    int layer = go->layer();
    // The range check keeps the shift below 32 bits, where it is defined.
    if (layer < 0 || layer > 31 ||
        !((static_cast<uint32_t>(layer_mask) >> static_cast<uint32_t>(layer)) & 1u))
      return;
    float limit = best ? best->distance : max_distance;
    // Intersect accepts a hit exactly at the limit, so the strict comparison keeps the first of
    // two equal hits.
    if (auto d = collider->Intersect(unit, limit); d && (!best || *d < best->distance))
      best = RaycastHit{collider, go, unit.GetPoint(*d), *d};
  });
  return best;
}

}  // namespace engine
