// The tolerant float comparison, and touches queued for frames ahead.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/math/approx.h"

namespace {

TEST(Approximately, ScalesWithTheOperandsAndHasAFloorNearZero) {
  struct Case {
    float a, b;
    bool same;
  };
  const Case cases[] = {
      {0, 0, true},
      {0, 1e-7f, true},
      {0, 1e-5f, false},
      {1, 1.0000005f, true},
      {1, 1.00001f, false},
      {1e6f, 1e6f + 0.5f, true},
      {1e6f, 1e6f + 2, false},
      {-3, -3.000001f, true},
      {-3, 3, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::Approximately(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(engine::Approximately(c.b, c.a), c.same) << c.b << " " << c.a;
  }
  EXPECT_FALSE(engine::IsEditor());
}

TEST(QueuedTouches, ArriveAtTheirOwnSampleBeforeThatFramesInjections) {
  engine::Input& in = engine::Input::Instance();
  in.Reset();
  in.QueueTouch(2, 1, {30, 0}, engine::TouchPhase::kMoved);
  in.QueueTouch(0, 1, {10, 0}, engine::TouchPhase::kBegan);
  in.QueueTouch(-4, 2, {5, 5}, engine::TouchPhase::kBegan);  // the past is the next sample
  in.Sample();
  ASSERT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.GetTouch(0).position.x, 10);
  in.Sample();
  EXPECT_EQ(in.GetTouch(0).phase, engine::TouchPhase::kStationary);
  // Injected for the same frame: the queued event comes first, the injection wins.
  in.InjectTouch(1, {99, 0}, engine::TouchPhase::kMoved);
  in.Sample();
  EXPECT_EQ(in.GetTouch(0).position.x, 99);
  EXPECT_EQ(in.GetTouch(0).deltaPosition.x, 89);
  in.Reset();
  in.QueueTouch(0, 3, {1, 1}, engine::TouchPhase::kBegan);
  in.Reset();  // a reset drops what was queued
  in.Sample();
  EXPECT_EQ(in.touchCount(), 0);
}

}  // namespace
