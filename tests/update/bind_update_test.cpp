// Scripts reaching the developer rules and the platform layer through Host.
#include <gtest/gtest.h>

#include "tests/script/python_fixture.h"
#include "tests/support/modules_fixture.h"

namespace gctest {
namespace {

class BindUpdateTest : public PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    app.Write("resources/client_update_info",
              "pkg\nop\nlogic\nh:1\ninterface_host_port 1.2.3.4:80\n");
    app.Write("activity.json", R"({"locale": {"language": "zh", "country": "CN"},
                                   "methods": {"getPermissionStatus": 3}})");
    RegisterTestModules();
    RegisterTestModules();
    StartPython();
  }
};

TEST_F(BindUpdateTest, ScriptsReadTheRulesAndStoreJoinSteps) {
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
  EXPECT_EQ(data.Read("join_step"), "30");
  EXPECT_EQ(Eval<std::string>("os.GetFullLocaleInfo()"), "zh-CN");
  EXPECT_EQ(Eval<int>("os.CheckPermission('android.permission.CAMERA')"), 3);
  EXPECT_TRUE(Eval<bool>("r.GetNetType('127.0.0.1') == 'ipv4'"));
}

TEST_F(BindUpdateTest, ActivityFailuresRaiseInScripts) {
  Run(R"(
A = Host.AndroidSpecified
errors = []
for call in (lambda: A.CallVoid('absentMethod', ['x']), lambda: A.CallVoid('getPermissionStatus', [1])):
    try:
        call()
    except (RuntimeError, TypeError) as e:
        errors.append(type(e).__name__)
)");
  EXPECT_TRUE(Eval<bool>("errors == ['RuntimeError', 'TypeError']"));
}

}  // namespace
}  // namespace gctest
