#include "host/frame/gc_time.h"

#include "host/frame/gc_io.h"
#include "host/frame/host_modules.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "tests/support/player_fixture.h"

namespace {

using host::EmptyDelegate;
using host::GCTime;
using host::IntParamDelegate;

// The clock driven by hand: each Frame() moves the manual clock and runs GCTime.Update.
class GCTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::SetClock(&clock); }
  void TearDown() override { engine::SetClock(nullptr); }
  void Frame(int advance_ms) {
    clock.AdvanceMillis(advance_ms);
    t.Update();
  }
  engine::ManualClock clock;
  GCTime& t = GCTime::Instance();
};

TEST_F(GCTimeTest, BeforeStartFramesAreCountedButTheClockStaysAtZero) {
  int per_frame = 0, per_second = 0;
  t.SetUpdateCallback(EmptyDelegate::Of(nullptr, nullptr, [&] { ++per_frame; }));
  t.SetSecondCallback(EmptyDelegate::Of(nullptr, nullptr, [&] { ++per_second; }));
  Frame(1500);
  Frame(1500);
  EXPECT_EQ(t.UpdateCnt(), 2);
  EXPECT_EQ(t.ClientUpMillisecond(), 0);
  EXPECT_EQ(per_frame, 2);
  EXPECT_EQ(per_second, 0);
}

TEST_F(GCTimeTest, SamplesAndTheSecondDelegate) {
  struct Step {
    int advance_ms;
    int msecond, jap, second, second_fired_total;
  };
  // 16 ms frames; the 999 -> 1000 crossing fires once; a 5 s stall jumps 5 and fires once.
  const Step steps[] = {
      {16, 16, 16, 0, 0},   {16, 32, 16, 0, 0},       {967, 999, 967, 0, 0}, {1, 1000, 1, 1, 1},
      {16, 1016, 16, 1, 1}, {5000, 6016, 5000, 6, 2}, {16, 6032, 16, 6, 2},
  };
  int fired = 0;
  t.SetSecondCallback(EmptyDelegate::Of(nullptr, nullptr, [&] { ++fired; }));
  t.Start();
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(n));
    Frame(s.advance_ms);
    EXPECT_EQ(t.UpdateCnt(), ++n);
    EXPECT_EQ(t.ClientUpMillisecond(), s.msecond);
    EXPECT_EQ(t.UpdateJap(), s.jap);
    EXPECT_EQ(t.ClientUpSecond(), s.second);
    EXPECT_EQ(fired, s.second_fired_total);
  }
}

TEST_F(GCTimeTest, ServerTimeIsAnOffsetFromTheClientSecond) {
  int synced = 0;
  t.SetSyncServerUnixTimeDriven(EmptyDelegate::Of(nullptr, nullptr, [&] { ++synced; }));
  t.Start();
  Frame(100000);
  t.SetServerUnixTime(1600000000);
  EXPECT_EQ(synced, 1);
  Frame(30000);
  EXPECT_EQ(t.ServerUnixTime(), 1600000030);
  EXPECT_EQ(synced, 1);
  // int32 arithmetic wraps instead of overflowing.
  t.SetServerUnixTime(2147483647);
  Frame(2000);
  EXPECT_EQ(t.ServerUnixTime(), -2147483647);
}

TEST_F(GCTimeTest, LostFocusCountsOnlyUnfocusedFrames) {
  std::vector<int> focus_calls;
  t.SetApplicationFocusCallback(
      IntParamDelegate::Of(nullptr, nullptr, [&](int32_t f) { focus_calls.push_back(f); }));
  t.Start();
  Frame(10000);
  t.OnApplicationFocus(false);                 // lost at second 10
  for (int s = 11; s <= 14; ++s) Frame(1000);  // frames keep running until second 14
  clock.AdvanceMillis(6000);
  t.OnApplicationFocus(true);  // back at second 20
  EXPECT_EQ(t.LostFocusSecond(), 4);
  EXPECT_EQ(focus_calls, (std::vector<int>{0, 1}));
  Frame(5000);
  EXPECT_EQ(t.LostFocusSecond(), 4);
}

TEST_F(GCTimeTest, FocusLostInTheFirstSecondIsNeverCounted) {
  t.Start();
  Frame(500);
  t.OnApplicationFocus(false);
  Frame(3000);
  EXPECT_EQ(t.LostFocusSecond(), 0);
}

// A host subscriber: identity is the object and the operation.
struct Counter {
  void Tick() { ++n; }
  void Fail() { throw std::runtime_error("subscriber failed"); }
  int n = 0;
};

TEST_F(GCTimeTest, AFailingSubscriberSkipsTheRestOfTheChainForThatFrameOnly) {
  gctest::TempDir data;
  engine::Application::Instance().Configure(data.path(), data.path(), data.path());
  host::GCIO::Instance().StartFileLog();
  Counter a, b;
  bool fail = true;
  // The step outlives the test in the registry, so it counts into a static.
  static int net;
  net = 0;
  t.SetUpdateCallback(t.UpdateCallback() + EmptyDelegate::Member<&Counter::Tick>(&a));
  t.SetUpdateCallback(t.UpdateCallback() + EmptyDelegate::Of(&fail, nullptr, [&] {
                        if (fail) throw std::runtime_error("subscriber failed");
                      }));
  t.SetUpdateCallback(t.UpdateCallback() + EmptyDelegate::Member<&Counter::Tick>(&b));
  host::HostModules::Instance().ProvideStep(host::Step::kNetUpdate, [] { ++net; });
  Frame(16);
  fail = false;
  Frame(16);
  EXPECT_EQ(a.n, 2);
  EXPECT_EQ(b.n, 1);
  EXPECT_EQ(net, 2);
  host::GCIO::Instance().Stop();
  EXPECT_NE(data.Read("gc_output.txt").find("subscriber failed\n"), std::string::npos);
  // Removal by identity: b's handler leaves, a's stays.
  t.SetUpdateCallback(t.UpdateCallback() - EmptyDelegate::Member<&Counter::Tick>(&b));
  Frame(16);
  EXPECT_EQ(a.n, 3);
  EXPECT_EQ(b.n, 1);
}

TEST_F(GCTimeTest, RunFrameTimeIsTheBudgetSinceTheSample) {
  t.Start();
  Frame(16);
  clock.AdvanceMillis(25);
  EXPECT_FALSE(t.IsRunFrameTime());
  clock.AdvanceMillis(1);
  EXPECT_TRUE(t.IsRunFrameTime());
  // Started again (a new session of the host in one process): the earlier readings do
  // not hold the new stopwatch back, so the budget still ends a frame's work.
  Frame(5000);
  t.Start();
  Frame(16);
  EXPECT_EQ(t.ClientUpMillisecond(), 16);
  clock.AdvanceMillis(26);
  EXPECT_TRUE(t.IsRunFrameTime());
}

TEST(DelegateTest, HandlersMayChangeTheChainWhileItRuns) {
  EmptyDelegate field;
  std::vector<std::string> calls;
  Counter later;
  EmptyDelegate self_removing;
  self_removing = EmptyDelegate::Of(&calls, nullptr, [&] {
    calls.push_back("first");
    field -= self_removing;
    field += EmptyDelegate::Member<&Counter::Tick>(&later);
  });
  field += self_removing;
  field += EmptyDelegate::Of(&later, &calls, [&] { calls.push_back("second"); });
  EmptyDelegate snapshot = field;
  snapshot();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(later.n, 0);  // added during the run: waits for the next invocation
  field();
  EXPECT_EQ(later.n, 1);
  EXPECT_EQ(field.size(), 2u);
}

TEST(DelegateTest, RemovalTakesTheLastOccurrence) {
  std::string order;
  Counter c;
  auto tick = EmptyDelegate::Member<&Counter::Tick>(&c);
  auto mark = EmptyDelegate::Of(&order, nullptr, [&] { order += "m"; });
  EmptyDelegate d = tick + mark + tick;
  d -= tick;
  d();
  EXPECT_EQ(c.n, 1);
  EXPECT_EQ(order, "m");
  EXPECT_EQ(d.size(), 2u);
  d -= tick;
  d -= mark;
  EXPECT_TRUE(d.empty());
  d -= mark;  // removing what is not there changes nothing
  EXPECT_TRUE(d.empty());
}

}  // namespace
