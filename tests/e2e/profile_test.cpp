// gchost --profile: the trace in the Chrome trace-event format and the printed summary name
// the script callback that made a frame miss its budget.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/script_app.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace gctest {
namespace {

using nlohmann::json;

const json* FindEvent(const json& events, const std::string& name, int frame) {
  for (const json& e : events)
    if (e.value("name", "") == name && e["args"].value("frame", -1) == frame) return &e;
  return nullptr;
}

// Frames on the virtual clock, so that the frame numbers and the seconds are fixed; the
// costs are real time.
TEST(Profile, TheSlowCallbackIsNamedAsTheCostOfTheFrameOverBudget) {
  TempDir app, data, out;
  MakeScriptOnlyApp(app);
  ProcessResult r =
      RunProcess({GchostPath(), "--app", app.path(), "--data", data.path(), "--frame-ms", "100",
                  "--frames", "100", "--script", SourceDir() + "/tests/e2e/scripts/slow_frame.py",
                  "--profile", out.File("trace.json")});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  // The summary: the callback heads the costliest subscribers, and frame 10 is over budget
  // because of it.
  size_t costliest = r.out.find("the costliest subscribers");
  ASSERT_NE(costliest, std::string::npos) << r.out;
  size_t first = r.out.find('\n', costliest) + 1;
  EXPECT_EQ(r.out.substr(first, r.out.find('\n', first) - first).find("  slow_frame.on_frame "), 0u)
      << r.out;
  EXPECT_NE(r.out.find("longest"), std::string::npos) << r.out;
  size_t over = r.out.find("frames over the 25 ms budget:");
  ASSERT_NE(over, std::string::npos) << r.out;
  size_t frame10 = r.out.find("  frame 10: ", over);
  ASSERT_NE(frame10, std::string::npos) << r.out;
  std::string line = r.out.substr(frame10, r.out.find('\n', frame10) - frame10);
  EXPECT_NE(line.find("most in slow_frame.on_frame"), std::string::npos) << line;

  json trace = json::parse(out.Read("trace.json"));
  const json& events = trace.at("traceEvents");
  const json* frame = FindEvent(events, "frame 10", 10);
  const json* slow = FindEvent(events, "slow_frame.on_frame", 10);
  ASSERT_TRUE(frame && slow) << trace.dump(1).substr(0, 4000);
  EXPECT_EQ((*frame)["ph"], "X");
  EXPECT_TRUE((*frame)["args"]["over_budget"].get<bool>());
  EXPECT_GE((*slow)["dur"].get<double>(), 30000.0);
  EXPECT_EQ((*slow)["cat"], "per-frame");
  // The callback's span lies inside its frame's.
  double start = (*frame)["ts"], end = start + (*frame)["dur"].get<double>();
  EXPECT_GE((*slow)["ts"].get<double>(), start);
  EXPECT_LE((*slow)["ts"].get<double>() + (*slow)["dur"].get<double>(), end);
  // Every frame shows the network step; the per-second callback runs once, when the clock's
  // second turns in the two seconds the 20 frames take.
  const json* net = FindEvent(events, "GCNet.Update", 15);
  ASSERT_TRUE(net);
  EXPECT_EQ((*net)["cat"], "step");
  std::vector<json> seconds;
  for (const json& e : events)
    if (e.value("name", "") == "slow_frame.each_second") seconds.push_back(e);
  ASSERT_EQ(seconds.size(), 1u);
  EXPECT_EQ(seconds[0]["cat"], "per-second");
}

// A profile whose folder is missing is refused before the run, like any bad argument.
TEST(Profile, AProfileInAMissingFolderIsABadArgument) {
  TempDir app, data;
  MakeScriptOnlyApp(app);
  ProcessResult r = RunProcess({GchostPath(), "--app", app.path(), "--data", data.path(),
                                "--frames", "1", "--profile", data.File("no/such/trace.json")});
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_NE(r.out.find("the folder of the profile"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace gctest
