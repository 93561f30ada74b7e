/*
 * Checks the engine's time, input, application settings and file access against a clock the tests
 * move by hand. Input and time tests inject events or stall the clock, run a frame, and then read
 * the state, since injected input becomes visible with a frame. The application tests write files
 * into temporary folders and read them back through the engine's own loaders. Clock, input and
 * application are shared by the whole process, so a test that replaces one of them by itself has
 * to put it back.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/resources.h"
#include "tests/support/player_fixture.h"

namespace {

using engine::Input;
using engine::KeyCode;
using engine::TouchPhase;
using engine::Vector2;

class EngineTimeTest : public gctest::PlayerFixture {
 protected:
  // Each frame moves the virtual clock on by 250 ms, the 0.25 s the checks below count in.
  EngineTimeTest() : PlayerFixture(250) {}
};

TEST_F(EngineTimeTest, FrameTimeFollowsTheVirtualClockAndTheTimeScale) {
  Frames(1);
  EXPECT_EQ(engine::Time::FrameCount(), 1);
  EXPECT_FLOAT_EQ(engine::Time::DeltaTime(), 0.f);  // no previous frame to measure from
  Frames(1);
  EXPECT_FLOAT_EQ(engine::Time::DeltaTime(), 0.25f);
  engine::Time::SetTimeScale(0.5f);
  // The stall moves the clock without a frame, so the next frame measures 250 + 250 = 500 ms. The
  // time scale of 0.5 then brings the scaled delta back to 0.25 s.
  Stall(250);
  Frames(1);
  EXPECT_FLOAT_EQ(engine::Time::UnscaledDeltaTime(), 0.5f);
  EXPECT_FLOAT_EQ(engine::Time::DeltaTime(), 0.25f);
  // Real time counts from the first frame: three advances of 250 ms after it.
  EXPECT_NEAR(engine::Time::RealtimeSinceStartup(), 0.75, 1e-9);
}

TEST(StopwatchTest, StartsStoppedAndReadsTheCurrentClock) {
  engine::ManualClock clock;
  engine::SetClock(&clock);
  engine::Stopwatch sw;
  clock.AdvanceMillis(500);
  // The 500 ms passed before Start and are not counted.
  EXPECT_EQ(sw.ElapsedMilliseconds(), 0);
  sw.Start();
  clock.AdvanceMillis(1234);
  EXPECT_EQ(sw.ElapsedMilliseconds(), 1234);
  // The manual clock lives on this test's stack, so it must be uninstalled before the test
  // returns.
  engine::SetClock(nullptr);
}

class InputTest : public gctest::PlayerFixture {};

TEST_F(InputTest, KeyDownLastsOneFrameAndHoldUntilRelease) {
  auto& in = Input::Instance();
  // The key goes in under the back key's code and is read as escape; the release further down uses
  // the escape code and ends the same hold.
  in.InjectKey(engine::kBackKey, true);
  Frames(1);
  EXPECT_TRUE(in.GetKeyDown(KeyCode::kEscape));
  EXPECT_TRUE(in.GetKey(KeyCode::kEscape));
  Frames(1);
  EXPECT_FALSE(in.GetKeyDown(KeyCode::kEscape));
  EXPECT_TRUE(in.GetKey(KeyCode::kEscape));
  in.InjectKey(KeyCode::kEscape, false);
  Frames(1);
  EXPECT_TRUE(in.GetKeyUp(KeyCode::kEscape));
  EXPECT_FALSE(in.GetKey(KeyCode::kEscape));
}

TEST_F(InputTest, TouchesGoThroughTheirPhasesPerFinger) {
  auto& in = Input::Instance();
  in.InjectTouch(3, Vector2(10, 10), TouchPhase::kBegan);
  in.InjectTouch(5, Vector2(50, 50), TouchPhase::kBegan);
  Frames(1);
  ASSERT_EQ(in.touchCount(), 2);
  // GetTouch takes a position in the list, not a finger id: finger 3 began first and sits at 0,
  // finger 5 at 1.
  EXPECT_EQ(in.GetTouch(0).fingerId, 3);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::kBegan);
  in.InjectTouch(3, Vector2(15, 12), TouchPhase::kMoved);
  Frames(1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::kMoved);
  // The delta is measured from the previous frame: (15, 12) - (10, 10) = (5, 2). Finger 5 had no
  // event, so it turns stationary.
  EXPECT_EQ(in.GetTouch(0).deltaPosition, Vector2(5, 2));
  EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::kStationary);
  in.InjectTouch(3, Vector2(15, 12), TouchPhase::kEnded);
  Frames(1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::kEnded);
  // An ended touch stays readable for one frame and is then dropped, which moves finger 5 down to
  // index 0.
  Frames(1);
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).fingerId, 5);
}

TEST_F(InputTest, MouseWheelIsPerFrame) {
  auto& in = Input::Instance();
  in.InjectMouse(Vector2(100, 200), 1.5f, 0, true);
  Frames(1);
  EXPECT_EQ(in.mousePosition(), Vector2(100, 200));
  EXPECT_FLOAT_EQ(in.mouseScrollDelta(), 1.5f);
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  Frames(1);
  // With no new event the scroll falls back to zero, whereas the pressed button stays held.
  EXPECT_FLOAT_EQ(in.mouseScrollDelta(), 0.f);
  EXPECT_TRUE(in.GetMouseButton(0));
}

class ApplicationTest : public gctest::PlayerFixture {};

TEST_F(ApplicationTest, DeviceSettingsFileOverridesTheDefaults) {
  app.Write("device.json", R"({"unique_identifier":"abc","model":"Pixel","reachability":"mobile",)"
                           R"("screen_width":800})");
  auto& a = engine::Application::Instance();
  std::string error;
  a.Configure(app.path(), data.path(), internal.path(), &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(a.device().unique_identifier, "abc");
  EXPECT_EQ(a.device().model, "Pixel");
  // The file gives no name, so the default one stays.
  EXPECT_EQ(a.device().name, "gchost");
  EXPECT_EQ(a.screenWidth(), 800);
  EXPECT_EQ(a.internetReachability(), engine::Reachability::kViaCarrierDataNetwork);
  app.Write("device.json", "{not json");
  a.Configure(app.path(), data.path(), internal.path(), &error);
  EXPECT_NE(error.find("Failed to read device settings"), std::string::npos);
}

// A screen side that is no whole number of pixels from 1 to 65536 is refused with its name,
// and a refused file changes none of the settings, also those it names before the bad one.
TEST_F(ApplicationTest, BadScreenSizesAreRefusedAndTheFileChangesNothing) {
  // The large values guard against narrowing: 4294967296 is 2^32 and would become 0 in 32 bits,
  // and 18446744073709551615 is 2^64 - 1, which reads as -1 when taken as signed.
  const char* const cases[] = {
      R"("screen_width": 1e300)",
      R"("screen_width": 0)",
      R"("screen_height": -720)",
      R"("screen_height": 4294967296)",
      R"("screen_width": 18446744073709551615)",
      R"("screen_width": 640.5)",
      R"("screen_height": "720")",
  };
  auto& a = engine::Application::Instance();
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    // A good file is loaded first in each round, so every case starts from the same known
    // settings.
    app.Write("device.json", R"({"name": "before", "screen_width": 1280, "screen_height": 720})");
    a.Configure(app.path(), data.path(), internal.path());
    // The new name and reachability stand before the bad size, so settings applied while reading
    // would show up in the checks below.
    app.Write("device.json",
              std::string(R"({"name": "renamed", "reachability": "none", )") + c + "}");
    std::string error;
    a.Configure(app.path(), data.path(), internal.path(), &error);
    // Takes the key from between the first two quotes: for "screen_width" the second quote is at
    // 13, so 12 characters are copied from position 1.
    std::string key = std::string(c).substr(1, std::string(c).find('"', 1) - 1);
    EXPECT_NE(error.find(key), std::string::npos) << error;
    EXPECT_EQ(a.device().name, "before");
    // Packs both sides into one number, 12800720, so that one comparison covers width and height.
    EXPECT_EQ(a.screenWidth() * 10000 + a.screenHeight(), 1280 * 10000 + 720);
    EXPECT_EQ(a.internetReachability(), engine::Reachability::kViaLocalAreaNetwork);
  }
}

TEST_F(ApplicationTest, BuiltInResourcesLoadByNameAndStayInsideTheirFolder) {
  app.Write("resources/client_update_info.txt", "a=1");
  // The length is given because the second byte is zero and would otherwise end the string after
  // one byte.
  app.Write("resources/py4a.bytes", std::string("\x01\x00", 2));
  app.Write("secret.txt", "no");
  // Resources are named without their extension; the same call finds a .txt file here and a .bytes
  // file below.
  auto text = engine::Resources::Load("client_update_info");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "a=1");
  auto bytes = engine::Resources::Load("py4a");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->bytes().size(), 2u);
  EXPECT_EQ(engine::Resources::LiveCount(), 2);
  engine::Resources::Release(std::move(text));
  engine::Resources::Release(std::move(bytes));
  EXPECT_EQ(engine::Resources::LiveCount(), 0);
  EXPECT_FALSE(engine::Resources::Exists("missing"));
  // secret.txt does exist one level above the resources folder, so this is refused for leaving the
  // folder and not for being absent.
  EXPECT_FALSE(engine::Resources::Exists("../secret"));
  EXPECT_FALSE(engine::Resources::Exists("/etc/passwd"));
}

TEST_F(ApplicationTest, StreamingAssetsReadOnlyAfterTheReaderStarts) {
  app.Write("streaming/ui/a.bytes", "zz");
  // The file is already on disk; it counts as missing until Init has run.
  EXPECT_FALSE(engine::StreamingAssets::Exists("ui/a.bytes"));
  engine::StreamingAssets::Init();
  EXPECT_TRUE(engine::StreamingAssets::Exists("ui/a.bytes"));
  EXPECT_EQ(engine::StreamingAssets::Read("ui/a.bytes")->size(), 2u);
  EXPECT_FALSE(engine::StreamingAssets::Read("../device.json"));
}

}  // namespace
