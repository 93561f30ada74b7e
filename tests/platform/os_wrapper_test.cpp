/*
 * Checks how the platform layer turns the answers of a scripted Java activity into C++ values,
 * empty strings or exceptions. Each test writes the activity's settings as JSON through Activity,
 * which reloads them, then calls the host functions and compares the results with the recorded
 * calls and the log. Reads of build fields and of the files folder turn a failure into an empty
 * string and a log entry, while activity methods throw JavaException. Messages from the Java side
 * wait for the next frame.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/java/java_activity.h"
#include "host/frame/gc_io.h"
#include "host/platform/android_specifics.h"
#include "host/platform/os_wrapper.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/modules_fixture.h"

namespace gctest {
namespace {

using Call = engine::JavaActivity::Call;

using PlatformTest = PlatformFixture;

TEST_F(PlatformTest, ChineseLocaleAndPermissionAnswersPassThrough) {
  // An entry in "answers" applies when its arguments match; the outer "result" is the fallback.
  // RECORD_AUDIO therefore gives -1, and CAMERA, which has no entry, gives 0.
  Activity(R"({"locale": {"language": "zh", "country": "CN"},
               "methods": {"getPermissionStatus": {
                   "answers": [{"args": ["android.permission.RECORD_AUDIO"], "result": -1}],
                   "result": 0}}})");
  RegisterTestModules();
  // This step fills os_impl, so the pointer is read after it. OSWrapper keeps the ownership.
  host::HostModules::Instance().RunStep(host::Step::kOSWrapperInit);
  host::OSImpl* os = host::OSWrapper::Instance().os_impl.get();
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(os->GetCurrentLanguage(), "zh");
  EXPECT_EQ(os->GetCurrentCountry(), "CN");
  EXPECT_EQ(os->GetFullLocaleInfo(), "zh-CN");
  // Drops whatever was recorded so far, so that the comparison below sees just the two permission
  // queries.
  engine::JavaActivity::Instance().ClearCalls();
  EXPECT_EQ(os->CheckPermission("android.permission.RECORD_AUDIO"), -1);
  EXPECT_EQ(os->CheckPermission("android.permission.CAMERA"), 0);
  EXPECT_EQ(Calls(), (std::vector<Call>{
                         {"int", "getPermissionStatus", {"android.permission.RECORD_AUDIO"}},
                         {"int", "getPermissionStatus", {"android.permission.CAMERA"}},
                     }));
}

TEST_F(PlatformTest, BuildFieldsReadSoftAndUnknownFieldsLogTheError) {
  Activity(R"({"static": {"android/os/Build": {"BRAND": "HUAWEI"}}})");
  EXPECT_EQ(host::AndroidSpecified::GetOSBuildInfo("BRAND"), "HUAWEI");
  EXPECT_EQ(host::AndroidSpecified::GetOSBuildInfo("NO_SUCH_FIELD"), "");
  EXPECT_NE(Log().find("java.lang.NoSuchFieldError: NO_SUCH_FIELD"), std::string::npos) << Log();
  // The failed lookup is recorded like the successful one, with class and field joined by a dot.
  EXPECT_EQ(Calls(), (std::vector<Call>{{"static", "android/os/Build.BRAND", {}},
                                        {"static", "android/os/Build.NO_SUCH_FIELD", {}}}));
}

TEST_F(PlatformTest, InternalFilesFolderIsCanonicalAndMissingFolderGivesEmpty) {
  // Writing a file creates the "files" folder, which must exist for its path to be resolved.
  internal.Write("files/.keep", "");
  // The path goes through "files/.." on purpose: the result must equal the canonical path, with
  // the detour removed.
  Activity(R"({"files_dir": ")" + internal.path() + R"(/files/../files"})");
  EXPECT_EQ(host::AndroidSpecified::GetInternalFileDir(),
            std::filesystem::canonical(internal.File("files")).string());

  Activity(R"({"files_dir": ")" + internal.path() + R"(/absent"})");
  EXPECT_EQ(host::AndroidSpecified::GetInternalFileDir(), "");
  EXPECT_NE(Log().find("java.io.IOException"), std::string::npos) << Log();
}

// A method that throws on the Java side, or that the activity lacks, fails hard: the
// caller's guard sees the exception.
TEST_F(PlatformTest, ActivityMethodFailuresReachTheCaller) {
  // A bare value is the method's answer, an object can hold "result" or "throw", and null stands
  // for a method that exists but answers nothing.
  Activity(R"({"methods": {"buglyTestCrash": {"throw": "java.lang.RuntimeException: test"},
                           "voskerGetChannel": "google",
                           "voskerGetLevel": 3000000000,
                           "voskerGetRank": {"result": -2147483649},
                           "voskerGetScore": 2147483647,
                           "voskerLogin": null}})");
  EXPECT_THROW(host::AndroidSpecified::CallVoid("buglyTestCrash", {}), engine::JavaException);
  EXPECT_THROW(host::AndroidSpecified::CallVoid("absentMethod", {"x"}), engine::JavaException);
  // The answer is the text "google", so asking for an int throws, while asking for a string below
  // succeeds.
  EXPECT_THROW(host::AndroidSpecified::CallInt("voskerGetChannel", {}), engine::JavaException);
  EXPECT_EQ(host::AndroidSpecified::CallString("voskerGetChannel", {}), "google");
  // A number beyond int32 is no int answer, not a wrapped one.
  EXPECT_THROW(host::AndroidSpecified::CallInt("voskerGetLevel", {}), engine::JavaException);
  // -2147483649 is one below the smallest int32; wrapped, it would come out as 2147483647. The
  // next line checks that the largest int32 itself still passes.
  EXPECT_THROW(host::AndroidSpecified::CallInt("voskerGetRank", {}), engine::JavaException);
  EXPECT_EQ(host::AndroidSpecified::CallInt("voskerGetScore", {}), 2147483647);
  EXPECT_NO_THROW(host::AndroidSpecified::CallVoid("voskerLogin", {"a", "b"}));
  EXPECT_EQ(Calls().back(), (Call{"void", "voskerLogin", {"a", "b"}}));
  // Five of the eight calls threw. They count too, because a call is recorded whether or not it
  // succeeds.
  EXPECT_EQ(Calls().size(), 8u);
}

// Answers that the Java side sends back arrive at the scene object's method at the next
// frame, in order.
class Receiver final : public engine::Component {
 public:
  // False tells the sender that this component does not handle the method; such messages leave no
  // trace in got.
  bool OnMessage(const std::string& method, const std::string& arg) override {
    if (method != "OnSdkMessage") return false;
    got.push_back(arg);
    return true;
  }
  std::vector<std::string> got;
};

TEST_F(PlatformTest, MessagesBackReachTheNamedObjectAtTheNextFrame) {
  Activity(R"({"methods": {"voskerLogin": {"messages": [
      {"object": "VoskerSDK", "method": "OnSdkMessage", "arg": "login|ok"},
      {"object": "VoskerSDK", "method": "OnSdkMessage", "arg": "user|42"},
      {"object": "Nobody", "method": "OnSdkMessage", "arg": "lost"}]}}})");
  // The receiver's object carries the name used in the messages. No object is called "Nobody", so
  // the third message has no target and must not disturb the other two.
  auto* rx =
      engine::SceneManager::Instance().CreateGameObject("VoskerSDK")->AddComponent<Receiver>();
  host::AndroidSpecified::CallVoid("voskerLogin", {});
  // Still empty although the call has returned: the messages are queued, not delivered from inside
  // CallVoid.
  EXPECT_TRUE(rx->got.empty());
  Frames(1);
  EXPECT_EQ(rx->got, (std::vector<std::string>{"login|ok", "user|42"}));
  Frames(1);
  // A second frame adds nothing, so a delivered message has left the queue.
  EXPECT_EQ(rx->got.size(), 2u);
}

TEST_F(PlatformTest, MalformedSettingsGiveDefaultsAndAnError) {
  std::string error;
  // The sink refers to the local string error, so it is taken away again right after the reload,
  // before that string can go out of scope.
  engine::SetLogSink([&](const std::string& line) { error += line; });
  Activity("{not json");
  engine::SetLogSink(nullptr);
  EXPECT_NE(error.find("activity.json"), std::string::npos);
  // After the failed parse the built-in defaults answer: "desktop" as the brand here and "en-US"
  // as the locale below.
  EXPECT_EQ(host::AndroidSpecified::GetOSBuildInfo("BRAND"), "desktop");
  host::OSImplAndroid os;
  EXPECT_EQ(os.GetFullLocaleInfo(), "en-US");
}

}  // namespace
}  // namespace gctest
