// Camera projection against hand-computed cases, the ray-plane test, and the transform
// caches that the projection reads.
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/scene.h"

namespace {

using engine::Application;
using engine::Camera;
using engine::GameObject;
using engine::Plane;
using engine::Ray;
using engine::SceneManager;
using engine::Vector3;

// One tolerance serves both pixels and scene units, so it bounds errors of quite different
// relative size.
constexpr float kEps = 1e-3f;

// Compares each component on its own. Failures do not stop the test, and they are reported at
// these lines, not at the caller's.
void ExpectNear(Vector3 got, Vector3 want, float eps = kEps) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// A 800 x 600 screen (aspect 4/3) and a camera with a 90 degree vertical field of view, so
// that at depth d the view spans d vertically and 4/3 d horizontally each side of centre.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneManager::Instance().Reset();
    Application::Instance().SetScreenSize(800, 600);
    go = SceneManager::Instance().CreateGameObject("Cam");
    cam = go->AddComponent<Camera>();
    cam->fieldOfView = 90;
    // A near plane at depth 1 makes the expected ray origins easy to read: the view there reaches
    // 1 up and 4/3 sideways.
    cam->nearClipPlane = 1;
    cam->farClipPlane = 100;
  }
  void TearDown() override {
    SceneManager::Instance().Reset();
    // The screen size belongs to the shared Application, so 800 x 600 would otherwise leak into
    // later tests.
    Application::Instance().SetScreenSize(1280, 720);
  }
  // Above the origin at height 10, looking straight down; screen up is scene +z.
  void LookDown() {
    go->transform().SetPosition(Vector3(0, 10, 0));
    // A turn of +90 degrees about x takes the camera's forward +z to -y and its up +y to +z.
    go->transform().SetLocalEulerAngles(Vector3(90, 0, 0));
  }
  GameObject* go = nullptr;
  Camera* cam = nullptr;
};

TEST_F(CameraTest, RaysThroughTheCentreAndTheCornersStartOnTheNearPlane) {
  // Half the view width at depth 1, from the aspect of 800 / 600.
  const float a = 4.f / 3;
  struct Case {
    Vector3 screen, origin, direction;
  } const cases[] = {
      {{400, 300, 0}, {0, 0, 1}, {0, 0, 1}},
      {{0, 0, 0}, {-a, -1, 1}, glm::normalize(Vector3(-a, -1, 1))},
      {{800, 600, 0}, {a, 1, 1}, glm::normalize(Vector3(a, 1, 1))},
      {{800, 0, 5}, {a, -1, 1}, glm::normalize(Vector3(a, -1, 1))},  // z does not matter
  };
  // The camera sits at the scene origin, so a perspective ray's direction is simply its near-plane
  // start, normalized. The ray starts on that plane, not at the camera.
  for (const Case& c : cases) {
    Ray r = cam->ScreenPointToRay(c.screen);
    ExpectNear(r.origin, c.origin);
    ExpectNear(r.direction, c.direction);
  }
}

TEST_F(CameraTest, WorldToScreenGivesPixelsFromTheBottomLeftAndTheDepth) {
  struct Case {
    Vector3 world, screen;
  } const cases[] = {
      {{0, 0, 10}, {400, 300, 10}},       {{40.f / 3, 10, 10}, {800, 600, 10}},
      {{-40.f / 3, -10, 10}, {0, 0, 10}}, {{5, 0, 10}, {550, 300, 10}},
      {{0, -2.5f, 5}, {400, 150, 5}},
  };
  // At depth 10 half the width is 40/3 units over 400 pixels, or 30 pixels a unit, so x = 5 lands
  // at 400 + 150 = 550. At depth 5 half the height is 5 units over 300 pixels, so y = -2.5 lands
  // at 300 - 150 = 150.
  for (const Case& c : cases) ExpectNear(cam->WorldToScreenPoint(c.world), c.screen);
}

TEST_F(CameraTest, TheCameraTransformMovesAndTurnsTheView) {
  LookDown();
  // Depth is measured along the view direction, so the scene origin, 10 below the camera, has
  // depth 10.
  ExpectNear(cam->WorldToScreenPoint(Vector3(0, 0, 0)), Vector3(400, 300, 10));
  // Screen right is scene +x, screen up scene +z.
  ExpectNear(cam->WorldToScreenPoint(Vector3(40.f / 3, 0, 10)), Vector3(800, 600, 10));
  // The z passed in is the depth to unproject to. Pixel (0, 0) is the bottom left, which seen from
  // above is -x and -z.
  ExpectNear(cam->ScreenToWorldPoint(Vector3(0, 0, 10)), Vector3(-40.f / 3, 0, -10));
  Ray r = cam->ScreenPointToRay(Vector3(400, 300, 0));
  // The near plane lies 1 below the camera at height 10, hence 9.
  ExpectNear(r.origin, Vector3(0, 9, 0));
  ExpectNear(r.direction, Vector3(0, -1, 0));
}

TEST_F(CameraTest, OrthographicRaysAreParallelAndSpanTheSize) {
  cam->orthographic = true;
  // The size is half the view height. Half the width is therefore 5 × 4/3 = 20/3, at every depth.
  cam->orthographicSize = 5;
  Ray r = cam->ScreenPointToRay(Vector3(0, 0, 0));
  ExpectNear(r.origin, Vector3(-20.f / 3, -5, 1));
  ExpectNear(r.direction, Vector3(0, 0, 1));
  r = cam->ScreenPointToRay(Vector3(800, 600, 0));
  ExpectNear(r.direction, Vector3(0, 0, 1));
  // x = 10/3 is half of the half width, so it falls 200 pixels right of the centre; depth 7 passes
  // through without changing the scale.
  ExpectNear(cam->WorldToScreenPoint(Vector3(10.f / 3, 0, 7)), Vector3(600, 300, 7));
  ExpectNear(cam->WorldToScreenPoint(Vector3(0, 5, 50)), Vector3(400, 600, 50));
}

TEST_F(CameraTest, WorldToScreenToWorldRoundTrips) {
  const Vector3 points[] = {{1, 2, 3}, {-7, 0.5f, 40}, {12, -3, 9}, {0, 0, 99}};
  for (bool ortho : {false, true}) {
    cam->orthographic = ortho;
    for (Vector3 euler : {Vector3(0), Vector3(50, 30, 0), Vector3(90, 0, 0)}) {
      // Without a turn, the point at z = 99 is 103 deep, past the far plane at 100. It must still
      // convert both ways, so projection may not clip or clamp there.
      go->transform().SetPosition(Vector3(3, 20, -4));
      go->transform().SetLocalEulerAngles(euler);
      for (Vector3 p : points) {
        Vector3 s = cam->WorldToScreenPoint(p);
        // Float error grows with the coordinates, so the tolerance does too: about 0.2 for the
        // point at length 99, under 0.01 for the one at (1, 2, 3).
        ExpectNear(cam->ScreenToWorldPoint(s), p, 2e-3f * (1 + glm::length(p)));
      }
    }
  }
}

TEST_F(CameraTest, AspectFollowsTheScreenSize) {
  // The camera was set up at 4:3, so it must read the size when asked. With aspect 1 the corner is
  // at x = 1 instead of 4/3.
  Application::Instance().SetScreenSize(600, 600);
  ExpectNear(cam->ScreenPointToRay(Vector3(600, 600, 0)).origin, Vector3(1, 1, 1));
}

TEST_F(CameraTest, CullingMaskHasOneBitPerLayerModuloThirtyTwo) {
  // Layer 33 wraps to bit 1, since 33 mod 32 is 1, and bit 31 checks that the sign bit works like
  // the others.
  cam->cullingMask = (1 << 1) | (1 << 31);
  EXPECT_TRUE(cam->DrawsLayer(1));
  EXPECT_TRUE(cam->DrawsLayer(33));
  EXPECT_TRUE(cam->DrawsLayer(31));
  EXPECT_FALSE(cam->DrawsLayer(0));
}

TEST(PlaneTest, RaycastGivesTheSignedDistanceAndSaysWhetherTheHitIsInFront) {
  Plane ground = Plane::FromNormalAndPoint(Vector3(0, 1, 0), Vector3(0));
  Plane high = Plane::FromNormalAndPoint(Vector3(0, 1, 0), Vector3(0, 8, 0));
  struct Case {
    Plane plane;
    Ray ray;
    bool hit;
    float enter;
  } const cases[] = {
      {ground, Ray::Make({0, 10, 0}, {0, -1, 0}), true, 10},
      {ground, Ray::Make({0, 10, 0}, {0, 1, 0}), false, -10},  // behind the origin
      {ground, Ray::Make({0, 10, 0}, {1, 0, 0}), false, 0},    // parallel
      {ground, Ray::Make({0, 10, 0}, {1, -1, 0}), true, 10 * std::sqrt(2.f)},
      {high, Ray::Make({0, 10, 0}, {0, -1, 0}), true, 2},
      {high, Ray::Make({0, 8, 0}, {0, -1, 0}), false, 0},  // on the plane: not in front
  };
  for (const Case& c : cases) {
    // The odd starting value shows that Raycast() writes `enter` even when it returns false, as
    // with 0 for a parallel ray. The slanted ray drops 1/√2 per unit of its length, so it needs
    // 10√2 to fall 10.
    float enter = 123;
    EXPECT_EQ(c.plane.Raycast(c.ray, enter), c.hit);
    EXPECT_NEAR(enter, c.enter, kEps);
  }
}

class TransformCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { SceneManager::Instance().Reset(); }
  void TearDown() override { SceneManager::Instance().Reset(); }
  GameObject* Make(const char* name, GameObject* parent = nullptr) {
    return SceneManager::Instance().CreateGameObject(name, parent);
  }
};

TEST_F(TransformCacheTest, AChangeAboveReachesEveryCachedWorldPositionBelow) {
  GameObject* root = Make("root");
  GameObject* mid = Make("mid", root);
  GameObject* leaf = Make("leaf", mid);
  GameObject* other = Make("other", mid);
  leaf->transform().SetLocalPosition(Vector3(1, 0, 0));
  other->transform().SetLocalPosition(Vector3(0, 0, 2));
  // These first reads fill the caches. Without them the later checks would compute fresh values
  // and prove nothing about stale ones.
  ExpectNear(leaf->transform().position(), Vector3(1, 0, 0));
  ExpectNear(other->transform().position(), Vector3(0, 0, 2));
  root->transform().SetLocalPosition(Vector3(10, 0, 0));
  ExpectNear(leaf->transform().position(), Vector3(11, 0, 0));
  // A sibling read after the first must not see the old cache either.
  mid->transform().SetLocalEulerAngles(Vector3(0, 90, 0));
  // The turn about y takes +x to -z, so the leaf's (1, 0, 0) becomes (0, 0, -1) beside the root at
  // x = 10. The other child's (0, 0, 2) becomes (2, 0, 0), giving 12.
  ExpectNear(leaf->transform().position(), Vector3(10, 0, -1));
  ExpectNear(other->transform().position(), Vector3(12, 0, 0));
  root->transform().SetLocalScale(Vector3(2));
  // The root's scale doubles the offset of 2 but not the root's own position: 10 + 4 = 14. The
  // inverse below undoes this in reverse order, 14 - 10 = 4, halved to 2, then turned back onto z.
  ExpectNear(other->transform().position(), Vector3(14, 0, 0));
  ExpectNear(mid->transform().InverseTransformPoint(Vector3(14, 0, 0)), Vector3(0, 0, 2));
}

TEST_F(TransformCacheTest, SetParentToTheCurrentParentKeepsTheOrderAndThePlace) {
  GameObject* root = Make("root");
  GameObject* a = Make("a", root);
  GameObject* b = Make("b", root);
  a->transform().SetLocalPosition(Vector3(1, 2, 3));
  root->transform().SetLocalPosition(Vector3(5, 0, 0));
  // A SetParent() that detached and appended regardless would leave `a` after `b`, at index 1.
  a->transform().SetParent(&root->transform(), false);
  EXPECT_EQ(a->transform().GetSiblingIndex(), 0);
  EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
  ExpectNear(a->transform().localPosition(), Vector3(1, 2, 3));
  // A real move keeps the world place and refreshes the cache under the new parent.
  GameObject* other = Make("other");
  other->transform().SetLocalPosition(Vector3(0, 10, 0));
  // With true the world place (5, 0, 0) + (1, 2, 3) = (6, 2, 3) is kept, so the local position
  // absorbs the new parent's height: 2 - 10 = -8.
  a->transform().SetParent(&other->transform(), true);
  ExpectNear(a->transform().position(), Vector3(6, 2, 3));
  ExpectNear(a->transform().localPosition(), Vector3(6, -8, 3));
  // Moving the new parent shows that `a` now follows it: the local (6, -8, 3) becomes the world
  // position.
  other->transform().SetLocalPosition(Vector3(0, 0, 0));
  ExpectNear(a->transform().position(), Vector3(6, -8, 3));
}

}  // namespace
