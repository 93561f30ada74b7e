// Handler slots, the gesture owner, locks, the click counter and the new-finger notification.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/scene.h"
#include "tests/input/touch_fixture.h"

namespace {

using engine::TouchPhase;
using gctest::kUp;
using host::TouchHandlerRef;
using host::TouchInput;

// The empty deleter lets a recorder on the test's stack pass as a shared one, so the recorder must
// outlive every frame played while it is registered. Each call makes a new shared_ptr, yet the
// tests compare two such refs as equal, so equality goes by the receiver.
TouchHandlerRef Borrow(host::TouchHandler& h) {
  return TouchHandlerRef::Owned(std::shared_ptr<host::TouchHandler>(&h, [](auto*) {}));
}

class TouchSlots : public gctest::TouchFixture {};

TEST_F(TouchSlots, FirstTakerOwnsTheGestureUntilTheFrameAfterRelease) {
  // The recorder's third argument is its answer to a press: ui declines and cam accepts, so last,
  // behind them, is not asked at all.
  gctest::Recorder ui("ui", journal, false), cam("cam", journal, true), last("last", journal);
  TouchInput::SetHandlerEx(Borrow(ui), 0, nullptr);
  TouchInput::SetHandlerEx(Borrow(cam), 1, nullptr);
  TouchInput::SetHandlerEx(Borrow(last), 2, nullptr);
  // Each inner list is one frame's finger events. The empty third frame is needed: the release
  // frame gives cam:end, and the clear follows one frame later.
  Play({{{1, 100, 100}}, {{1, 100, 100, kUp}}, {}});
  EXPECT_EQ(journal, (std::vector<std::string>{"ui:start(100,100)", "cam:start(100,100)",
                                               "cam:end(100,100)", "cam:clear"}));
  EXPECT_FALSE(TouchInput::GetMonopolyHandler());
  EXPECT_EQ(Count(Log(), "GE_EXC"), 0u);
}

TEST_F(TouchSlots, GuardedRegistrationCases) {
  gctest::Recorder a("a", journal), b("b", journal);
  const std::string mismatch = "GE_EXC 设置触摸索匹配错误:\n";
  const std::string too_large = "GE_EXC 设置触摸索引太大:\n";

  // The third argument names the receiver the caller believes is in the slot now, with nullptr for
  // an empty one.
  TouchInput::SetHandlerEx(Borrow(a), 1, nullptr);
  TouchInput::SetHandlerEx(Borrow(a), 1, Borrow(b));  // the occupant again: nothing at all
  EXPECT_EQ(Count(Log(), "GE_EXC"), 0u);

  Play({{{1, 100, 100}}});  // a owns the press
  ASSERT_TRUE(TouchInput::GetMonopolyHandler() == Borrow(a));
  TouchInput::SetHandlerEx(nullptr, 1, Borrow(a));  // leaving while owning: cleared, silent
  EXPECT_EQ(journal, (std::vector<std::string>{"a:start(100,100)", "a:clear"}));
  EXPECT_FALSE(TouchInput::GetMonopolyHandler());
  EXPECT_FALSE(TouchInput::shared().touch_handlers[1]);
  EXPECT_EQ(Count(Log(), "GE_EXC"), 0u);

  TouchInput::SetHandlerEx(Borrow(a), 1, nullptr);
  TouchInput::SetHandlerEx(Borrow(b), 1, nullptr);  // a was there: replaced, and reported
  EXPECT_TRUE(TouchInput::shared().touch_handlers[1] == Borrow(b));
  EXPECT_EQ(Count(Log(), mismatch), 1u);

  // Both ends of the range are checked: 3 and -1 each log the same message.
  TouchInput::SetHandlerEx(Borrow(a), 3, nullptr);
  TouchInput::SetHandlerEx(Borrow(a), -1, nullptr);
  EXPECT_EQ(Count(Log(), too_large), 2u);
  // The total stays at 3 (one mismatch and two bad indexes), so SetHandler with a bad index logs
  // nothing. With a good index it fills the slot and logs its advice to use SetHandlerEx.
  TouchInput::SetHandler(Borrow(a), 3);
  EXPECT_EQ(Count(Log(), "GE_EXC"), 3u);
  TouchInput::SetHandler(Borrow(a), 2);
  EXPECT_TRUE(TouchInput::shared().touch_handlers[2] == Borrow(a));
  EXPECT_EQ(Count(Log(), "GE_EXC 游戏中推荐使用带权限管理的SetHandlerEx方法:\n"), 1u);
}

TEST_F(TouchSlots, SetMonopolyHandlerClearsTheOldOwnerEvenWhenItIsTheSame) {
  gctest::Recorder a("a", journal);
  // The first call finds no owner and clears nobody. The second clears a though a also comes in,
  // and the third clears it again, which makes two entries.
  TouchInput::SetMonopolyHandler(Borrow(a));
  TouchInput::SetMonopolyHandler(Borrow(a));
  TouchInput::SetMonopolyHandler(nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:clear", "a:clear"}));
}

// A receiver in a scene: once its object is destroyed the slot skips it.
class SceneReceiver : public engine::Component, public gctest::Recorder {
 public:
  explicit SceneReceiver(std::vector<std::string>& j) : gctest::Recorder("scene", j) {}
};

TEST_F(TouchSlots, DestroyedOrGoneReceiversAreSkippedNeverCalled) {
  gctest::Recorder after("after", journal);
  auto* go = engine::SceneManager::Instance().CreateGameObject("receiver");
  auto* scene = go->AddComponent<SceneReceiver>(journal);
  TouchInput::SetHandlerEx(TouchHandlerRef::Of(scene), 0, nullptr);
  auto script_like = std::make_shared<gctest::Recorder>("gone", journal);
  TouchInput::SetHandlerEx(TouchHandlerRef::Owned(script_like), 1, nullptr);
  TouchInput::SetHandlerEx(Borrow(after), 2, nullptr);
  // The object is gone before the press, so slot 0 is passed over without a call and without
  // ending the search through the later slots.
  engine::SceneManager::Instance().Destroy(go);
  // This receiver is still alive and merely declines, so it is asked and the press goes on to slot
  // 2.
  script_like->takes_ = false;
  Play({{{1, 100, 100}}});
  EXPECT_EQ(journal, (std::vector<std::string>{"gone:start(100,100)", "after:start(100,100)"}));
}

TEST_F(TouchSlots, AGestureWhoseOwnerIsDestroyedGoesToNobodyUntilReleased) {
  gctest::Recorder next("next", journal);
  auto* go = engine::SceneManager::Instance().CreateGameObject("owner");
  auto* owner = go->AddComponent<SceneReceiver>(journal);
  TouchInput::SetHandlerEx(TouchHandlerRef::Of(owner), 0, nullptr);
  TouchInput::SetHandlerEx(Borrow(next), 1, nullptr);
  Play({{{1, 100, 100}}, {{1, 200, 100}}});
  engine::SceneManager::Instance().Destroy(go);
  // Finger 1 still belongs to the lost gesture, so its move and release are told to nobody, not
  // even to next. Finger 2 pressing after the empty frame begins a new gesture, and the slots are
  // asked again.
  Play({{{1, 300, 100}}, {{1, 300, 100, kUp}}, {}, {{2, 10, 10}}});
  EXPECT_EQ(journal,
            (std::vector<std::string>{"scene:start(100,100)", "scene:dragstart(200,100;100,100)",
                                      "next:start(10,10)"}));
}

class Failing : public gctest::Recorder {
 public:
  using Recorder::Recorder;
  // Throws before anything is recorded, so a call to this receiver shows in the log and not in the
  // journal.
  bool OnOneFingerStart(engine::Vector2) override { throw std::runtime_error("broken receiver"); }
};

TEST_F(TouchSlots, AFailingReceiverIsLoggedAndTheNextOneAsked) {
  Failing bad("bad", journal);
  gctest::Recorder good("good", journal);
  TouchInput::SetHandlerEx(Borrow(bad), 0, nullptr);
  TouchInput::SetHandlerEx(Borrow(good), 1, nullptr);
  // A receiver that throws counts as one that declined. No frame follows the release, so the
  // journal ends without good:clear.
  Play({{{1, 100, 100}}, {{1, 100, 100, kUp}}});
  EXPECT_EQ(journal, (std::vector<std::string>{"good:start(100,100)", "good:end(100,100)"}));
  EXPECT_EQ(Count(Log(), "GE_EXC TouchInput handler failed: broken receiver"), 1u);
}

TEST_F(TouchSlots, ALockFreezesTheGestureWhichContinuesAfterUnlock) {
  gctest::Recorder a("a", journal);
  TouchInput::SetHandlerEx(Borrow(a), 0, nullptr);
  Play({{{1, 100, 100}}, {{1, 200, 100}}});
  TouchInput::LockTouchIndex(4);
  // Locking an index already locked, or unlocking one already free, adds no second log line.
  TouchInput::LockTouchIndex(4);
  const int32_t clicks = touch->TouchClickCnt();
  // Under the lock the move to 300 is not delivered, and the click counter stands still even in a
  // frame without finger events.
  Play({{{1, 300, 100}}, {}});
  EXPECT_EQ(touch->TouchClickCnt(), clicks);
  TouchInput::UnlockTouchIndex(4);
  TouchInput::UnlockTouchIndex(4);
  // The gesture was kept, not restarted: the drag still reports its start at 200 and goes straight
  // on to 310.
  Play({{{1, 310, 100}}});
  EXPECT_EQ(journal, (std::vector<std::string>{"a:start(100,100)", "a:dragstart(200,100;100,100)",
                                               "a:drag(200,100;310,100)"}));
  EXPECT_EQ(Count(Log(), "GE_EXC TouchInput Lock index(4)"), 1u);
  EXPECT_EQ(Count(Log(), "GE_EXC TouchInput Unlock index(4)"), 1u);
}

TEST_F(TouchSlots, InvalidStateSilencesUntilAllFingersAreLifted) {
  gctest::Recorder a("a", journal);
  TouchInput::SetHandlerEx(Borrow(a), 0, nullptr);
  Play({{{1, 100, 100}}, {{1, 200, 100}}});
  TouchInput::SetInvalideState();
  // The journal has no entry for 250 or 270. The drag is stopped at 260 and its owner cleared, and
  // finger 2, pressing once finger 1 is up, is offered as a new press.
  Play({{{1, 250, 100}}, {{1, 260, 100}}, {{1, 270, 100, kUp}}, {{2, 10, 10}}});
  EXPECT_EQ(journal,
            (std::vector<std::string>{"a:start(100,100)", "a:dragstart(200,100;100,100)",
                                      "a:dragstop(260,100)", "a:clear", "a:start(10,10)"}));
}

TEST_F(TouchSlots, ClickCounterStaysOnlyWhileTheSameSingleFingerIsDown) {
  struct Step {
    gctest::FrameFingers fingers;
    // The expected change of the counter over this one frame: 1 where it must grow, 0 where it
    // must stay.
    int32_t grows;
  };
  // The order matters, because each step builds on the fingers left down by those before. A frame
  // lists events only, so finger 1 stays down from its press until the last step, also where it
  // isn't named.
  const Step steps[] = {
      {{}, 1},                  // no finger
      {{{1, 10, 10}}, 1},       // a press
      {{}, 0},                  // held
      {{{1, 20, 10}}, 0},       // moved
      {{{2, 30, 10}}, 1},       // a second finger: two touches
      {{{2, 30, 10, kUp}}, 1},  // finger 1 alone again, but interrupted
      {{{1, 20, 10, kUp}}, 1},  // none
  };
  for (const Step& s : steps) {
    const int32_t before = touch->TouchClickCnt();
    Play({s.fingers});
    EXPECT_EQ(touch->TouchClickCnt() - before, s.grows);
  }
}

TEST_F(TouchSlots, NewFingersAreReportedCountedFromTheFingersHeldBefore) {
  std::vector<std::string> seen;
  // The callback writes into a vector of this test, so it must not run after the test body ends.
  TouchInput::shared().new_finger_delegate =
      host::NewFingerDelegate::Of(nullptr, nullptr, [&](int32_t idx, engine::Vector3 p) {
        seen.push_back(std::to_string(idx) + "@" + std::to_string(int(p.x)) + "," +
                       std::to_string(int(p.y)) + "," + std::to_string(int(p.z)));
      });
  // The index is the number of fingers already down: 0 for finger 1, then 1 for finger 2. Fingers
  // 2 and 3 arrive together and give one report, for the first of them. Finger 4, with three
  // already down, gives none.
  Play({{{1, 10, 20}}, {{2, 30, 40}, {3, 50, 60}}, {{4, 70, 80}}});
  EXPECT_EQ(seen, (std::vector<std::string>{"0@10,20,0", "1@30,40,0"}));
}

TEST_F(TouchSlots, WheelOverTheScreenIsDispatchedWithItsAmount) {
  gctest::Recorder a("a", journal, false);
  TouchInput::SetHandlerEx(Borrow(a), 0, nullptr);
  engine::Input::Instance().InjectMouse({100, 200}, 1.5f);
  Frames(1);
  // At x = 1001 the pointer is off the screen, and the amount 0 further down is no turn of the
  // wheel, so neither reaches the receiver. The first does, though this receiver declines presses.
  engine::Input::Instance().InjectMouse({1001, 200}, 1.f);
  Frames(1);
  engine::Input::Instance().InjectMouse({100, 200}, 0.f);
  Frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:wheel(100,200;1.5)"}));
}

}  // namespace
