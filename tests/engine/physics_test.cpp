/*
 * Casts rays at sphere and box colliders placed in a scene and checks whether, where and on which
 * object they hit. The scene is shared state: colliders are found through it, not passed in, so it
 * is emptied around each test and between table cases. Place() gives an object its transform, a
 * collider is added, and Physics::Raycast() returns an optional hit. Single shapes are checked
 * first, then the choice among several objects, then a collider under a transformed parent.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"

namespace {

using engine::BoxCollider;
using engine::GameObject;
using engine::Physics;
using engine::Ray;
using engine::SceneManager;
using engine::SphereCollider;
using engine::Vector3;

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { SceneManager::Instance().Reset(); }
  void TearDown() override { SceneManager::Instance().Reset(); }

  // The object has no parent, so the local values set here are also its world values.
  GameObject* Place(const char* name, Vector3 pos, Vector3 euler = Vector3(0),
                    Vector3 scale = Vector3(1)) {
    GameObject* go = SceneManager::Instance().CreateGameObject(name);
    go->transform().SetLocalPosition(pos);
    go->transform().SetLocalEulerAngles(euler);
    go->transform().SetLocalScale(scale);
    return go;
  }
};

struct ShapeCase {
  const char* name;
  bool sphere;
  Vector3 pos, euler, scale;
  // In the object's own space, so scale and rotation apply to it before the position is added.
  Vector3 center;
  Vector3 size;  // the radius in x for spheres
  Ray ray;
  float max_distance;
  // Empty means that the ray must miss.
  std::optional<float> distance;
};

TEST_F(PhysicsTest, ShapesFollowTheirObjectsTransform) {
  const Ray forward = Ray::Make(Vector3(0), Vector3(0, 0, 1));
  const float inf = Physics::kInfinity;
  // A sphere's radius grows by the largest scale axis: 0.5 × 3 = 1.5, so the hit is at 5 - 1.5 =
  // 3.5. Its centre scales too: 5 + 1 × 2 = 7, less a radius of 1, is 6. A ray that starts inside
  // a sphere does not hit it. Box sizes are full extents, so a size of 2 at z = 10 is met at 9.
  // Turned 45 degrees about y, that box meets the ray with an edge √2 before its centre. The
  // oblique ray goes from (-5, 0, -5) to the edge at (-1, 0, -1), a distance of √32.
  const ShapeCase cases[] = {
      {"sphere", true, {0, 0, 5}, {}, {1, 1, 1}, {}, {0.5f, 0, 0}, forward, inf, 4.5f},
      {"sphere largest scale axis",
       true,
       {0, 0, 5},
       {},
       {1, 3, 1},
       {},
       {0.5f, 0, 0},
       forward,
       inf,
       3.5f},
      {"sphere center scaled",
       true,
       {0, 0, 5},
       {},
       {2, 2, 2},
       {0, 0, 1},
       {0.5f, 0, 0},
       forward,
       inf,
       6.0f},
      {"sphere behind origin",
       true,
       {0, 0, -5},
       {},
       {1, 1, 1},
       {},
       {0.5f, 0, 0},
       forward,
       inf,
       std::nullopt},
      {"sphere beyond max distance",
       true,
       {0, 0, 5},
       {},
       {1, 1, 1},
       {},
       {0.5f, 0, 0},
       forward,
       4.0f,
       std::nullopt},
      {"sphere around origin",
       true,
       {0, 0, 0},
       {},
       {1, 1, 1},
       {},
       {2, 0, 0},
       forward,
       inf,
       std::nullopt},
      {"sphere grazed aside",
       true,
       {0.6f, 0, 5},
       {},
       {1, 1, 1},
       {},
       {0.5f, 0, 0},
       forward,
       inf,
       std::nullopt},
      {"box", false, {0, 0, 10}, {}, {1, 1, 1}, {}, {2, 2, 2}, forward, inf, 9.0f},
      {"box scaled deep", false, {0, 0, 10}, {}, {1, 1, 4}, {}, {1, 1, 1}, forward, inf, 8.0f},
      {"box rotated to a corner",
       false,
       {0, 0, 10},
       {0, 45, 0},
       {1, 1, 1},
       {},
       {2, 2, 2},
       forward,
       inf,
       10.0f - std::sqrt(2.0f)},
      {"box offset center",
       false,
       {0, 0, 10},
       {},
       {1, 1, 1},
       {0, 0, -3},
       {1, 1, 1},
       forward,
       inf,
       6.5f},
      {"box missed beside",
       false,
       {3, 0, 10},
       {},
       {1, 1, 1},
       {},
       {1, 1, 1},
       forward,
       inf,
       std::nullopt},
      {"box beside the ray turned into it",
       false,
       {0.6f, 0, 10},
       {0, 0, 45},
       {1, 1, 1},
       {},
       {1, 1, 1},
       forward,
       inf,
       9.5f},
      {"box from an oblique ray",
       false,
       {0, 0, 0},
       {},
       {1, 1, 1},
       {},
       {2, 2, 2},
       Ray::Make(Vector3(-5, 0, -5), Vector3(1, 0, 1)),
       inf,
       std::sqrt(32.0f)},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The shape of the previous case would otherwise still be in the scene and could be hit
    // instead.
    SceneManager::Instance().Reset();
    GameObject* go = Place(c.name, c.pos, c.euler, c.scale);
    if (c.sphere)
      go->AddComponent<SphereCollider>(c.center, c.size.x);
    else
      go->AddComponent<BoxCollider>(c.center, c.size);
    auto hit = Physics::Raycast(c.ray, c.max_distance);
    ASSERT_EQ(hit.has_value(), c.distance.has_value());
    // The check above has shown that both optionals agree, so past this line the expected distance
    // has a value and can be read.
    if (!hit) continue;
    EXPECT_NEAR(hit->distance, *c.distance, 1e-4f);
    EXPECT_EQ(hit->gameObject, go);
    // The hit point must lie on the ray at the reported distance; this also catches a point given
    // in the collider's own space.
    Vector3 expected_point = c.ray.GetPoint(*c.distance);
    EXPECT_NEAR(glm::length(hit->point - expected_point), 0, 1e-4f);
  }
}

TEST_F(PhysicsTest, NearestHitOnSelectedLayersWins) {
  GameObject* near_obj = Place("near", {0, 0, 5});
  near_obj->AddComponent<BoxCollider>();
  // Moves this object off layer 0, where the far one stays, so that a mask can separate them.
  near_obj->set_layer(3);
  GameObject* far_obj = Place("far", {0, 0, 9});
  far_obj->AddComponent<SphereCollider>();
  // Added after the far one so that scan order is not what picks the nearest.
  GameObject* hidden = Place("inactive", {0, 0, 2});
  hidden->AddComponent<SphereCollider>();
  // At z = 2 this sphere would be the nearest hit, so finding the box at 4.5 proves that inactive
  // objects are skipped.
  hidden->SetActive(false);

  Ray ray = Ray::Make(Vector3(0), Vector3(0, 0, 1));
  auto all = Physics::Raycast(ray);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->gameObject, near_obj);
  EXPECT_NEAR(all->distance, 4.5f, 1e-5f);

  // The mask has one bit per layer. With only bit 0 set the nearer box on layer 3 is ignored and
  // the ray goes on to the far sphere.
  auto layer0 = Physics::Raycast(ray, Physics::kInfinity, 1 << 0);
  ASSERT_TRUE(layer0);
  EXPECT_EQ(layer0->gameObject, far_obj);

  EXPECT_FALSE(Physics::Raycast(ray, Physics::kInfinity, 1 << 4));
  // The ray is filled in directly to keep its zero direction; a ray that points nowhere hits
  // nothing.
  EXPECT_FALSE(Physics::Raycast(Ray{Vector3(0), Vector3(0)}));
}

TEST_F(PhysicsTest, ChildColliderUsesTheWholeHierarchy) {
  GameObject* parent = Place("parent", {0, 0, 20}, {0, 90, 0}, {2, 2, 2});
  GameObject* child = SceneManager::Instance().CreateGameObject("child", parent);
  // One unit along the parent's x, which the 90-degree turn points at world -z.
  child->transform().SetLocalPosition({1, 0, 0});
  // The child has no turn or scale of its own. Judged by its local position alone the box would
  // span x from 0.5 to 1.5 and the ray along z would miss it, so a hit needs the parent's
  // transform.
  child->AddComponent<BoxCollider>(Vector3(0), Vector3(1, 1, 1));
  auto hit = Physics::Raycast(Ray::Make(Vector3(0), Vector3(0, 0, 1)));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, child);
  // Center at z = 20 - 2, half size 1 after the parent's scale.
  EXPECT_NEAR(hit->distance, 17.0f, 1e-4f);
}

}  // namespace
