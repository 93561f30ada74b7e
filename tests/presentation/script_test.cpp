// Animations driven from scripts: a timeline with a script event registered with the guard,
// and a UI tween whose completion and int end notification reach script callbacks.
#include <gtest/gtest.h>

#include "tests/script/python_fixture.h"

namespace {

// Runs Python snippets that build a timeline or a tween, steps frames from C++, then reads the
// script variables back with Eval. The script objects stay in the interpreter between calls, so a
// test can look at them after the engine has finished with them. StartPython has to come before
// the first Run.
class PresentationScript : public gctest::PythonFixture {};

// The timeline does not loop, so it completes and the guard can let go of its lock. The callback
// records has_trigger as it runs, so [True] shows that the flag is set before the call.
TEST_F(PresentationScript, ATimelineFromScriptsLocksTouchUntilItCompletes) {
  StartPython();
  Run("go = Engine.GameObject('timeline')\n"
      "c = go.AddComponent('GCCurve')\n"
      "fired = []\n"
      "e = Host.GCCurveEvent()\n"
      "e.time = 0.05\n"
      "e.event_callback = lambda: fired.append(e.has_trigger)\n"
      "c.AddEvent(e)\n"
      "k = Host.AnimationCurve()\n"
      "k.AddKey(0, 0)\n"
      "k.AddKey(0.1, 5)\n"
      "p = Host.GCCurvePropertyVector3()\n"
      "p.transform = go\n"
      "p.prop = Host.GCCurveVector3Type.position\n"
      "p.y_curve = k\n"
      "c.AddProperty(p)\n"
      "c.SetLoop(False)\n"
      "a = Engine.GameObject('GCAnimationFree').AddComponent('GCAnimation')\n"
      "n = a.AddCurve(0.1, c)\n"
      "locked = a.has_lock\n"
      "same = Host.GCHelp.Instance.GetFreeAnimation().index == n\n");
  EXPECT_TRUE(Eval<bool>("locked and same and n == 1"));
  // The length reaches the last key at 0.1, beyond the event at 0.05.
  EXPECT_FLOAT_EQ(Eval<float>("c.length"), 0.1f);
  Frames(12);
  EXPECT_EQ(Eval<std::string>("repr(fired)"), "[True]");
  EXPECT_FLOAT_EQ(Eval<float>("go.transform.localPosition.y"), 5);
  EXPECT_FALSE(Eval<bool>("c.alive"));
  EXPECT_FALSE(Eval<bool>("a.has_lock"));
}

// The 5 given with OnKill is the value its callback receives, and it arrives after the completion
// callback.
TEST_F(PresentationScript, ATweenReportsItsEndToScriptCallbacks) {
  StartPython();
  Run("panel = Engine.GameObject('panel')\n"
      "t = Host.UITween.MoveLocal(panel, Engine.Vector3(2, 0, 0), 0.05)\n"
      "ended = []\n"
      "t.OnComplete(lambda: ended.append('complete'))\n"
      "t.OnKill(lambda i: ended.append(i), 5)\n");
  Frames(6);
  EXPECT_EQ(Eval<std::string>("repr(ended)"), "['complete', 5]");
  EXPECT_FLOAT_EQ(Eval<float>("panel.transform.localPosition.x"), 2);
  EXPECT_FALSE(Eval<bool>("t.alive"));
}

}  // namespace

namespace {

class SpineScript : public gctest::PythonFixture {};

// The second name callback replaces the first, so 'old attack' must not appear, while the int
// callback is kept beside it.
TEST_F(SpineScript, CompletionReachesScriptsAndReplacedCallbacksAreReleased) {
  StartPython();
  Run("go = Engine.GameObject('figure')\n"
      "sk = go.AddComponent('SkeletonAnimation')\n"
      "sk.AddAnimation('attack', 0.05)\n"
      "w = go.AddComponent('GCSpineWrapper')\n"
      "calls = []\n"
      "w.add_complete_callback(lambda n: calls.append('old ' + n))\n"
      "w.add_complete_callback(lambda n: calls.append('name ' + n))\n"
      "w.add_complete_callback(lambda i: calls.append(i), 6)\n");
  // The wrapper needs a frame to subscribe before the animation starts.
  Frames(1);
  Run("started = sk.SetAnimation('attack', False)\n");
  Frames(6);
  EXPECT_EQ(Eval<std::string>("repr((started, calls))"), "(True, ['name attack', 6])");
  Run("Engine.Destroy(go)\n");
  Frames(3);
  Tick(2);  // a leak report would come with the clock
  EXPECT_EQ(Count(Log(), "memory leak"), 0u) << Log();
}

}  // namespace
