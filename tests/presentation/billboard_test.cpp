// Billboards take the shared or their own rotation, facing away for forward false, once or
// every frame; the float lists of curve data parse decimal texts only.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "host/presentation/bezier_points.h"
#include "host/presentation/billboard.h"
#include "tests/support/player_fixture.h"

namespace {

using engine::EulerDegrees;
using engine::Quaternion;
using engine::Vector3;
using host::Billboard;

// Checks how a billboard turns its object and how curve data texts become floats. The target
// rotation is static and shared by all billboards, so tests set it, run a frame and compare the
// object's world rotation; TearDown puts the identity back so that no test inherits another's
// target. The parsing test needs no player and calls BezierPoints directly.
class BillboardTest : public gctest::PlayerFixture {
 protected:
  void TearDown() override {
    Billboard::SetTargetRotation(Quaternion(1, 0, 0, 0));
    PlayerFixture::TearDown();
  }
  static void ExpectSame(Quaternion a, Quaternion b) {
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f) << "rotations differ";
  }
};

TEST_F(BillboardTest, TakesTheTargetRotationOrItsHalfTurnAboutUp) {
  const Quaternion q = EulerDegrees(Vector3(50, 45, 0));
  Billboard::SetTargetRotation(q);
  for (bool forward : {true, false}) {
    auto* go = engine::SceneManager::Instance().CreateGameObject("label");
    auto* parent = engine::SceneManager::Instance().CreateGameObject("root");
    // The turned parent tells world from local rotation: writing the target as a local rotation
    // would leave the label 30 degrees off.
    parent->transform().SetLocalEulerAngles(Vector3(0, 30, 0));
    go->transform().SetParent(&parent->transform());
    go->transform().SetPosition(Vector3(3, 1, 2));
    auto* b = go->AddComponent<Billboard>();
    b->forward = forward;
    b->once = true;
    Frames(1);
    // Multiplied on the right, the half turn is about the label's own up axis, before q tilts it,
    // and not about the world's.
    const Quaternion want = forward ? q : q * glm::angleAxis(glm::pi<float>(), Vector3(0, 1, 0));
    ExpectSame(go->transform().rotation(), want);
    EXPECT_EQ(go->GetComponent<Billboard>(), nullptr) << "once removes the component";
    EXPECT_EQ(go->transform().position(), Vector3(3, 1, 2));
  }
}

TEST_F(BillboardTest, CustomRotationWinsAndEveryFrameFollowsTheTarget) {
  auto* go = engine::SceneManager::Instance().CreateGameObject("troop");
  auto* b = go->AddComponent<Billboard>();
  b->forward = true;
  Billboard::SetTargetRotation(EulerDegrees(Vector3(10, 0, 0)));
  Frames(1);
  ExpectSame(go->transform().rotation(), EulerDegrees(Vector3(10, 0, 0)));
  Billboard::SetTargetRotation(EulerDegrees(Vector3(0, 90, 0)));
  Frames(1);
  ExpectSame(go->transform().rotation(), EulerDegrees(Vector3(0, 90, 0)));
  // The shared target is still 90 degrees about y, so the next frame shows which of the two wins.
  b->SetCustomRotation(EulerDegrees(Vector3(0, 0, 20)));
  Frames(1);
  ExpectSame(go->transform().rotation(), EulerDegrees(Vector3(0, 0, 20)));
  EXPECT_NE(go->GetComponent<Billboard>(), nullptr);
}

TEST(BezierPointsTest, ParsesDecimalTextsAndRefusesOthers) {
  host::BezierPoints bp;
  const auto& f = bp.obj_turn_fl({"1.5", " -2 ", "3e2", "0.25"});
  ASSERT_EQ(f.size(), 4u);
  EXPECT_FLOAT_EQ(f[1], -2);
  EXPECT_FLOAT_EQ(f[2], 300);
  // The result is a reference to the member list, so a later successful call changes what f refers
  // to.
  EXPECT_EQ(&f, &bp.f_list);
  // Hexadecimal, inf and nan are forms that strtof would accept. Each bad text follows a good "1",
  // so a partly parsed list would show up as a changed f_list.
  for (const char* bad : {"0x10", "inf", "nan", "", "1.5x", "--1"})
    EXPECT_THROW(bp.obj_turn_fl({"1", bad}), std::invalid_argument) << bad;
  EXPECT_EQ(bp.f_list.size(), 4u) << "a refused list keeps the last one";
  EXPECT_EQ(bp.obj_turn_ease({"linear", "inOut"}).back(), "inOut");
}

}  // namespace
