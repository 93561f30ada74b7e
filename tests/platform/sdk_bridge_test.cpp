// The publisher SDK, push and crash-test bridges against the desktop activity: the exact
// activity methods and arguments of each operation, and answers routed to one callback.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/scene.h"
#include "engine/java/java_activity.h"
#include "host/frame/gc_io.h"
#include "host/platform/vosker_sdk.h"
#include "host/platform/xinge_push.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/modules_fixture.h"

namespace gctest {
namespace {

using engine::JavaValue;

// Creates bridge components on named scene objects and collects what their callbacks receive. The
// object's name matters, because the Java side addresses its messages by it.
class SdkBridgeTest : public PlatformFixture {
 protected:
  template <class C>
  C* Make(const std::string& object) {
    // The scene owns the object and its component; the returned pointer is borrowed.
    engine::GameObject* go = engine::SceneManager::Instance().CreateGameObject(object);
    return go->AddComponent<C>();
  }
  // A native callback that collects what it receives; its identity is the vector.
  static host::StringParamDelegate Collect(std::vector<std::string>& into) {
    // Only the address of tag is used, not its value. It is the same in every call, so two
    // delegates differ by their vector alone. The delegate refers to that vector, which must
    // therefore outlive any delivery.
    static const char tag = 0;
    return host::StringParamDelegate::Of(&into, &tag,
                                         [&into](const std::string& s) { into.push_back(s); });
  }
};

// Every void method of the SDK interface answers nothing on this activity.
const char* kVoskerMethods = R"({"methods": {
  "voskerGetInitState": 1, "voskerHasNotchInScreen": 0, "voskerDoInit": null,
  "setNuvixWrapper": null, "voskerGetAppConfig": null, "voskerGetSDKDeviceConfig": null,
  "voskerUserLogin": null, "voskerUserSwitch": null, "voskerCustomerService": null,
  "voskerExitGame": null, "voskerPay": null, "voskerGeneralUploadCreateUserInfo": null,
  "voskerGeneralUploadEnterGameInfo": null, "voskerGeneralUploadLevelUpInfo": null,
  "voskerGeneralUploadRenameInfo": null, "voskerTranslateText": null,
  "voskerDetectText": null, "voskerOpenWebPage": null}})";

// Builds the expected argument list in the given order; the order counts when two calls are
// compared.
std::vector<JavaValue> Texts(std::initializer_list<const char*> ts) {
  std::vector<JavaValue> v;
  for (const char* t : ts) v.emplace_back(std::string(t));
  return v;
}

// The contract with the Java side: method names, argument order, and the call kind.
TEST_F(SdkBridgeTest, EachSdkOperationCallsItsActivityMethodWithItsArguments) {
  // The methods must be set before any operation runs, since a call to a method that the activity
  // lacks throws.
  Activity(kVoskerMethods);
  host::VoskerSDKImpl& sdk = *Make<host::VoskerSDK>("VoskerSDK")->vosker_sdk_impl;
  struct Case {
    // The operation is stored and not run while the table is built, so that the loop can clear the
    // recorded calls right before it.
    std::function<void()> op;
    Call expected;
  } cases[] = {
      {[&] { EXPECT_EQ(sdk.GetSDKInitState(), 1); }, {"int", "voskerGetInitState", {}}},
      {[&] { EXPECT_EQ(sdk.HasNotchInScreen(), 0); }, {"int", "voskerHasNotchInScreen", {}}},
      {[&] { sdk.SDKDoInit(); }, {"void", "voskerDoInit", {}}},
      {[&] { sdk.GetSDKAppConfig(); }, {"void", "voskerGetAppConfig", {}}},
      {[&] { sdk.GetSDKDeviceConfig(); }, {"void", "voskerGetSDKDeviceConfig", {}}},
      {[&] { sdk.UserLogin(); }, {"void", "voskerUserLogin", {}}},
      {[&] { sdk.UserSwitch(); }, {"void", "voskerUserSwitch", {}}},
      {[&] { sdk.CustomerService(); }, {"void", "voskerCustomerService", {}}},
      {[&] { sdk.ExitGame(); }, {"void", "voskerExitGame", {}}},
      {[&] { sdk.Pay("6", "o1", "gems", "x", "r1", "Li", "9", "s1", "East"); },
       {"void", "voskerPay", Texts({"6", "o1", "gems", "x", "r1", "Li", "9", "s1", "East"})}},
      {[&] { sdk.GeneralUploadCreateUserInfo("r", "n", "1", "s", "sn", "0", "v", "p", "t"); },
       {"void", "voskerGeneralUploadCreateUserInfo",
        Texts({"r", "n", "1", "s", "sn", "0", "v", "p", "t"})}},
      {[&] { sdk.GeneralUploadEnterGameInfo("r", "n", "1", "s", "sn", "0", "v", "p", "t", "e"); },
       {"void", "voskerGeneralUploadEnterGameInfo",
        Texts({"r", "n", "1", "s", "sn", "0", "v", "p", "t", "e"})}},
      {[&] {
         // The arguments of each upload case differ from one another, so two swapped ones would
         // show. Here "e" comes before "t", while the enter-game case above has them the other way
         // round.
         sdk.GeneralUploadLevelUpInfo("r", "n", "1", "s", "sn", "0", "v", "p", "e", "t", "u");
       },
       {"void", "voskerGeneralUploadLevelUpInfo",
        Texts({"r", "n", "1", "s", "sn", "0", "v", "p", "e", "t", "u"})}},
      {[&] { sdk.GeneralUploadRenameInfo("r", "n", "1", "s", "sn", "0", "v", "p", "old", "e"); },
       {"void", "voskerGeneralUploadRenameInfo",
        Texts({"r", "n", "1", "s", "sn", "0", "v", "p", "old", "e"})}},
      {[&] { sdk.TranslateText("7", "hallo", "en"); },
       {"void", "voskerTranslateText", Texts({"7", "hallo", "en"})}},
      {[&] { sdk.DetectText("8", "bonjour"); },
       {"void", "voskerDetectText", Texts({"8", "bonjour"})}},
      // No method of its own: the detect call with two empty texts.
      {[&] { sdk.GetSupportLanguage(); }, {"void", "voskerDetectText", Texts({"", ""})}},
      {[&] { sdk.OpenWebPage("http://x/"); }, {"void", "voskerOpenWebPage", Texts({"http://x/"})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.name);
    // Cleared for each case, so that neither creating the component nor an earlier case adds to
    // the comparison.
    engine::JavaActivity::Instance().ClearCalls();
    c.op();
    // The whole list is compared, so an operation that makes a second activity call fails here, as
    // does one that makes none. The two int cases also check the returned value inside their own
    // operation.
    EXPECT_EQ(Calls(), std::vector<Call>{c.expected});
  }
}

TEST_F(SdkBridgeTest, RegistrationSendsThreeValuesAndTheLastCallbackGetsTheAnswers) {
  // Each login queues one message for "sdk_root". The activity needs no entry for the callback,
  // which is a method of the scene object.
  Activity(R"({"methods": {"setNuvixWrapper": null, "voskerUserLogin": {"messages": [
      {"object": "sdk_root", "method": "VoskerSDKCallback", "arg": "login|ok|u42"}]}}})");
  host::VoskerSDK* vosker = Make<host::VoskerSDK>("sdk_root");
  std::vector<std::string> first, second;
  // An answer before any callback is dropped, and not replayed later.
  vosker->vosker_sdk_impl->UserLogin();
  // This frame delivers the first login's answer while no callback is registered yet.
  Frames(1);
  // The last four values do not appear in the expected activity call below: registration passes on
  // a fixed tag, the object's name and the callback method's name.
  vosker->vosker_sdk_impl->RegSDKCallbackHandler(Collect(first), "key", "id", "cch", "md");
  vosker->vosker_sdk_impl->RegSDKCallbackHandler(Collect(second), "key2", "id2", "c2", "m2");
  const Call reg{"void", "setNuvixWrapper", Texts({"vosker", "sdk_root", "VoskerSDKCallback"})};
  // Two equal registrations are expected, so the second one replaces the callback and still calls
  // the activity again.
  EXPECT_EQ(Calls(), (std::vector<Call>{{"void", "voskerUserLogin", {}}, reg, reg}));
  // Had the early answer been kept, this frame would hand it to the new callback.
  Frames(1);
  EXPECT_TRUE(second.empty());
  vosker->vosker_sdk_impl->UserLogin();
  EXPECT_TRUE(second.empty());  // delivered on the main thread at the next frame
  Frames(1);
  // The first callback was replaced, not added to: the answer arrives once, at the second.
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<std::string>{"login|ok|u42"});
}

TEST_F(SdkBridgeTest, AnswersSentFromAnotherThreadArriveOnTheMainThread) {
  Activity(R"({"methods": {"setNuvixWrapper": null}})");
  host::VoskerSDK* vosker = Make<host::VoskerSDK>("VoskerSDK");
  std::vector<std::string> got;
  vosker->vosker_sdk_impl->RegSDKCallbackHandler(Collect(got), "", "", "", "");
  // The message is sent from a real second thread, straight into the activity's queue for the
  // scene.
  std::thread java([] {
    engine::JavaActivity::Instance().SendMessageToScene("VoskerSDK", "VoskerSDKCallback", "pay|1");
  });
  // After the join the message has certainly been sent. An empty list therefore shows that
  // delivery waits for a frame, and not that the thread was slow.
  java.join();
  EXPECT_TRUE(got.empty());
  Frames(1);
  EXPECT_EQ(got, std::vector<std::string>{"pay|1"});
}

TEST_F(SdkBridgeTest, PushRegistersItsEntryOnCreationSoRegistrationAnswersArrive) {
  Activity(R"({"methods": {"setNuvixWrapper": null, "xingeBindAccount": null,
      "xingeDeleteAccount": null, "xingeAddTags": null, "xingeDeleteTags": null,
      "xingeUpdateTags": null, "xingeRegPush": {"messages": [
          {"object": "push", "method": "SDKCallback", "arg": "token|abc"}]}}})");
  // Creating the component is enough to make the registration call checked next; no operation has
  // been asked for and no callback is set.
  host::XinGePush* push = Make<host::XinGePush>("push");
  EXPECT_EQ(Calls(), (std::vector<Call>{{"void", "setNuvixWrapper",
                                         Texts({"xinge_push", "push", "SDKCallback"})}}));
  std::vector<std::string> got;
  // Setting the callback is a plain assignment. It may come after the registration, but must come
  // before the frame that delivers the answer.
  push->sdk_callback = Collect(got);
  // Removes the registration call made at creation, so that the list below starts with RegPush.
  engine::JavaActivity::Instance().ClearCalls();
  push->xinge_push_impl->RegPush();
  push->xinge_push_impl->BindAccount("acc");
  push->xinge_push_impl->DeleteAccount("acc");
  push->xinge_push_impl->AddTags("a,b");
  push->xinge_push_impl->DeleteTags("a");
  // UpdateTags is reached through the Android class. The cast to a reference throws std::bad_cast
  // if another implementation was created, so the test fails instead of using a null pointer.
  dynamic_cast<host::XinGePushImplAndroid&>(*push->xinge_push_impl).UpdateTags("c");
  EXPECT_EQ(Calls(), (std::vector<Call>{{"void", "xingeRegPush", {}},
                                        {"void", "xingeBindAccount", Texts({"acc"})},
                                        {"void", "xingeDeleteAccount", Texts({"acc"})},
                                        {"void", "xingeAddTags", Texts({"a,b"})},
                                        {"void", "xingeDeleteTags", Texts({"a"})},
                                        {"void", "xingeUpdateTags", Texts({"c"})}}));
  // The token message queued by RegPush waited through the five later calls and is delivered here,
  // once.
  Frames(1);
  EXPECT_EQ(got, std::vector<std::string>{"token|abc"});
}

TEST_F(SdkBridgeTest, JavaCrashTestIsARecordedCallWhoseErrorReachesTheCaller) {
  // This activity knows a single method, and that one throws. It covers both kinds of failure
  // below: a Java method that throws, and one that is not there.
  Activity(R"({"methods": {"buglyTestCrash": {"throw": "java.lang.RuntimeException: test"}}})");
  host::BuglyTestCrash* crash = Make<host::BuglyTestCrash>("bugly");
  EXPECT_THROW(crash->bugly_test_crash_impl->TestCrash(), engine::JavaException);
  // The call is recorded although it ended in an exception, so the record shows that the crash
  // method was really reached.
  EXPECT_EQ(Calls(), (std::vector<Call>{{"void", "buglyTestCrash", {}}}));
  // A method the activity lacks fails the same way.
  EXPECT_THROW(crash->bugly_test_crash_impl->TestNativeCrash(), engine::JavaException);
}

}  // namespace
}  // namespace gctest
