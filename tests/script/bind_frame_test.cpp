#include "engine/math/types.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_time.h"
#include "tests/script/python_fixture.h"

namespace gctest {
namespace {

using BindFrame = PythonFixture;

TEST_F(BindFrame, FrameClassesFromScripts) {
  StartPython();
  Run("Host.GCIO.Instance.WriteLine('from script')\n"
      "lock = Host.GCLock()\n"
      "l = (lock.LockIndex(3), lock.LockIndex(3), lock.bits, lock.IsLocked())\n"
      "parent = Host.BaseHelp.GetParentDir('/a/b/c', 2)\n"
      "md5 = Host.BaseHelp.GetBytesMD5(b'abc')\n"
      "clicks = []\n"
      "Host.GCHelp.Instance.SceneClickCall = lambda pos: clicks.append(repr(pos))\n"
      "T = Host.GCTime.Instance\n"
      "t = (T.UpdateCnt, T.ServerUnixTime)\n"
      "T.ServerUnixTime = 1000\n"
      "try:\n"
      "    lock.LockIndex(30)\n"
      "    bad = ''\n"
      "except Exception as e:\n"
      "    bad = str(e)\n");
  EXPECT_NE(Log().find("from script\n"), std::string::npos);
  EXPECT_EQ(Eval<std::string>("repr(l)"), "(True, False, 8, True)");
  EXPECT_EQ(Eval<std::string>("parent"), "/a");
  EXPECT_EQ(Eval<std::string>("md5"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Eval<std::string>("bad"), "index out of range");
  EXPECT_EQ(host::GCTime::Instance().ServerUnixTime(), 1000);
  host::GCHelp::Instance().SceneClickCall()(engine::Vector3(1, 2, 3));
  EXPECT_EQ(Eval<std::string>("repr(clicks)"), "['Vector3(1, 2, 3)']");
}

}  // namespace
}  // namespace gctest
