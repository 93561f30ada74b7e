/*
 * Runs script text against the Engine module and checks the outcome from both sides, reading
 * script values back with Eval and host state straight from the engine singletons and the player.
 * Names bound by one Run stay visible to later Run and Eval calls, so a script object can be kept
 * across frames and probed after its engine object is gone. Effects that need the frame loop are
 * checked only after Frames. The last test registers the modules without the fixture and looks
 * only at what they installed.
 */
#include <fstream>

#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"
#include "host/script/script_runner.h"
#include "tests/script/python_fixture.h"
#include "tests/support/modules_fixture.h"

namespace gctest {
namespace {

class EngineModule : public PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    StartPython();
  }
};

TEST_F(EngineModule, SceneObjectsThroughWeakReferences) {
  Run("root = Engine.GameObject('root')\n"
      "child = Engine.GameObject('child')\n"
      "child.parent = root\n"
      "root.transform.position = Engine.Vector3(1, 2, 3)\n"
      "child.transform.localPosition = Engine.Vector3(0, 1, 0)\n"
      "world = child.transform.position\n"
      "found = Engine.Find('root') == root\n"
      "child.active = False\n"
      "state = (child.activeSelf, root.transform.childCount, child.parent.name)\n"
      "Engine.Destroy(child)\n");
  // The root's (1, 2, 3) plus the child's local (0, 1, 0) gives (1, 3, 3), as neither object is
  // rotated or scaled.
  EXPECT_EQ(Eval<std::string>("repr(world)"), "Vector3(1, 3, 3)");
  EXPECT_TRUE(Eval<bool>("found"));
  EXPECT_EQ(Eval<std::string>("repr(state)"), "(False, 1, 'root')");
  Frames(1);  // destruction happens at the end of the frame
  // The lambdas delay each access until it is inside the try. Only ReferenceError becomes 'gone';
  // other exceptions escape. child.alive is read outside touch because it must answer False for a
  // destroyed object instead of raising.
  Run("def touch(f):\n"
      "    try:\n"
      "        f()\n"
      "        return 'ok'\n"
      "    except ReferenceError:\n"
      "        return 'gone'\n"
      "r = (touch(lambda: child.name), touch(lambda: child.transform.position),\n"
      "     touch(lambda: root.name), child.alive, Engine.Find('child'))\n");
  EXPECT_EQ(Eval<std::string>("repr(r)"), "('gone', 'gone', 'ok', False, None)");
}

TEST_F(EngineModule, CountDownComponentFromScripts) {
  Run("go = Engine.GameObject('timer')\n"
      "cd = go.AddComponent('GCCountDown')\n"
      "left = []\n"
      "ended = []\n"
      "cd.update_handler = left.append\n"
      "cd.end_handler = lambda: ended.append(1)\n"
      "cd.count_down = 0.05\n"
      "same = go.GetComponent('GCCountDown').count_down\n");
  EXPECT_FLOAT_EQ(Eval<float>("same"), 0.05f);
  Frames(6);
  // The number of updates depends on the frame step, so left only gets a lower bound, while the
  // end handler must run exactly once.
  EXPECT_EQ(Eval<int>("len(ended)"), 1);
  EXPECT_GE(Eval<int>("len(left)"), 3);
  // The duration is set in seconds but reported in milliseconds: 0.05 arrives as 50, the full
  // time, on the first update.
  EXPECT_EQ(Eval<int>("left[0]"), 50);
  // The script still holds cd here, but that does not keep the finished component alive.
  Run("try:\n"
      "    cd.count_down\n"
      "    r = 'alive'\n"
      "except ReferenceError:\n"
      "    r = 'gone'\n");
  EXPECT_EQ(Eval<std::string>("r"), "gone");
  // Both callables were released by the component: no leak is reported.
  host::GCPython::Instance().CheckMemoryLeak();
  EXPECT_EQ(Log().find("memory leak("), std::string::npos) << Log();
  Run("try:\n"
      "    go.AddComponent('NoSuchThing')\n"
      "except ValueError as e:\n"
      "    err = str(e)\n");
  EXPECT_EQ(Eval<std::string>("err"), "unknown component type: NoSuchThing");
}

TEST_F(EngineModule, RunControls) {
  Run("Engine.InjectKey(Engine.KeyCode.Space, True)\n"
      "Engine.InjectTouch(3, 10.0, 20.0, Engine.TouchPhase.Began)\n"
      "Engine.SetPause(True)\n");
  Frames(2);
  auto& input = engine::Input::Instance();
  EXPECT_TRUE(input.GetKey(engine::KeyCode::kSpace));
  // The pause was set before both frames, yet both are counted.
  EXPECT_EQ(Eval<int>("Engine.FrameCount()"), 2);
  EXPECT_TRUE(engine::Application::Instance().isPaused());
  Run("Engine.Quit(3)\n");
  EXPECT_TRUE(player->quitRequested());
  EXPECT_EQ(player->exitCode(), 3);
}

TEST_F(EngineModule, RunScriptFile) {
  struct Case {
    const char* code;
    bool ok;
    const char* in_error;
    int exit_code;  // -1: no quit
  };
  const Case cases[] = {
      {"import Host, Engine\nHost.GCTime.Instance.UpdateCallback += lambda: None\n", true, "", -1},
      {"def f():\n    raise ValueError('bad script')\nf()\n", false, "ValueError: bad script", -1},
      {"import sys\nsys.exit(4)\n", true, "", 4},
      {"x = (\n", false, "SyntaxError", -1},
  };
  for (const Case& c : cases) {
    std::string path = data.File("probe.py");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the script is read.
    std::ofstream(path) << c.code;
    std::string error;
    EXPECT_EQ(host::RunScriptFile(path, &error), c.ok) << c.code;
    // Searching for an empty string finds it at 0, so successful rows accept any error text here.
    EXPECT_NE(error.find(c.in_error), std::string::npos) << error;
    if (c.exit_code >= 0) {
      EXPECT_EQ(player->exitCode(), c.exit_code);
    }
    if (!c.ok) {
      EXPECT_NE(error.find(path), std::string::npos) << error;  // the traceback names it
    }
  }
  std::string error;
  EXPECT_FALSE(host::RunScriptFile(data.File("missing.py"), &error));
  EXPECT_NE(error.find("no such file"), std::string::npos);
}

// StartPython is not called here: registration alone must provide both steps and the runtime
// service.
TEST(ScriptLinks, InstallsStartAndStop) {
  RegisterTestModules();
  EXPECT_TRUE(host::HostModules::Instance().HasStep(host::Step::kPythonStart));
  EXPECT_TRUE(host::HostModules::Instance().HasStep(host::Step::kPythonStop));
  EXPECT_NE(host::HostModules::Instance().Find<host::ScriptRuntime>(), nullptr);
}

}  // namespace
}  // namespace gctest
