/*
 * Exercises the GCHelp singleton through its public fields and methods: string ids, callbacks,
 * package paths, network state, raycasts and the scene callback properties. A test usually stores
 * a lambda in one of the delegates, drives engine input, frames or a direct call, and then
 * compares what the lambda recorded. Warnings are checked by reading the log file back while it is
 * still open. The helper is shared state, and the expected values assume that nothing is
 * registered when a test begins, such as a first string id of 0.
 */
#include "host/frame/gc_help.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "host/frame/gc_io.h"
#include "tests/support/fake_services.h"
#include "tests/support/player_fixture.h"

namespace {

using host::GCHelp;

// The search resumes one character after each hit, so overlapping matches count: Count("aaa",
// "aa") finds hits at 0 and 1 and returns 2.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The log is opened in SetUp because the warning checks read gc_output.txt from the fixture's data
// folder. Log() does not stop the log first, so a line has to be in the file as soon as the call
// that wrote it returns.
class GCHelpTest : public gctest::PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    host::GCIO::Instance().StartFileLog();
  }
  std::string Log() const { return data.Read("gc_output.txt"); }
  GCHelp& help = GCHelp::Instance();
};

// An id is the position in registration order and names are not merged: "shop" gets 0 and, when
// registered again after "bag", gets 2. With three entries the valid ids are 0 to 2, so 3 and -1
// are the nearest values outside on either side; both give an empty string instead of throwing.
TEST_F(GCHelpTest, StringIdsAreIndexesAndOutOfRangeIsAWarning) {
  EXPECT_EQ(help.RegisterStringId("shop"), 0);
  EXPECT_EQ(help.RegisterStringId("bag"), 1);
  EXPECT_EQ(help.RegisterStringId("shop"), 2);
  EXPECT_EQ(help.GetString(1), "bag");
  EXPECT_EQ(help.GetString(2), "shop");
  EXPECT_EQ(help.GetString(3), "");
  EXPECT_EQ(help.GetString(-1), "");
  std::string log = Log();
  // The newline in the searched text ends the number, so index 3 cannot be confused with 30, and a
  // count of exactly 1 shows one warning per bad lookup.
  EXPECT_EQ(Count(log, "GE_EXC [GCHelp::GetString] IndexOutOfRange 3\n"), 1u) << log;
  EXPECT_EQ(Count(log, "GE_EXC [GCHelp::GetString] IndexOutOfRange -1\n"), 1u) << log;
}

TEST_F(GCHelpTest, BackKeyCallsBackOnlyInTheFrameItWentDown) {
  int calls = 0;
  help.AndroidBtnClick();  // nothing set, nothing pressed
  help.android_click_back_call = host::EmptyDelegate::Of(nullptr, nullptr, [&] { ++calls; });
  auto& input = engine::Input::Instance();
  // A different key goes down first, to show that the callback depends on the back key and not on
  // just any key press.
  input.InjectKey(engine::KeyCode::kSpace, true);
  Frames(1);
  help.AndroidBtnClick();
  EXPECT_EQ(calls, 0);
  // The key is injected once and never released. The frame after the injection sees it go down and
  // gives one call; the next frame sees it merely held, so the count has to stay at 1.
  input.InjectKey(engine::kBackKey, true);
  Frames(1);
  help.AndroidBtnClick();
  EXPECT_EQ(calls, 1);
  Frames(1);  // still held
  help.AndroidBtnClick();
  EXPECT_EQ(calls, 1);
}

// The first release at 0 leaves the counter at 0 and writes the log line. Two adds and two
// releases then run 1, 2, 1, 0 without another warning, so the line appears once in total:
// reaching 0 is normal, and only a release at 0 is logged.
TEST_F(GCHelpTest, ClickGrootCounterNeverGoesBelowZero) {
  help.ReleaseClickGrootCnt();
  EXPECT_EQ(help.click_groot_child_cnt, 0);
  help.AddClickGrootCnt();
  help.AddClickGrootCnt();
  help.ReleaseClickGrootCnt();
  help.ReleaseClickGrootCnt();
  EXPECT_EQ(help.click_groot_child_cnt, 0);
  EXPECT_EQ(Count(Log(), "GCHelp:ReleaseClickGrootCnt this.click_groot_child_cnt <= 0\n"), 1u);
}

TEST_F(GCHelpTest, UIEventTypesNeedTheCallbackAndRegisterOnce) {
  help.AddUIEvent("onClick");
  // A duplicate registration throws but must leave the first one in place, which the positive
  // check after the callback is set relies on.
  EXPECT_THROW(help.AddUIEvent("onClick"), std::exception);
  // The type is registered here, yet the answer is false because operate_ui_call is still empty.
  // Both the registration and the callback are needed.
  EXPECT_FALSE(help.HasUIEventType("onClick"));
  help.operate_ui_call = host::StringStringParamDelegate::Of(
      nullptr, nullptr, [](const std::string&, const std::string&) {});
  EXPECT_TRUE(help.HasUIEventType("onClick"));
  EXPECT_FALSE(help.HasUIEventType("onDrag"));
}

// A path is redirected only after AddSoftDownload accepts it. A resource that the package lacks is
// refused, adds no dictionary entry, and its path comes back unchanged.
TEST_F(GCHelpTest, SoftDownloadsPointIntoThePackage) {
  app.Write("resources/ui_main.bytes", "ab");
  EXPECT_FALSE(help.AddSoftDownload("/data/ui_missing.ab", "ui_missing"));
  EXPECT_TRUE(help.soft_download_dict.empty());
  EXPECT_EQ(help.GetAssetBundleRealPath("/data/ui_missing.ab"), "/data/ui_missing.ab");

  EXPECT_TRUE(help.AddSoftDownload("/data/ui_main.ab", "ui_main"));
  EXPECT_EQ(help.GetAssetBundleRealPath("/data/ui_main.ab"),
            engine::Application::Instance().streamingAssetsPath() + "/ui_main.bytes");

  // The developer rules decide from their own resource list once they install it.
  gctest::OfferFake<gctest::FakeDeveloperRules>().has_resource = [](const std::string& name) {
    // This fake knows only "listed", which has no file in the package, while "ui_main" has one.
    // The two results below are therefore the reverse of what a file check would give, which
    // proves that the rules' answer replaces it.
    return name == "listed";
  };
  EXPECT_FALSE(help.AddSoftDownload("/data/a.ab", "ui_main"));
  EXPECT_TRUE(help.AddSoftDownload("/data/b.ab", "listed"));
}

TEST_F(GCHelpTest, NetworkKindFollowsReachability) {
  struct Case {
    engine::Reachability r;
    bool local, mobile;
  };
  // The last case makes both queries false, so neither can be written as the negation of the
  // other.
  const Case cases[] = {{engine::Reachability::kViaLocalAreaNetwork, true, false},
                        {engine::Reachability::kViaCarrierDataNetwork, false, true},
                        {engine::Reachability::kNotReachable, false, false}};
  for (const Case& c : cases) {
    engine::Application::Instance().SetInternetReachability(c.r);
    EXPECT_EQ(help.IsLocalNetwork(), c.local);
    EXPECT_EQ(help.IsMobileNetwork(), c.mobile);
  }
  EXPECT_TRUE(help.IsAndroid());
  EXPECT_FALSE(help.IsiOS());
}

TEST_F(GCHelpTest, RaycastReturnsTheObjectHitOnTheMaskedLayers) {
  auto* go = engine::SceneManager::Instance().CreateGameObject("building");
  go->transform().SetLocalPosition({0, 0, 100});
  go->set_layer(2);
  go->AddComponent<engine::BoxCollider>();
  // The ray falls 0.1 for each unit of z, so at z = 100 its height is 10 - 0.1 * 100 = 0, the
  // centre of the object.
  engine::Ray ray = engine::Ray::Make({0, 10, 0}, {0, -0.1f, 1});
  // The mask holds one bit per layer: the object on layer 2 matches 1 << 2 and is invisible to 1
  // << 3, although the ray is the same.
  EXPECT_EQ(help.RaycastGameObject(ray, 1 << 2), go);
  EXPECT_EQ(help.RaycastGameObject(ray, 1 << 3), nullptr);
  // A mask of -1 has all bits set, so this miss comes from the direction alone: the ray points to
  // negative z, away from the object.
  EXPECT_EQ(help.RaycastGameObject(engine::Ray::Make({0, 0, 0}, {0, 0, -1}), -1), nullptr);
}

// Focus and pause arrive as integers, 0 for false and 1 for true. The calls made before a callback
// is set are dropped and not replayed later, which is why the lists hold only the later events.
TEST_F(GCHelpTest, FocusPauseAndNewFingerReachTheirCallbacks) {
  std::vector<int> focus, pause;
  std::vector<std::pair<int, engine::Vector3>> fingers;
  help.OnApplicationFocus(true);  // nothing set
  help.OnScreenClick(0, {});
  help.application_focus_call =
      host::IntParamDelegate::Of(nullptr, nullptr, [&](int v) { focus.push_back(v); });
  help.application_pause_call =
      host::IntParamDelegate::Of(nullptr, nullptr, [&](int v) { pause.push_back(v); });
  help.screen_new_finger_call = host::IntVector3Delegate::Of(
      nullptr, nullptr, [&](int i, engine::Vector3 p) { fingers.emplace_back(i, p); });
  help.OnApplicationFocus(false);
  help.OnApplicationFocus(true);
  help.OnApplicationPause(true);
  help.OnScreenClick(2, {3, 4, 0});
  EXPECT_EQ(focus, (std::vector<int>{0, 1}));
  EXPECT_EQ(pause, (std::vector<int>{1}));
  ASSERT_EQ(fingers.size(), 1u);
  EXPECT_EQ(fingers[0].first, 2);
  EXPECT_EQ(fingers[0].second, engine::Vector3(3, 4, 0));
}

// Identity returns the handle's own address, so two fakes count as different script callables even
// when their functions are alike.
class FakeHandle : public host::ScriptHandle {
 public:
  void Dispose() override { disposed = true; }
  bool IsDisposed() const override { return disposed; }
  const void* Identity() const override { return this; }
  bool disposed = false;
};

// Each scene property stores into its own field, and a replaced script callable is
// released unless the new value still holds it.
template <class D>
void CheckProperty(const char* name, const D& (GCHelp::*get)() const, void (GCHelp::*set)(D),
                   D GCHelp::*field, std::vector<host::ScriptHandle*>& released) {
  SCOPED_TRACE(name);
  GCHelp& help = GCHelp::Instance();
  // The handles are held here for the whole check, so the raw pointers that the release hook
  // records stay valid while they are compared.
  auto h1 = std::make_shared<FakeHandle>(), h2 = std::make_shared<FakeHandle>();
  D d1 = D::Script(h1, [](auto...) {});
  D d2 = D::Script(h2, [](auto...) {});
  // The caller passes the same list for each property, so entries of the previous one must go or
  // the exact comparisons below would fail.
  released.clear();
  (help.*set)(d1);
  EXPECT_TRUE((help.*field).Contains(d1));
  EXPECT_TRUE((help.*get)().Contains(d1));
  (help.*set)((help.*get)() + d2);  // combined: both stay alive
  // The old value was d1 and the new one is d1 + d2, which still contains d1, so nothing may be
  // released yet.
  EXPECT_TRUE(released.empty());
  (help.*set)(d2);
  // Going from d1 + d2 to d2 alone drops only the first callable.
  EXPECT_EQ(released, (std::vector<host::ScriptHandle*>{h1.get()}));
  (help.*set)(D());
  // Clearing the property drops the second callable. The first one appears once in the list, so it
  // is not released again.
  EXPECT_EQ(released, (std::vector<host::ScriptHandle*>{h1.get(), h2.get()}));
  EXPECT_TRUE((help.*field).empty());
}

TEST_F(GCHelpTest, SceneCallbackSettersReleaseReplacedScriptCallables) {
  std::vector<host::ScriptHandle*> released;
  auto& scripts = gctest::OfferFake<gctest::FakeScriptRuntime>();
  // The hook only records the handle and does not dispose of it, so the order and number of
  // releases can be compared exactly.
  scripts.release = [&](host::ScriptHandle& h) { released.push_back(&h); };
  CheckProperty("SceneDownCall", &GCHelp::SceneDownCall, &GCHelp::SetSceneDownCall,
                &GCHelp::scene_down_call, released);
  CheckProperty("SceneHoldCall", &GCHelp::SceneHoldCall, &GCHelp::SetSceneHoldCall,
                &GCHelp::scene_hold_call, released);
  CheckProperty("SceneUpCall", &GCHelp::SceneUpCall, &GCHelp::SetSceneUpCall,
                &GCHelp::scene_up_call, released);
  CheckProperty("SceneDragStartCall", &GCHelp::SceneDragStartCall, &GCHelp::SetSceneDragStartCall,
                &GCHelp::scene_drag_start_call, released);
  CheckProperty("SceneDragUpdateCall", &GCHelp::SceneDragUpdateCall,
                &GCHelp::SetSceneDragUpdateCall, &GCHelp::scene_drag_update_call, released);
  CheckProperty("SceneDragStopCall", &GCHelp::SceneDragStopCall, &GCHelp::SetSceneDragStopCall,
                &GCHelp::scene_drag_stop_call, released);
  CheckProperty("SceneClickCall", &GCHelp::SceneClickCall, &GCHelp::SetSceneClickCall,
                &GCHelp::scene_click_call, released);
  CheckProperty("SceneZoomCall", &GCHelp::SceneZoomCall, &GCHelp::SetSceneZoomCall,
                &GCHelp::scene_zoom_call, released);
  CheckProperty("SceneZoomStopCall", &GCHelp::SceneZoomStopCall, &GCHelp::SetSceneZoomStopCall,
                &GCHelp::scene_zoom_stop_call, released);

  // Without the bridge's answer the handle releases itself.
  scripts.release = [](host::ScriptHandle& h) { h.Dispose(); };
  // The test keeps its own share of the handle so that the flag can still be read after the setter
  // has let go of the callable.
  auto h = std::make_shared<FakeHandle>();
  help.SetSceneClickCall(host::Vector3Delegate::Script(h, [](engine::Vector3) {}));
  help.SetSceneClickCall(host::Vector3Delegate());
  EXPECT_TRUE(h->disposed);
}

}  // namespace
