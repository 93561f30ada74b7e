/*
 * Turns made-up resources and data files into checks on GCHiddenRule: build settings, resource
 * list, join steps, developer panel, frame latch and device queries. A test writes its resources
 * first and only then calls Rule(), because parsed text is kept and a later write may go unseen.
 * Rule() also routes script calls into script_calls, so opening the panel shows up as a recorded
 * name. Tests of per-frame behaviour inject keys or touches and move the manual clock with Frames
 * and Stall. Results are read back through getters, through files in the data directory and
 * through the host log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host/frame/host_modules.h"
#include "host/platform/os_wrapper.h"
#include "tests/support/modules_fixture.h"
#include "tests/update/update_fixture.h"

namespace gctest {
namespace {

using HiddenRuleTest = UpdateFixture;

// The first four lines are taken by position, and the carriage return before a line feed is
// dropped, so "vosker\r\n" gives "vosker". The lines below them are found by key.
TEST_F(HiddenRuleTest, ResourceDefinesFollowTheLineRules) {
  Resource("client_update_info",
           "dirovod1.game\r\nvosker\r\nlogic_a\r\n10.1.2.3:8080\r\n"
           "spaced value\nglued7\ntwo  lead\nbare\n"
           "dup first\ndup second\nprefix_long long\nprefix short\n");
  host::GCHiddenRule& r = Rule();
  EXPECT_EQ(r.GetGamePackageDefnieInResource(), "dirovod1.game");
  EXPECT_EQ(r.GetGameOperatorDefineInResource(), "vosker");
  EXPECT_EQ(r.GetGameLogicDefineInResource(), "logic_a");
  EXPECT_EQ(r.GetClientUpdateHostPortDefineInResource(), "10.1.2.3:8080");
  EXPECT_FALSE(r.IsDevelop());
  EXPECT_TRUE(Logged("资源中的信息<dirovod1.game|vosker|logic_a|10.1.2.3:8080>\n"));

  // A key matches the first line that begins with it, with or without a blank after it, and at
  // most one blank is removed. So "glued" gives "7", "two" keeps its second blank, and "prefix"
  // stops at "prefix_long long" and gives "_long long" although "prefix short" follows. A key with
  // no line comes back as itself, while "bare" gives an empty value.
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"spaced", "value"}, {"glued", "7"},           {"two", " lead"},     {"bare", ""},
      {"dup", "first"},    {"prefix", "_long long"}, {"absent", "absent"},
  };
  for (const Case& c : cases) EXPECT_EQ(r.GetStringDefineInResource(c.key), c.value) << c.key;

  r.AddStringDefineInResource("added yes");
  EXPECT_EQ(r.GetStringDefineInResource("added"), "yes");
}

// Without client_update_info the build counts as a development build. The lookup of an undefined
// key returns the key, so a result equal to "interface_host_port" means that the define is not
// set.
TEST_F(HiddenRuleTest, MissingResourcesGiveADevelopmentBuildAndTheDefaults) {
  host::GCHiddenRule& r = Rule();
  EXPECT_TRUE(r.IsDevelop());
  EXPECT_EQ(r.GetClientUpdateHostPortDefineInResource(), "");
  EXPECT_EQ(r.GetStringDefineInResource("interface_host_port"), "interface_host_port");
  EXPECT_FALSE(r.HasResource("py4a"));
  EXPECT_EQ(r.GetPackTime(), "");
  EXPECT_TRUE(Logged("资源中的信息<|||>"));
  EXPECT_EQ(r.GameKey(), "qorv11");
  EXPECT_EQ(r.GetBasePort(), 11000);
  EXPECT_EQ(r.GetIOToolPort(), 11001);
  EXPECT_EQ(r.GetWindowsMachineInfoURL(), "/Web/qorv11_machine_info.bin");
  EXPECT_EQ(r.GetLinuxMachineInfoURL(), "/qorv11_machine_info.bin");
  // These two are checked only for being filled, so their built-in defaults can change without
  // breaking the test.
  EXPECT_FALSE(r.GetWindowsMachineInfoHostPort().empty());
  EXPECT_FALSE(r.GameName().empty());
  // The lines are made on the first added define.
  r.AddStringDefineInResource("k v");
  EXPECT_EQ(r.GetStringDefineInResource("k"), "v");
}

// Only the first blank parts a key from its value, which is why "Sample Game" keeps its own. The
// four short lines at the top merely fill the positional fields.
TEST_F(HiddenRuleTest, DeploymentSettingsComeFromTheDefines) {
  Resource("client_update_info",
           "p\no\nl\nh:1\ngame_name Sample Game\nwindows_machine_info_host_port 10.0.0.5:81\n"
           "linux_machine_info_host_port info.test:80\n");
  host::GCHiddenRule& r = Rule();
  EXPECT_EQ(r.GameName(), "Sample Game");
  EXPECT_EQ(r.GetWindowsMachineInfoHostPort(), "10.0.0.5:81");
  EXPECT_EQ(r.GetLinuxMachineInfoHostPort(), "info.test:80");
}

// Unlike client_update_info, this list is split at line feeds alone. The carriage return stays in
// the name, so "login_music\r" is present and "login_music" is not.
TEST_F(HiddenRuleTest, ResourceListSplitsAtLineFeedsAndIsReadOnce) {
  Resource("client_resource_info", "py4a\nlogin_music\r\nUI/language_com");
  Resource("pack", "2020-06-23 09:00");
  host::GCHiddenRule& r = Rule();
  EXPECT_TRUE(r.HasResource("py4a"));
  EXPECT_TRUE(r.HasResource("login_music\r"));
  EXPECT_FALSE(r.HasResource("login_music"));
  EXPECT_TRUE(r.HasResource("UI/language_com"));
  // Written after the first HasResource call, so the list already in memory still answers.
  Resource("client_resource_info", "later");
  EXPECT_FALSE(r.HasResource("later"));
  EXPECT_EQ(r.GetPackTime(), "2020-06-23 09:00");
}

TEST_F(HiddenRuleTest, JoinStepsOnlyGoUpAndPersist) {
  host::GCHiddenRule& r = Rule();
  // Reading the step with no file gives 0 and leaves an empty join_step file behind.
  EXPECT_EQ(r.GetJoinStep(), 0);
  EXPECT_TRUE(data.Exists("join_step"));
  EXPECT_EQ(data.Read("join_step"), "");
  // A step is stored only when it is above the one held. After 40, the steps 30, 40 and -5 return
  // false and leave the file alone, and 41 is taken.
  struct Case {
    int32_t step;
    bool stored;
    const char* file;
  } cases[] = {{10, true, "10"},  {40, true, "40"},  {30, false, "40"},
               {40, false, "40"}, {-5, false, "40"}, {41, true, "41"}};
  for (const Case& c : cases) {
    EXPECT_EQ(r.SetJoinStep(c.step), c.stored) << c.step;
    EXPECT_EQ(data.Read("join_step"), c.file) << c.step;
  }
}

TEST_F(HiddenRuleTest, StoredJoinStepIsReadFromTheFile) {
  // The whole text must be one number, though blanks and a line feed around it are allowed. "12x"
  // gives 0, and so does 99999999999, which does not fit into 32 bits.
  struct Case {
    const char* file;
    int32_t step;
  } cases[] = {{"30", 30}, {" 20\n", 20}, {"abc", 0}, {"12x", 0}, {"99999999999", 0}};
  host::GCHiddenRule& r = Rule();
  for (const Case& c : cases) {
    data.Write("join_step", c.file);
    // A zero in the member sends the next GetJoinStep back to the file, so each case sees its own
    // text.
    r.join_step = 0;
    EXPECT_EQ(r.GetJoinStep(), c.step) << c.file;
  }
  data.Write("join_step", "40");
  r.join_step = 0;
  // The member is 0 here, so comparing with memory alone would accept 30. The refusal shows that
  // the stored 40 is read before the comparison.
  EXPECT_FALSE(r.SetJoinStep(30));
  EXPECT_EQ(data.Read("join_step"), "40");
}

// With no client_update_info and no developer.txt, InitDeveloper stores the name "unknown", which
// already makes the device a developer's. It copies the Developer resource to pycode and opens the
// panel in the same call.
TEST_F(HiddenRuleTest, DevelopmentBuildOnAFreshDeviceOpensThePanelAtOnce) {
  Resource("Developer", "def first_open_developer_panel(): pass\n");
  host::GCHiddenRule& r = Rule();
  EXPECT_TRUE(r.InitDeveloper());
  EXPECT_EQ(data.Read("developer.txt"), "unknown");
  EXPECT_TRUE(r.IsDeveloper());
  EXPECT_EQ(script_calls, (std::vector<std::string>{"Developer.first_open_developer_panel"}));
  EXPECT_EQ(data.Read("pycode/Developer.py"), "def first_open_developer_panel(): pass\n");
  EXPECT_EQ(engine::Time::TargetFrameRate(), 60);
  // The script file is written once per run.
  data.Write("pycode/Developer.py", "edited");
  r.CreateDeveloperPyFile();
  EXPECT_EQ(data.Read("pycode/Developer.py"), "edited");
}

TEST_F(HiddenRuleTest, ReleaseBuildKeepsTheStoredDeveloperName) {
  Resource("client_update_info", "p\nvosker\nl\nh:1\n");
  // Only a stored, non-empty name makes a developer in a release build. InitDeveloper neither
  // creates the file nor changes its text, and a missing file reads back as empty.
  struct Case {
    const char* file;  // nullptr: no file
    bool developer;
  } cases[] = {{nullptr, false}, {"", false}, {"alice-phone", true}};
  for (const Case& c : cases) {
    std::filesystem::remove(data.File("developer.txt"));
    if (c.file) data.Write("developer.txt", c.file);
    host::GCHiddenRule& r = Rule();
    EXPECT_FALSE(r.InitDeveloper());
    EXPECT_EQ(r.IsDeveloper(), c.developer);
    EXPECT_EQ(data.Read("developer.txt"), c.file ? c.file : "");
    EXPECT_TRUE(script_calls.empty());
  }
}

TEST_F(HiddenRuleTest, SpaceOnADesktopOpensThePanelAtStart) {
  Resource("client_update_info", "p\nvosker\nl\nh:1\n");
  engine::Input::Instance().InjectKey(engine::KeyCode::kSpace, true);
  // One frame passes so that the injected key is already held when InitDeveloper looks at it.
  Frames(1);
  EXPECT_TRUE(Rule().InitDeveloper());
  EXPECT_EQ(script_calls, (std::vector<std::string>{"Developer.first_open_developer_panel"}));
  EXPECT_TRUE(data.Exists("pycode/Developer.py"));
  // There is no Developer resource in this test, and the script file is still created, with no
  // text in it.
  EXPECT_EQ(data.Read("pycode/Developer.py"), "");
}

// Five fingers at the target frame rate open the panel every frame they last; a frame that
// took twice the target time divides the fingers by two.
TEST_F(HiddenRuleTest, FiveFingerGestureScalesWithTheFrameTime) {
  Resource("client_update_info", "p\nvosker\nl\nh:1\n");
  // A stall of 17 ms makes the frame 33 ms long, about twice the target time. Ten fingers then
  // count as about five and open the panel, while nine count as about 4.5 and do not.
  struct Case {
    int fingers;
    int stall_ms;  // added to the 16 ms frame
    bool opens;
  } cases[] = {{5, 0, true}, {4, 0, false}, {5, 17, false}, {10, 17, true}, {9, 17, false}};
  host::GCHiddenRule& r = Rule();
  ASSERT_FALSE(r.InitDeveloper());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fingers << " fingers, stall " << c.stall_ms);
    // Two plain frames let the lifted fingers and the long frame of the previous case pass before
    // new touches begin.
    Frames(2);
    for (int i = 0; i < c.fingers; ++i)
      engine::Input::Instance().InjectTouch(i, {10.f * i, 10}, engine::TouchPhase::kBegan);
    Stall(c.stall_ms);
    // Cleared just before the measured frame, so that calls from earlier frames are not counted.
    script_calls.clear();
    Frames(1);
    EXPECT_EQ(script_calls.size(), c.opens ? 1u : 0u);
    for (int i = 0; i < c.fingers; ++i)
      engine::Input::Instance().InjectTouch(i, {10.f * i, 10}, engine::TouchPhase::kEnded);
  }
  // Lifted fingers do not count; the gesture fires on every frame it lasts.
  for (int i = 0; i < 6; ++i)
    engine::Input::Instance().InjectTouch(i, {0, 0}, engine::TouchPhase::kBegan);
  Frames(2);
  script_calls.clear();
  Frames(2);
  EXPECT_EQ(script_calls, (std::vector<std::string>{"Developer.open_developer_panel",
                                                    "Developer.open_developer_panel"}));
  // An ended and a canceled touch both leave the count, which drops from six to four, below the
  // five needed.
  engine::Input::Instance().InjectTouch(0, {0, 0}, engine::TouchPhase::kEnded);
  engine::Input::Instance().InjectTouch(1, {0, 0}, engine::TouchPhase::kCanceled);
  script_calls.clear();
  Frames(1);
  EXPECT_TRUE(script_calls.empty());

  // StopDeveloper removes the listener.
  engine::Input::Instance().InjectTouch(0, {0, 0}, engine::TouchPhase::kBegan);
  engine::Input::Instance().InjectTouch(1, {0, 0}, engine::TouchPhase::kBegan);
  Frames(1);
  // Six fingers are down again at this point, so the panel would open on each frame if the
  // listener were still there.
  r.StopDeveloper();
  script_calls.clear();
  Frames(2);
  EXPECT_TRUE(script_calls.empty());
}

TEST_F(HiddenRuleTest, LateUpdateLatchesAndCallsOnceOnAChainChange) {
  RegisterTestModules();
  auto late = [] { host::HostModules::Instance().RunStep(host::Step::kHiddenRuleLateUpdate); };
  host::GCHiddenRule& r = Rule();
  int changes = 0;
  r.SetOpenChainChangeCallback(host::EmptyDelegate::Of(&changes, nullptr, [&] { ++changes; }));
  // The chain goes 0, 7, 7, 0, 3, which makes three changes and three calls. The last row changes
  // the chain but not the full-screen flag, and that is enough for a call.
  struct Case {
    bool full;
    int32_t chain;
    int changes;
  } cases[] = {{false, 0, 0}, {true, 7, 1}, {true, 7, 1}, {false, 0, 2}, {false, 3, 3}};
  for (const Case& c : cases) {
    r.NowUpdateIsFullScreen = c.full;
    r.NowUpdateOpenChainID = c.chain;
    late();
    EXPECT_EQ(r.LateUpdateIsFullScreen, c.full);
    EXPECT_EQ(r.LateUpdateOpenChainID, c.chain);
    EXPECT_EQ(changes, c.changes);
  }
  // Without a callback the latch still moves.
  r.SetOpenChainChangeCallback({});
  r.NowUpdateOpenChainID = 9;
  late();
  EXPECT_EQ(r.LateUpdateOpenChainID, 9);
}

TEST_F(HiddenRuleTest, DeviceBrandIsCachedOnceRead) {
  Activity(R"({"static": {"android/os/Build": {"BRAND": 5}}})");
  host::GCHiddenRule& r = Rule();
  // A brand that is not a string reads as empty and is not kept, so the next call asks again and
  // finds HUAWEI. From then on the kept value answers, even after the activity reports OPPO.
  EXPECT_EQ(r.GetDeviceBrand(), "");
  Activity(R"({"static": {"android/os/Build": {"BRAND": "HUAWEI"}}})");
  EXPECT_EQ(r.GetDeviceBrand(), "HUAWEI");
  Activity(R"({"static": {"android/os/Build": {"BRAND": "OPPO"}}})");
  EXPECT_EQ(r.GetDeviceBrand(), "HUAWEI");
  // The brand is read from a static field, so no Java method call is recorded.
  EXPECT_TRUE(engine::JavaActivity::Instance().calls().empty());
}

TEST_F(HiddenRuleTest, NetTypeFollowsTheFirstAddressFamily) {
  // Both inputs are numeric addresses, so the result does not depend on a name server.
  host::GCHiddenRule& r = Rule();
  EXPECT_EQ(r.GetNetType("127.0.0.1"), "ipv4");
  EXPECT_EQ(r.GetNetType("::1"), "ipv6");
}

}  // namespace
}  // namespace gctest
