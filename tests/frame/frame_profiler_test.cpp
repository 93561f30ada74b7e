#include "host/frame/frame_profiler.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "host/frame/gc_time.h"
#include "tests/support/temp_dir.h"

// Outside an unnamed namespace: native subscribers are named from their exported symbols.
namespace profiled {

struct Counter {
  void Tick() { ++ticks; }
  void Fail() {
    ++fails;
    throw std::runtime_error("the handler failed");
  }
  int ticks = 0, fails = 0;
};
int free_ticks = 0;
void FreeTick() {
  ++free_ticks;
}

}  // namespace profiled

namespace {

using gctest::TempDir;
using host::EmptyDelegate;
using host::FrameProfiler;
using host::GCTime;
using profiled::Counter;
using profiled::free_ticks;
using profiled::FreeTick;

// Frames of the clock on a manual clock, recorded by a profiler.
class FrameProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetClock(&clock);
    free_ticks = 0;
  }
  void TearDown() override {
    t.SetUpdateCallback(EmptyDelegate());
    t.SetSecondCallback(EmptyDelegate());
    engine::SetClock(nullptr);
  }
  void Frame(FrameProfiler& p, int advance_ms = 16) {
    p.BeginFrame();
    clock.AdvanceMillis(advance_ms);
    t.Update();
    p.EndFrame(t.UpdateCnt());
  }
  // The summary line of a subscriber, or "" when it is not listed.
  static std::string LineOf(const std::string& summary, const std::string& name) {
    std::istringstream in(summary);
    for (std::string line; std::getline(in, line);)
      if (line.find("  " + name + " ") != std::string::npos) return line;
    return "";
  }
  engine::ManualClock clock;
  GCTime& t = GCTime::Instance();
  Counter counter;
};

// Native subscribers are named after their operation, and a chain that changes between
// frames is named afresh: the calls add up per subscriber.
TEST_F(FrameProfilerTest, SubscribersAreNamedAndCountedAsTheChainChanges) {
  FrameProfiler p;
  const EmptyDelegate tick = EmptyDelegate::Member<&Counter::Tick>(&counter);
  const EmptyDelegate free = EmptyDelegate::Function(&FreeTick);
  t.SetUpdateCallback(tick);
  for (int i = 0; i < 3; ++i) Frame(p);
  t.SetUpdateCallback(tick + free);
  for (int i = 0; i < 2; ++i) Frame(p);
  t.SetUpdateCallback(free);
  Frame(p);
  p.Stop();
  EXPECT_EQ(counter.ticks, 5);
  EXPECT_EQ(free_ticks, 3);
  std::string summary = p.Summary();
  EXPECT_NE(LineOf(summary, "profiled.Counter.Tick").find(" 5 calls"), std::string::npos)
      << summary;
  EXPECT_NE(LineOf(summary, "profiled.FreeTick").find(" 3 calls"), std::string::npos) << summary;
  EXPECT_NE(LineOf(summary, "GCNet.Update").find(" 6 calls"), std::string::npos) << summary;
  EXPECT_NE(summary.find("frames over the 25 ms budget: 0"), std::string::npos) << summary;
}

// The per-second chain is recorded as such, only in the frame where the second turns.
TEST_F(FrameProfilerTest, PerSecondSubscribersAreRecordedWhenTheSecondTurns) {
  TempDir dir;
  FrameProfiler p;
  t.Start();
  t.SetSecondCallback(EmptyDelegate::Member<&Counter::Tick>(&counter));
  const int first = t.UpdateCnt() + 1;
  for (int i = 0; i < 3; ++i) Frame(p, 600);  // the second turns in the second (1200 ms)
  p.Stop();
  ASSERT_TRUE(p.WriteTrace(dir.File("trace.json"), nullptr));
  auto trace = nlohmann::json::parse(dir.Read("trace.json"));
  std::vector<int> frames;
  for (const auto& e : trace["traceEvents"]) {
    if (e.value("name", std::string()).find("Counter.Tick") == std::string::npos) continue;
    EXPECT_EQ(e["cat"], "per-second");
    frames.push_back(e["args"]["frame"]);
  }
  EXPECT_EQ(frames, std::vector<int>{first + 1});
  EXPECT_EQ(counter.ticks, 1);
}

// A failing subscriber behaves as without the profiler: the chain stops there and the clock
// logs the error; its time is still recorded.
TEST_F(FrameProfilerTest, AFailingSubscriberStopsTheChainAndIsStillTimed) {
  FrameProfiler p;
  t.SetUpdateCallback(EmptyDelegate::Member<&Counter::Fail>(&counter) +
                      EmptyDelegate::Member<&Counter::Tick>(&counter));
  EXPECT_NO_THROW(Frame(p));
  p.Stop();
  EXPECT_EQ(counter.fails, 1);
  EXPECT_EQ(counter.ticks, 0);
  EXPECT_NE(LineOf(p.Summary(), "profiled.Counter.Fail").find(" 1 calls"), std::string::npos)
      << p.Summary();
}

// Only a recording profiler is active; stopped, the clock runs its chains untimed.
TEST_F(FrameProfilerTest, AStoppedProfilerRecordsNothingMore) {
  EXPECT_EQ(FrameProfiler::Active(), nullptr);
  FrameProfiler p;
  EXPECT_EQ(FrameProfiler::Active(), &p);
  t.SetUpdateCallback(EmptyDelegate::Member<&Counter::Tick>(&counter));
  Frame(p);
  p.Stop();
  EXPECT_EQ(FrameProfiler::Active(), nullptr);
  clock.AdvanceMillis(16);
  t.Update();
  EXPECT_EQ(counter.ticks, 2);
  EXPECT_NE(LineOf(p.Summary(), "profiled.Counter.Tick").find(" 1 calls"), std::string::npos)
      << p.Summary();
}

TEST_F(FrameProfilerTest, ATraceThatCannotBeWrittenSaysWhere) {
  FrameProfiler p;
  Frame(p);
  p.Stop();
  std::string error;
  EXPECT_FALSE(p.WriteTrace("/no/such/folder/trace.json", &error));
  EXPECT_NE(error.find("/no/such/folder/trace.json"), std::string::npos) << error;
}

}  // namespace
