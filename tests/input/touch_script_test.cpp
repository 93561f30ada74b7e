// Touch receivers written in Python: slots, gesture callbacks, failures, the call stack in
// the registration warnings, and the host helpers' new-finger callback.
#include <gtest/gtest.h>

#include "host/input/touch_input.h"
#include "tests/script/python_fixture.h"

namespace {

// All receivers of a test write into one Python list, seen, so its order shows which slot was
// asked first and what each receiver was told.
class TouchScript : public gctest::PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    host::TouchInput::ResetShared();
    engine::Application::Instance().SetScreenSize(1000, 500);
    StartPython();
    // The value a receiver returns from its start callbacks says whether it takes the gesture, so
    // takes=False makes one that is asked but passes. OnDragStop raises on purpose, to give the
    // failure test an error in the middle of a release.
    Run("Engine.GameObject('TouchInput').AddComponent('TouchInput')\n"
        "seen = []\n"
        "class Receiver:\n"
        "    def __init__(self, name, takes):\n"
        "        self.name, self.takes = name, takes\n"
        "    def ClearState(self):\n"
        "        seen.append(self.name + ':clear')\n"
        "    def OnOneFingerStart(self, pos):\n"
        "        seen.append('%s:start(%d,%d)' % (self.name, pos.x, pos.y))\n"
        "        return self.takes\n"
        "    def OnDragStart(self, drag_start_pos, down_pos):\n"
        "        seen.append('%s:dragstart(%d;%d)' % (self.name, drag_start_pos.x, down_pos.x))\n"
        "        return self.takes\n"
        "    def OnDragStop(self, pos):\n"
        "        raise RuntimeError('receiver broke')\n");
  }
  void TearDown() override {
    {
      // The slots and the delegate may refer to Python objects, whose reference counts may change
      // only under the interpreter lock. The inner scope gives the lock back before the base
      // fixture tears down.
      pybind11::gil_scoped_acquire gil;
      host::TouchInput::ResetShared();
    }
    PythonFixture::TearDown();
  }
  // The phase may stay kMoved even for a first touch: an id not yet down still arrives as a press,
  // as the start entries show.
  void Finger(int id, float x, float y, engine::TouchPhase phase = engine::TouchPhase::kMoved) {
    engine::Input::Instance().InjectTouch(id, {x, y}, phase);
    Frames(1);
  }
};

TEST_F(TouchScript, ScriptReceiversTakeGesturesAndTheirFailuresAreLogged) {
  Run("a = Receiver('a', False)\n"
      "b = Receiver('b', True)\n"
      "Host.TouchInput.SetHandlerEx(a, 0, None)\n"
      "Host.TouchInput.SetHandlerEx(b, 1, None)\n");
  Finger(1, 100, 100);
  // Moving from x = 100 to x = 300 starts the drag. The callback gets the point where the drag
  // began (300) first and the press point (100) second.
  Finger(1, 300, 100);
  // The release calls OnDragStop, which raises. The error goes to the log and the owner is still
  // released, hence b:clear.
  Finger(1, 300, 100, engine::TouchPhase::kEnded);
  Finger(2, 10, 10);  // the owner is released first, and the next press asks both again
  EXPECT_EQ(Eval<std::string>("' '.join(seen)"),
            "a:start(100,100) b:start(100,100) b:dragstart(300;100) b:clear a:start(10,10) "
            "b:start(10,10)");
  EXPECT_TRUE(Eval<bool>("Host.TouchInput.GetMonopolyHandler() is b"));
  EXPECT_TRUE(Eval<bool>("Host.TouchInput.GetHandler(0) is a"));
  const std::string log = Log();
  EXPECT_EQ(
      Count(log, "GE_EXC TouchInput handler failed: OnDragStop: RuntimeError: receiver broke"), 1u)
      << log;
}

TEST_F(TouchScript, AGoneScriptReceiverIsSkipped) {
  // Nothing else refers to the 'gone' receiver, so Python frees it once the call returns. The slot
  // does not keep it alive and reads as None afterwards.
  Run("b = Receiver('b', True)\n"
      "Host.TouchInput.SetHandlerEx(Receiver('gone', True), 0, None)\n"
      "Host.TouchInput.SetHandlerEx(b, 1, None)\n");
  Finger(1, 100, 100);
  EXPECT_EQ(Eval<std::string>("' '.join(seen)"), "b:start(100,100)");
  EXPECT_TRUE(Eval<bool>("Host.TouchInput.GetHandler(0) is None"));
}

TEST_F(TouchScript, RegistrationWarningsCarryTheScriptsCallStack) {
  Run("def register_somewhere():\n"
      "    Host.TouchInput.SetHandler(Receiver('a', True), 2)\n"
      "register_somewhere()\n");
  const std::string log = Log();
  const size_t at = log.find("GE_EXC 游戏中推荐使用带权限管理的SetHandlerEx方法:\n");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("in register_somewhere", at), std::string::npos) << log;
}

TEST_F(TouchScript, NewFingersReachTheHostHelpersScreenCallback) {
  // Both callbacks append to one list, which also fixes their order: the script's delegate runs
  // before the host helper's.
  Run("fingers = []\n"
      "Host.GCHelp.Instance.screen_new_finger_call = "
      "lambda idx, pos: fingers.append((idx, pos.x, pos.y, pos.z))\n"
      "Host.TouchInput.new_finger_delegate = lambda idx, pos: fingers.append(('script', idx))\n");
  Finger(3, 40, 50);
  EXPECT_EQ(Eval<std::string>("repr(fingers)"), "[('script', 0), (0, 40.0, 50.0, 0.0)]");
}

TEST_F(TouchScript, ScriptsQueueFingerSequencesFrameByFrame) {
  // The first argument of QueueFinger is a delay in frames. The press comes in the first frame,
  // the second passes without a change, and the move with delay 2 starts the drag in the third.
  Run("b = Receiver('b', True)\n"
      "Host.TouchInput.SetHandlerEx(b, 1, None)\n"
      "T, P = Host.TouchInput, Engine.TouchPhase\n"
      "T.QueueFinger(0, 1, 100, 100, P.Began)\n"
      "T.QueueFinger(2, 1, 400, 100, P.Moved)\n");
  Frames(1);
  EXPECT_EQ(Eval<std::string>("' '.join(seen)"), "b:start(100,100)");
  Frames(1);
  EXPECT_EQ(Eval<std::string>("' '.join(seen)"), "b:start(100,100)");
  Frames(1);
  EXPECT_EQ(Eval<std::string>("' '.join(seen)"), "b:start(100,100) b:dragstart(400;100)");
}

}  // namespace
