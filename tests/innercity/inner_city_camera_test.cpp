// The inner-city camera under scripted fingers: pans, zooms about the pointer between the size
// limits, keeps the view inside its area, follows an object, and reports to its delegates.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "host/innercity/inner_city_camera.h"
#include "tests/input/touch_fixture.h"

namespace {

using engine::TouchPhase;
using engine::Vector3;
using host::InnerCityCamera;
constexpr TouchPhase kUp = TouchPhase::kEnded;

// The camera sits at (0,0,-10) with size 10 on the 1000 x 500 screen, so 500 pixels span 20 world
// units and one pixel is 0.04 units. The world numbers in the tests follow from that scale. The
// fixture holds plain pointers to scene objects and deletes none of them.
class InnerCityCameraTest : public gctest::TouchFixture {
 protected:
  void SetUp() override {
    TouchFixture::SetUp();
    go = engine::SceneManager::Instance().CreateGameObject("InnerCityCamera");
    cam = go->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 10;
    go->transform().SetPosition({0, 0, -10});
    ic = go->AddComponent<InnerCityCamera>();
    ic->SetUse(true);
    // Positions are cut to whole numbers so the journal can be compared as text. They are screen
    // pixels, not world units: a press in the middle of the screen reads down(500,250).
    auto note = [this](const char* name) {
      return [this, name](Vector3 p) {
        journal.push_back(std::string(name) + "(" + std::to_string(int(p.x)) + "," +
                          std::to_string(int(p.y)) + ")");
      };
    };
    ic->SceneDownCall = host::Vector3Delegate::Of(nullptr, nullptr, note("down"));
    ic->SceneDragUpdateCall = host::Vector3Delegate::Of(nullptr, nullptr, note("drag"));
    ic->SceneClickCall = host::Vector3Delegate::Of(nullptr, nullptr, note("click"));
    // A hold is recorded as its bare milliseconds, without a name or position.
    ic->SceneHoldCall = host::IntVector3Delegate::Of(
        nullptr, nullptr, [this](int32_t ms, Vector3) { journal.push_back(std::to_string(ms)); });
    ic->SceneZoomCall =
        host::EmptyDelegate::Of(nullptr, nullptr, [this] { journal.push_back("zoom"); });
    Frames(1);  // starts the camera: ratio, allowed positions
  }
  Vector3 Pos() const { return ic->transform().position(); }
  Vector3 Under(engine::Vector2 s) const { return cam->ScreenToWorldPoint({s.x, s.y, 0}); }
  engine::GameObject* go = nullptr;
  engine::Camera* cam = nullptr;
  InnerCityCamera* ic = nullptr;
};

// Pixel (800,400) starts over world point (12,6). At size 8 a pixel is 0.032 units, so the same
// pixel lies only (9.6,4.8) from the centre, and the camera has to move by (2.4,1.2) to keep the
// point in place.
TEST_F(InnerCityCameraTest, AZoomKeepsThePointUnderThePointer) {
  const Vector3 before = Under({800, 400});
  ic->Zoom({800, 400}, 2);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 8);
  const Vector3 after = Under({800, 400});
  EXPECT_NEAR(after.x, before.x, 1e-4);
  EXPECT_NEAR(after.y, before.y, 1e-4);
  EXPECT_FLOAT_EQ(Pos().z, -10);
}

// A wheel value of 1 asks for a step of 10, and the size is held between 8 and 15. The handler
// returns false even when it zooms, and the zoom delegate fires only if the size changed.
TEST_F(InnerCityCameraTest, WheelStepsAreCutAtTheLimitsAndANullStepIsSilent) {
  struct Case {
    float size, wheel, expected_size;
    size_t zoom_calls;
  };
  const Case cases[] = {
      {10, 1, 8, 1},     // would be 0: cut to a step of 2
      {8, 1, 8, 0},      // already at the minimum: nothing, no report
      {10, -1, 15, 1},   // out: cut at the maximum
      {10, 0.1f, 9, 1},  // a whole step
  };
  for (const Case& c : cases) {
    journal.clear();
    ic->SetCameraOrthographicSize(c.size);
    EXPECT_FALSE(ic->OnMouseWheel({500, 250}, c.wheel));
    EXPECT_NEAR(cam->orthographicSize, c.expected_size, 1e-5) << c.size << " " << c.wheel;
    EXPECT_EQ(journal.size(), c.zoom_calls) << c.size << " " << c.wheel;
  }
}

// The finger distance grows from 0.2 to 0.22 of the screen width, and the size drops from 10 to 8,
// which is also the lower limit.
TEST_F(InnerCityCameraTest, SpreadingTwoFingersShrinksTheSize) {
  Play({{{1, 400, 250}, {2, 600, 250}}, {{2, 620, 250}}});
  EXPECT_NEAR(cam->orthographicSize, 8, 1e-4);
}

// Half the view is 10 units high and 10 * 1600 / 900 = 17.7778 wide. The centre may therefore go
// from 17.7778 to 82.2222 in x and from 10 to 40 in y.
TEST_F(InnerCityCameraTest, TheViewStaysInsideTheAreaAtTheScreenRatio) {
  engine::Application::Instance().SetScreenSize(1600, 900);
  ic->cam_pos_min = {0, 0};
  ic->cam_pos_max = {100, 50};
  // The camera already started in SetUp with the old screen and area, so it is started again to
  // take in the new ones.
  ic->OnStart();
  ic->UpdatePosition({-5, -5, -10});
  EXPECT_NEAR(Pos().x, 17.7778, 1e-3);
  EXPECT_FLOAT_EQ(Pos().y, 10);
  ic->UpdatePosition({500, 500, -10});
  EXPECT_NEAR(Pos().x, 82.2222, 1e-3);
  EXPECT_FLOAT_EQ(Pos().y, 40);
  EXPECT_FLOAT_EQ(Pos().z, -10);
}

// The grabbed point is the one under (600,250), where the drag begins, not under the first touch
// at (500,250). The frame that begins the drag gives no drag report; the later moves do.
TEST_F(InnerCityCameraTest, ADragKeepsTheGrabbedPointUnderTheFingerUnlessAnObjectIsDragged) {
  const Vector3 grabbed = Under({600, 250});
  Play({{{1, 500, 250}}, {{1, 600, 250}}, {{1, 700, 300}}, {{1, 750, 320}}});
  const Vector3 under = Under({750, 320});
  EXPECT_NEAR(under.x, grabbed.x, 1e-4);
  EXPECT_NEAR(under.y, grabbed.y, 1e-4);

  // The lift and an empty frame finish the first gesture, so the next press begins a new one.
  Play({{{1, 750, 320, kUp}}, {}});
  journal.clear();
  ic->drag_game_object = engine::SceneManager::Instance().CreateGameObject("building");
  const Vector3 still = Pos();
  Play({{{1, 500, 250}}, {{1, 600, 250}}, {{1, 700, 300}}, {{1, 750, 320}}});
  EXPECT_EQ(Pos(), still);
  EXPECT_EQ(journal, (std::vector<std::string>{"down(500,250)", "drag(700,300)", "drag(750,320)"}));
}

// 1.2345 s is reported as 1234: the half millisecond is dropped.
TEST_F(InnerCityCameraTest, AHoldReportsWholeMilliseconds) {
  Play({{{1, 500, 250}}});
  player->manualClock()->AdvanceMicros(1134500);  // with the frame's 100 ms: 1.2345 s
  Frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"down(500,250)", "1234"}));
}

// With 0.1 s frames the follow is still on after two frames (0.2 s) and over after six (0.6 s), on
// either side of the 0.35 s limit. The camera takes x and y from the target and keeps its own z.
TEST_F(InnerCityCameraTest, AFocusFollowsForItsTimeKeepingScriptsSilent) {
  auto* target = engine::SceneManager::Instance().CreateGameObject("hero");
  target->transform().SetPosition({30, 20, 0});
  ic->max_lock_time = 0.35f;
  ic->scene_event_lock.LockIndex(0);  // locked by scripts beforehand
  ic->FocusGameObject(target, -1);
  ic->FocusGameObject(go, 5);  // ignored while following
  Frames(1);
  EXPECT_EQ(Pos(), Vector3(30, 20, -10));
  target->transform().SetPosition({40, 25, 0});
  Frames(1);
  EXPECT_EQ(Pos(), Vector3(40, 25, -10));
  EXPECT_TRUE(ic->IsFocusGameObject());
  EXPECT_TRUE(ic->scene_event_lock.IsLockedIndex(0));
  Frames(4);
  EXPECT_FALSE(ic->IsFocusGameObject());
  // The end of the focus also clears the lock that was set before it began.
  EXPECT_FALSE(ic->scene_event_lock.IsLocked());
  target->transform().SetPosition({0, 0, 0});
  Frames(1);
  EXPECT_EQ(Pos(), Vector3(40, 25, -10));
}

// A lock time of 100 cannot run out within one frame, so only the loss of the target can end the
// focus here, and the script lock must go with it.
TEST_F(InnerCityCameraTest, DestroyingTheFollowedObjectEndsTheFocus) {
  auto* target = engine::SceneManager::Instance().CreateGameObject("hero");
  ic->FocusGameObject(target, 100);
  EXPECT_TRUE(ic->scene_event_lock.IsLockedIndex(0));
  engine::SceneManager::Instance().Destroy(target);
  Frames(1);
  EXPECT_FALSE(ic->IsFocusGameObject());
  EXPECT_FALSE(ic->scene_event_lock.IsLocked());
}

// With no engine camera on the object the size reads as 0, and a zoom returns false without a
// report.
TEST_F(InnerCityCameraTest, WithoutACameraAZoomDoesNothing) {
  auto* bare = engine::SceneManager::Instance().CreateGameObject("bare");
  auto* alone = bare->AddComponent<InnerCityCamera>();
  alone->SceneZoomCall =
      host::EmptyDelegate::Of(nullptr, nullptr, [this] { journal.push_back("zoom"); });
  EXPECT_FLOAT_EQ(alone->CameraOrthographicSize(), 0);
  EXPECT_FALSE(alone->Zoom({500, 250}, 2));
  EXPECT_TRUE(journal.empty());
}

}  // namespace

namespace {

TEST_F(InnerCityCameraTest, TheInnerCityMarkerRemovesItselfOutsideTheEditor) {
  auto* marker = engine::SceneManager::Instance().CreateGameObject("InnerCity");
  marker->AddComponent<host::InnerCity>();
  // A weak reference can still be asked about the object after it is gone, which a plain pointer
  // could not.
  engine::WeakRef<engine::GameObject> ref(marker);
  Frames(2);
  EXPECT_FALSE(ref.Get());
}

}  // namespace
