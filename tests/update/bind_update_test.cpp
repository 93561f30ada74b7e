// Scripts reaching the developer rules and the platform layer through Host.
#include <gtest/gtest.h>

#include "engine/java/java_activity.h"
#include "tests/script/python_fixture.h"
#include "tests/support/modules_fixture.h"
#include "tests/update/update_fixture.h"

namespace gctest {
namespace {

class BindUpdateTest : public PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    // The last line is a name and a value split by a space; a test below reads the value back by
    // that name.
    app.Write("resources/client_update_info",
              "pkg\nop\nlogic\nh:1\ninterface_host_port 1.2.3.4:80\n");
    // The activity answers from this file: the locale parts come back joined as "zh-CN", and 3 is
    // what CheckPermission returns.
    app.Write("activity.json", R"({"locale": {"language": "zh", "country": "CN"},
                                   "methods": {"getPermissionStatus": 3}})");
    RegisterTestModules();
    RegisterTestModules();
    StartPython();
  }
};

TEST_F(BindUpdateTest, ScriptsReadTheRulesAndStoreJoinSteps) {
  // The first LateUpdate takes over the 5 and calls back; the second finds no change and stays
  // silent, so changes holds one entry. Join steps only go up here: 30 is stored, 20 is refused
  // and 30 is read back.
  Run(R"(
r = Host.GCHiddenRule.Instance
changes = []
r.OpenChainChangeCallback = lambda: changes.append(r.LateUpdateOpenChainID)
r.NowUpdateOpenChainID = 5
r.LateUpdate()
r.LateUpdate()
stored = [r.SetJoinStep(30), r.SetJoinStep(20), r.GetJoinStep()]
Host.OSWrapper.Instance.Init()
os = Host.OSWrapper.Instance.os_impl
)");
  EXPECT_EQ(Eval<std::string>("r.GetStringDefineInResource('interface_host_port')"), "1.2.3.4:80");
  EXPECT_EQ(Eval<std::string>("r.GameKey"), "qorv11");
  EXPECT_FALSE(Eval<bool>("r.IsDevelop()"));
  EXPECT_TRUE(Eval<bool>("r.developer_device_name is None"));
  EXPECT_TRUE(Eval<bool>("changes == [5]"));
  EXPECT_TRUE(Eval<bool>("stored == [True, False, 30]"));
  // The accepted step is also kept on disk, as plain text.
  EXPECT_EQ(data.Read("join_step"), "30");
  EXPECT_EQ(Eval<std::string>("os.GetFullLocaleInfo()"), "zh-CN");
  EXPECT_EQ(Eval<int>("os.CheckPermission('android.permission.CAMERA')"), 3);
  EXPECT_TRUE(Eval<bool>("r.GetNetType('127.0.0.1') == 'ipv4'"));
}

TEST_F(BindUpdateTest, ActivityFailuresRaiseInScripts) {
  // The first call fails because the activity has no such method. The second names a method that
  // exists, so its error comes from the None argument. A call that did not raise would leave the
  // list one entry short.
  Run(R"(
A = Host.AndroidSpecified
errors = []
for call in (lambda: A.CallVoid('absentMethod', ['x']), lambda: A.CallVoid('getPermissionStatus', [None])):
    try:
        call()
    except (RuntimeError, TypeError) as e:
        errors.append(type(e).__name__)
)");
  EXPECT_TRUE(Eval<bool>("errors == ['RuntimeError', 'TypeError']"));
}

// Activity methods take the argument kinds scripts pass: ints, floats, bools and strings,
// each reaching the Java side as its own kind (an answer row matches on them).
TEST_F(BindUpdateTest, ActivityMethodsTakeIntsFloatsBoolsAndStrings) {
  // The answer row applies when the arguments match in kind and value, giving 7; otherwise the
  // method's plain result, 1, is returned.
  app.Write("activity.json", R"({"methods": {
      "voskerPay": {"answers": [{"args": ["gold", 2, true, 0.5], "result": 7}], "result": 1},
      "xingeRegister": null}})");
  // Makes the activity take the file just rewritten in place of the one from SetUp.
  engine::JavaActivity::Instance().Reload();
  // The second call passes the same values as strings, misses the row and gets 1. Of the bad
  // arguments, 2 ** 31 is one above the largest 32-bit int and raises ValueError; None, a nested
  // list and a bare string in place of a list raise TypeError.
  Run(R"(
A = Host.AndroidSpecified
typed = A.CallInt('voskerPay', ['gold', 2, True, 0.5])
texts = A.CallInt('voskerPay', ['gold', '2', 'True', '0.5'])
A.CallVoid('xingeRegister', ('acc', -3, False))
A.CallVoid('xingeRegister')
refused = []
for bad in ([None], [[1]], [2 ** 31], 'gold'):
    try:
        A.CallVoid('xingeRegister', bad)
        refused.append('passed')
    except (TypeError, ValueError) as e:
        refused.append(type(e).__name__)
)");
  EXPECT_EQ(Eval<int>("typed"), 7);
  EXPECT_EQ(Eval<int>("texts"), 1);
  EXPECT_TRUE(Eval<bool>("refused == ['TypeError', 'TypeError', 'ValueError', 'TypeError']"));
  using V = std::vector<engine::JavaValue>;
  std::vector<engine::JavaActivity::Call> calls = engine::JavaActivity::Instance().calls();
  // Two CallInt and two CallVoid calls; the four refused ones were stopped before they reached the
  // activity.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].args, (V{std::string("gold"), int32_t{2}, true, 0.5}));
  EXPECT_EQ(calls[1].args,
            (V{std::string("gold"), std::string("2"), std::string("True"), std::string("0.5")}));
  EXPECT_EQ(calls[2].args, (V{std::string("acc"), int32_t{-3}, false}));
  // Leaving the list out is the same as passing no arguments.
  EXPECT_EQ(calls[3].args, V{});
}

// The start-up panel reaches scripts as a UI object, weakly: gone once it is removed.
TEST_F(BindUpdateTest, TheStartPanelIsAUIObjectUntilItIsRemoved) {
  // Has to be there before Init, which builds the panel from it.
  app.Write("resources/UI/language_com.json", kLanguagePackage);
  // The script still holds panel after the removal. That does not keep the object alive:
  // LanguageComponent gives None, while the kept reference can still be asked whether it is
  // disposed.
  Run(R"(
r = Host.GCHiddenRule.Instance
before = r.LanguageComponent
r.Init()
panel = r.LanguageComponent
r.SetDebugText('checking')
debug = panel.GetChild('debug_text').text
r.DestroyLauguageComponent()
after = r.LanguageComponent
)");
  EXPECT_TRUE(Eval<bool>("before is None and after is None"));
  EXPECT_EQ(Eval<std::string>("debug"), "checking");
  EXPECT_TRUE(Eval<bool>("panel.isDisposed"));
}

}  // namespace
}  // namespace gctest
