// Finger sequences, frame by frame, and the gesture callbacks they give.
#include <gtest/gtest.h>

#include "tests/input/touch_fixture.h"

namespace {

using engine::TouchPhase;
using gctest::Finger;
using gctest::FrameFingers;
using gctest::kUp;

// Distances are fractions of the screen, x by width and y by height, and a drag starts at 0.05: 50
// pixels across or 25 up. Fingers at (200,100) and (300,300) are 0.1 and 0.4 apart, which gives
// the pinch distance 0.412311. The name becomes part of the test name, so it must be unique and
// free of spaces.
struct GestureCase {
  const char* name;
  std::vector<FrameFingers> frames;
  std::vector<std::string> expected;
};

// The touch fixture already brings the test base class, so only the parameter interface is added.
class Gestures : public gctest::TouchFixture, public ::testing::WithParamInterface<GestureCase> {};

// The screen is 1000 x 500 pixels and a frame is 0.1 s.
const GestureCase kGestures[] = {
    {"PressHoldRelease",
     {{{1, 100, 100}}, {{1, 120, 100}}, {}, {{1, 130, 100, kUp}}, {}},
     {"a:start(100,100)", "a:hold(120,100;0.1)", "a:hold(120,100;0.2)", "a:end(120,100)",
      "a:clear"}},
    {"ExactThresholdStartsDragCurrentPositionFirst",
     {{{1, 100, 100}}, {{1, 150, 100}}, {{1, 160, 100}}, {{1, 170, 100, kUp}}},
     {"a:start(100,100)", "a:dragstart(150,100;100,100)", "a:drag(150,100;160,100)",
      "a:dragstop(160,100)"}},
    {"JustBelowThresholdIsAHold",
     {{{1, 100, 100}}, {{1, 149, 100}}},
     {"a:start(100,100)", "a:hold(149,100;0.1)"}},
    {"VerticalMoveMeasuredAgainstTheHeight",
     {{{1, 100, 100}}, {{1, 100, 125}}},
     {"a:start(100,100)", "a:dragstart(100,125;100,100)"}},
    {"SecondFingerMidDragClearsAndPinchesWithoutDragStop",
     {{{1, 100, 100}}, {{1, 200, 100}}, {{2, 300, 300}}, {{1, 200, 100, kUp}, {2, 300, 300, kUp}}},
     {"a:start(100,100)", "a:dragstart(200,100;100,100)", "a:clear",
      "a:pinchstart(250,200;0.412311)", "a:pinchstop"}},
    {"LiftingOnePinchFingerStopsOnceThenNothing",
     {{{1, 100, 100}, {2, 300, 100}},
      {{2, 300, 100, kUp}},
      {{1, 120, 100}},
      {{1, 120, 100, kUp}},
      {}},
     {"a:pinchstart(200,100;0.2)", "a:pinchstop", "a:clear"}},
    {"PinchUpdateAndAReplacedPinchFingerRestarts",
     {{{1, 100, 100}, {2, 300, 100}}, {{2, 400, 100}}, {{2, 400, 100, kUp}, {3, 100, 350}}},
     {"a:pinchstart(200,100;0.2)", "a:pinch(0.3)", "a:pinchstart(100,225;0.5)"}},
    {"FingerReplacedWithinAFrameDuringADrag",
     {{{1, 100, 100}}, {{1, 200, 100}}, {{1, 200, 100, kUp}, {2, 500, 400}}, {{2, 500, 400, kUp}}},
     {"a:start(100,100)", "a:dragstart(200,100;100,100)", "a:start(500,400)", "a:end(500,400)"}},
};

// The whole journal is compared, so an extra callback fails a case just as a missing one does. End
// and drag stop report the last position before the lift: a finger lifted at (130,100) ends at
// (120,100).
TEST_P(Gestures, GiveTheirCallbacksInOrder) {
  gctest::Recorder a("a", journal);
  // The recorder lives on the stack, so the shared pointer gets a deleter that does nothing.
  host::TouchInput::SetHandlerEx(
      host::TouchHandlerRef::Owned(std::shared_ptr<host::TouchHandler>(&a, [](auto*) {})), 0,
      nullptr);
  Play(GetParam().frames);
  EXPECT_EQ(journal, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Touch, Gestures, ::testing::ValuesIn(kGestures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
