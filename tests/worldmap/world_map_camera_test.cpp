// The world-map camera under scripted fingers: pans over the ground, zooms along the pointer
// ray between the limit planes, clamps, and reports to its delegates.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene.h"
#include "host/input/touch_input.h"
#include "host/worldmap/world_map_camera.h"
#include "tests/input/touch_fixture.h"

namespace {

using engine::TouchPhase;
using engine::Vector3;
using host::WorldMapCamera;
// Plays scripted finger frames and wheel input into a camera that looks straight down from height
// 15, its maximum zoom height. Each delegate appends a line to the journal, so a test can check
// both where the camera ended and which events it reported, in order. Fingers stay down between
// Play calls until a frame lifts them, so one gesture can be continued and checked midway.
constexpr TouchPhase kUp = TouchPhase::kEnded;

class WorldMapCameraTest : public gctest::TouchFixture {
 protected:
  void SetUp() override {
    TouchFixture::SetUp();
    auto* go = engine::SceneManager::Instance().CreateGameObject("WorldMainCamera");
    cam = go->AddComponent<engine::Camera>();
    cam->fieldOfView = 90;
    go->transform().SetPosition({0, 15, 0});
    go->transform().SetLocalRotation(engine::EulerDegrees({90, 0, 0}));
    wm = go->AddComponent<WorldMapCamera>();
    wm->SetCamZoomMin(8);
    wm->SetCamZoomMax(15);
    wm->SetUse(true);
    // Writes the point as whole numbers, so the journal shows screen pixels, as in
    // "down(500,250)". The name is captured as a pointer, which is fine for the string literals
    // passed here.
    auto note = [this](const char* name) {
      return [this, name](Vector3 p) {
        journal.push_back(std::string(name) + "(" + std::to_string(int(p.x)) + "," +
                          std::to_string(int(p.y)) + ")");
      };
    };
    auto note0 = [this](const char* name) { return [this, name] { journal.push_back(name); }; };
    wm->SceneDownCall = host::Vector3Delegate::Of(nullptr, nullptr, note("down"));
    wm->SceneClickCall = host::Vector3Delegate::Of(nullptr, nullptr, note("click"));
    wm->SceneDragStartCall = host::Vector3Delegate::Of(nullptr, nullptr, note("dragstart"));
    wm->SceneDragStopCall = host::Vector3Delegate::Of(nullptr, nullptr, note("dragstop"));
    wm->SceneClearStateCall = host::EmptyDelegate::Of(nullptr, nullptr, note0("clear"));
    wm->SceneZoomStartCall = host::EmptyDelegate::Of(nullptr, nullptr, note0("zoomstart"));
    wm->SceneZoomCall = host::EmptyDelegate::Of(nullptr, nullptr, note0("zoom"));
    wm->SceneZoomStopCall = host::EmptyDelegate::Of(nullptr, nullptr, note0("zoomstop"));
  }
  Vector3 Pos() const { return wm->transform().position(); }
  // Follows the pointer ray to the plane y = 0, where t = -origin.y / direction.y, so the ray must
  // not run level. It uses the camera's current pose: the same pixel gives another point once the
  // camera has moved.
  Vector3 Ground(engine::Vector2 screen) const {
    engine::Ray r = cam->ScreenPointToRay({screen.x, screen.y, 0});
    return r.GetPoint(-r.origin.y / r.direction.y);
  }
  engine::Camera* cam = nullptr;
  WorldMapCamera* wm = nullptr;
};

TEST_F(WorldMapCameraTest, AGroundDragKeepsThePointUnderTheFinger) {
  // The drag starts where the finger crossed the threshold, with the camera not yet moved.
  const Vector3 grabbed = Ground({560, 250});
  Play({{{1, 500, 250}}, {{1, 560, 250}}, {{1, 640, 300}}});
  // Taken after the pan, so it matches the grabbed point only if the camera moved by exactly the
  // finger's travel over the ground.
  const Vector3 under = Ground({640, 300});
  EXPECT_NEAR(under.x, grabbed.x, 1e-3);
  EXPECT_NEAR(under.z, grabbed.z, 1e-3);
  EXPECT_FLOAT_EQ(Pos().y, 15);
  // The finger is still down, so no drag stop is reported yet.
  EXPECT_EQ(journal, (std::vector<std::string>{"down(500,250)", "dragstart(560,250)"}));
}

TEST_F(WorldMapCameraTest, ADragStopsAtTheMaximumAndTheFingerSlidesOn) {
  wm->cam_pos_max = {0.5f, 1000};
  // Dragging left pushes the camera toward larger x, into the limit.
  Play({{{1, 900, 250}}, {{1, 800, 250}}, {{1, 100, 250}}});
  EXPECT_FLOAT_EQ(Pos().x, 0.5f);
  // Continues the same held finger; further travel must not carry the camera past the limit.
  Play({{{1, 50, 250}}});
  EXPECT_FLOAT_EQ(Pos().x, 0.5f);
}

TEST_F(WorldMapCameraTest, AFixedRatioDragMovesByPixels) {
  wm->drag_ratio = 0.01f;
  Play({{{1, 100, 100}}, {{1, 150, 100}}, {{1, 250, 150}}});
  // The drag counts from (150,100), where it started, not from the touch at (100,100): 100 and 50
  // pixels times 0.01 give 1 and 0.5, and the camera moves against the finger.
  EXPECT_NEAR(Pos().x, -1, 1e-5);
  EXPECT_NEAR(Pos().z, -0.5, 1e-5);
}

TEST_F(WorldMapCameraTest, ReleasesReportAClickOrADragStop) {
  struct Case {
    std::vector<gctest::FrameFingers> frames;
    std::vector<std::string> expected;
  };
  // A finger lifted where it landed is a click; one that has travelled 200 pixels ends as a drag
  // stop instead. Both finish with the clear event.
  const Case cases[] = {
      {{{{1, 100, 100}}, {{1, 100, 100, kUp}}, {}}, {"down(100,100)", "click(100,100)", "clear"}},
      {{{{1, 100, 100}}, {{1, 300, 100}}, {{1, 300, 100, kUp}}, {}},
       {"down(100,100)", "dragstart(300,100)", "dragstop(300,100)", "clear"}},
  };
  for (const Case& c : cases) {
    journal.clear();
    Play(c.frames);
    EXPECT_EQ(journal, c.expected);
  }
}

TEST_F(WorldMapCameraTest, APinchFromThirtyToThirtyFiveHundredthsStepsFiveTowardTheGround) {
  // The second frame moves only finger 2, with finger 1 still at 350, so the spread grows from 300
  // to 350 pixels.
  Play({{{1, 350, 250}, {2, 650, 250}}, {{2, 700, 250}}});
  EXPECT_NEAR(Pos().y, 10, 1e-4);
  // The midpoint has shifted to 525, but x stays 0, so the step does not aim at the new midpoint.
  EXPECT_NEAR(Pos().x, 0, 1e-4);
  EXPECT_EQ(journal, (std::vector<std::string>{"zoomstart", "zoom"}));
}

TEST_F(WorldMapCameraTest, OnTheMinimumPlaneAZoomStaysButStillReports) {
  wm->transform().SetPosition({0, 8, 0});
  // Zoom is called directly, without a pinch, so no zoom start appears; false means the camera did
  // not move.
  EXPECT_FALSE(wm->Zoom({500, 250}, -3));
  EXPECT_FLOAT_EQ(Pos().y, 8);
  EXPECT_EQ(journal, (std::vector<std::string>{"zoom"}));
}

TEST_F(WorldMapCameraTest, AWheelTurnZoomsTowardThePointerNeverBelowTheMinimum) {
  engine::Input::Instance().InjectMouse({500, 250}, 1.f);
  Frames(1);
  // The turn would go lower, but the camera ends on the minimum plane.
  EXPECT_NEAR(Pos().y, 8, 1e-4);
}

TEST_F(WorldMapCameraTest, ASceneLockMovesTheCameraButSilencesAllButClearState) {
  // Locking the same index twice leaves a single log line, checked at the end.
  wm->LockSceneEventIndex(0);
  wm->LockSceneEventIndex(0);
  const Vector3 before = Pos();
  // A full press, drag and release that would otherwise report down, drag start and drag stop.
  Play({{{1, 500, 250}}, {{1, 700, 250}}, {{1, 900, 250}}, {{1, 900, 250, kUp}}, {}});
  EXPECT_GT(std::abs(Pos().x - before.x), 1.f);
  EXPECT_EQ(journal, (std::vector<std::string>{"clear"}));
  EXPECT_EQ(Count(Log(), "GE_EXC WorldMapCamera Lock index(0)"), 1u);
}

TEST_F(WorldMapCameraTest, ARayAlongTheGroundLeavesTheCameraWhereItIs) {
  // Facing the horizon, the ray through mid-screen runs parallel to the ground and has no hit
  // point to pan by.
  wm->transform().SetLocalRotation(engine::EulerDegrees({0, 0, 0}));
  Play({{{1, 500, 250}}, {{1, 700, 250}}, {{1, 900, 250}}});
  EXPECT_EQ(Pos(), Vector3(0, 15, 0));
}

TEST_F(WorldMapCameraTest, ViewLockAndLayers) {
  wm->AddCullingMask(33);
  wm->AddCullingMask(4);
  // Layer 33 lands on bit 1, as the index wraps at 32.
  EXPECT_EQ(cam->cullingMask, (1 << 1) | (1 << 4));
  // Hiding twice under index 3 counts once: the single SetShowAll(true, 3) below is enough to show
  // the layers again.
  wm->SetShowAll(false, 3);
  wm->SetShowAll(false, 3);
  EXPECT_EQ(cam->cullingMask, 0);
  // A removal made while hidden leaves the mask at 0 but is remembered, so only layer 1 returns
  // afterwards.
  wm->RemoveCullingMask(4);
  EXPECT_EQ(cam->cullingMask, 0);
  wm->SetShowAll(true, 3);
  EXPECT_EQ(cam->cullingMask, 1 << 1);
}

TEST_F(WorldMapCameraTest, LeavingTheSlotStopsTheGestures) {
  wm->SetUse(false);
  Play({{{1, 500, 250}}, {{1, 700, 250}}});
  EXPECT_TRUE(journal.empty());
  // Giving up the slot also switches off the Camera component.
  EXPECT_FALSE(cam->enabled());
  // Leaving with itself as the expected occupant is no mismatch.
  EXPECT_EQ(Count(Log(), "GE_EXC 设置触摸索"), 0u);
}

}  // namespace
