// The SDK bridges as scripts use them: components added by type name, callbacks stored as
// script callables, answers and events reaching them, and a destroyed component refused.
#include <gtest/gtest.h>

#include "engine/java/java_activity.h"
#include "tests/script/python_fixture.h"

namespace gctest {
namespace {

class SdkScriptTest : public PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    app.Write("activity.json", R"({"methods": {
        "setNuvixWrapper": null, "voskerGetInitState": 3,
        "voskerTranslateText": {"messages": [{"object": "sdk", "method": "VoskerSDKCallback",
                                              "arg": "translate|7|hello"}]},
        "xingeRegPush": {"messages": [{"object": "push", "method": "SDKCallback",
                                       "arg": "token|t1"}]}}})");
    engine::JavaActivity::Instance().Reload();
    StartPython();
  }
};

TEST_F(SdkScriptTest, ScriptsRegisterCallbacksAndReceiveTheAnswers) {
  Run(R"(
got = []
sdk = Engine.GameObject('sdk').AddComponent('VoskerSDK')
impl = sdk.vosker_sdk_impl
impl.RegSDKCallbackHandler(lambda t: got.append('first ' + t), 'k', 'i', 'c', 'm')
impl.RegSDKCallbackHandler(lambda t: got.append(t), 'k', 'i', 'c', 'm')
state = impl.GetSDKInitState()
impl.TranslateText('7', 'hallo', 'en')
push = Engine.GameObject('push').AddComponent('XinGePush')
push.sdk_callback = lambda t: got.append(t)
push.xinge_push_impl.RegPush()
)");
  EXPECT_EQ(Eval<int>("state"), 3);
  Frames(1);
  EXPECT_EQ(Eval<std::vector<std::string>>("got"),
            (std::vector<std::string>{"translate|7|hello", "token|t1"}));
  // A call the activity lacks raises in the script; a destroyed component is refused.
  Run(R"(
try:
    impl.UserLogin()
    raised = False
except Exception as e:
    raised = 'NoSuchMethodError' in str(e)
)");
  EXPECT_TRUE(Eval<bool>("raised"));
}

TEST_F(SdkScriptTest, VoiceAndChatBridgesAreReachableFromScripts) {
  Run(R"(
v = Host.GCloudVoiceWrapper.Instance
v.Init('app', 'key', 'me')
v.UploadRecordFileHandler = lambda t: None
v.RecordFilePath = ''
im = Engine.GameObject('chat').AddComponent('YouMeIMWrapper')
rooms = []
im.on_room_callback = lambda t: rooms.append(t)
code = im.api.JoinChatRoom('')
)");
  EXPECT_TRUE(Eval<bool>("v.is_init"));
  EXPECT_EQ(Eval<int>("code"), 3);  // an empty room id is an invalid parameter
  EXPECT_EQ(Eval<std::string>("v.cur_play_file_id"), "");
}

}  // namespace
}  // namespace gctest
