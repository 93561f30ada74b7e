/*
 * Runs Python snippets against the host's bound classes and checks both directions: scripts
 * calling into C++ and C++ calling back into script functions. Each test starts Python, runs a
 * script that leaves its results in global variables, and reads them with Eval or looks at the log
 * and the C++ objects. Errors expected in a script are caught there and kept as text, so that a
 * later check can compare the message.
 */
#include "engine/core/scene.h"
#include "engine/math/types.h"
#include "engine/physics/collider.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_init.h"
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
  // The first lock of index 3 succeeds and the second is refused because the bit is already set.
  // The bits are then 1 << 3 = 8.
  EXPECT_EQ(Eval<std::string>("repr(l)"), "(True, False, 8, True)");
  // Two levels up from /a/b/c leads through /a/b to /a.
  EXPECT_EQ(Eval<std::string>("parent"), "/a");
  EXPECT_EQ(Eval<std::string>("md5"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Eval<std::string>("bad"), "index out of range");
  // The script's assignment to the property must reach the same clock instance that C++ uses.
  EXPECT_EQ(host::GCTime::Instance().ServerUnixTime(), 1000);
  // C++ calls the Python lambda stored by the script, and the vector must arrive as an Engine
  // Vector3, as its repr shows.
  host::GCHelp::Instance().SceneClickCall()(engine::Vector3(1, 2, 3));
  EXPECT_EQ(Eval<std::string>("repr(clicks)"), "['Vector3(1, 2, 3)']");
}

// The helpers' operations that scripts use beside the callbacks: interned ids, ray queries,
// the focus and pause callbacks, the raw lock bits and the IO tool ping.
TEST_F(BindFrame, HelperOperationsFromScripts) {
  auto* go = engine::SceneManager::Instance().CreateGameObject("building");
  // The script's ray starts at height 10 and falls 0.1 for each unit of z, so it reaches height 0
  // at z = 100, where this object stands. Layer 2 matches the mask 1 << 2 and not 1 << 3, so the
  // same ray hits once and misses once.
  go->transform().SetLocalPosition({0, 0, 100});
  go->set_layer(2);
  go->AddComponent<engine::BoxCollider>();
  StartPython();
  Run("H = Host.GCHelp.Instance\n"
      "ids = (H.RegisterStringId('shop'), H.RegisterStringId('bag'), H.RegisterStringId('shop'))\n"
      "names = [H.GetString(i) for i in ids]\n"
      "hit = H.RaycastGameObject((Engine.Vector3(0, 10, 0), (0, -0.1, 1)), 1 << 2)\n"
      "miss = H.RaycastGameObject(((0, 10, 0), (0, -0.1, 1)), 1 << 3)\n"
      "calls = []\n"
      "H.application_focus_call = lambda i: calls.append(('focus', i))\n"
      "H.application_pause_call = lambda i: calls.append(('pause', i))\n"
      "H.OnApplicationFocus(False)\n"
      "H.OnApplicationPause(True)\n"
      "lock = Host.GCLock()\n"
      "lock.LockIndex(0)\n"
      "lock.LockIndex(4)\n"
      "bits = lock.Bits\n"
      "try:\n"
      "    lock.Bits = 0\n"
      "    bits_set = 'set'\n"
      "except AttributeError:\n"
      "    bits_set = 'read-only'\n"
      "try:\n"
      "    H.RaycastGameObject(((0, 0, 0),), -1)\n"
      "    bad_ray = ''\n"
      "except TypeError as e:\n"
      "    bad_ray = str(e)\n"
      "Host.GCIO.Instance.Ping()\n");
  EXPECT_EQ(Eval<std::string>("repr(names)"), "['shop', 'bag', 'shop']");
  // Registering 'shop' again gives a new id, not the first one: the three calls return consecutive
  // numbers, and both ids of 'shop' lead back to the same text.
  EXPECT_TRUE(Eval<bool>("ids[1] == ids[0] + 1 and ids[2] == ids[1] + 1"));
  EXPECT_EQ(Eval<std::string>("hit.name"), "building");
  EXPECT_TRUE(Eval<bool>("miss is None"));
  // The callbacks receive integers, so False arrives as 0 and True as 1.
  EXPECT_EQ(Eval<std::string>("repr(calls)"), "[('focus', 0), ('pause', 1)]");
  // Indexes 0 and 4 give 1 + 16 = 17.
  EXPECT_EQ(Eval<int>("bits"), 17);
  EXPECT_EQ(Eval<std::string>("bits_set"), "read-only");
  EXPECT_EQ(Eval<std::string>("bad_ray"), "a ray is (origin, direction)");
}

// Scripts reach the live entry component through Host.GCInit.Instance or its scene object,
// and hold it weakly: once it is destroyed, using it raises instead of crashing.
TEST_F(BindFrame, TheEntryComponentIsReachedLiveAndHeldWeakly) {
  StartPython();
  // No entry component exists yet, so the instance must read as None instead of raising.
  Run("before = Host.GCInit.Instance\n");
  EXPECT_TRUE(Eval<bool>("before is None"));
  auto* go = engine::SceneManager::Instance().CreateGameObject("GCInit");
  go->AddComponent<host::GCInit>();
  // The upload names a file that does not exist, which is logged and does not raise, while None in
  // place of bytes is a TypeError. Scripts may find the entry component but may not add one.
  Run("init = Host.GCInit.Instance\n"
      "same = Engine.Find('GCInit').GetComponent('GCInit')\n"
      "init.HttpUpload('http://127.0.0.1:9/up', 'absent/file.txt')\n"
      "try:\n"
      "    init.HttpUploadEx('http://127.0.0.1:9/up', None)\n"
      "    none_bytes = ''\n"
      "except TypeError as e:\n"
      "    none_bytes = str(e)\n"
      "try:\n"
      "    Engine.Find('GCInit').AddComponent('GCInit')\n"
      "    second = 'added'\n"
      "except TypeError:\n"
      "    second = 'refused'\n");
  // Both ways of reaching the component, the static instance and the scene lookup, must give a
  // live reference.
  EXPECT_TRUE(Eval<bool>("init.alive and same.alive"));
  EXPECT_NE(Log().find("Http Unload not exists file(absent/file.txt)\n"), std::string::npos)
      << Log();
  EXPECT_EQ(Eval<std::string>("none_bytes"), "HttpUploadEx needs bytes, not None");
  EXPECT_EQ(Eval<std::string>("second"), "refused");
  // The script's init variable outlives the component. It must then report alive as False and
  // raise ReferenceError when used, and the instance must go back to None.
  engine::SceneManager::Instance().Destroy(go);
  Run("after = Host.GCInit.Instance\n"
      "try:\n"
      "    init.StartGame()\n"
      "    late = 'ran'\n"
      "except ReferenceError:\n"
      "    late = 'ReferenceError'\n");
  EXPECT_TRUE(Eval<bool>("after is None and not init.alive"));
  EXPECT_EQ(Eval<std::string>("late"), "ReferenceError");
}

}  // namespace
}  // namespace gctest
