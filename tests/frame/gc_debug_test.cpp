/*
 * Checks the counter of script-to-host calls by reading the lines it writes to the log. Switching
 * it on while it is already on prints the totals and keeps them, whereas switching it off discards
 * them. The expected line counts are cumulative, since the log is never cleared between steps.
 */
#include "host/frame/gc_debug.h"

#include "tests/frame/gc_io_fixture.h"

namespace gctest {
namespace {

using GCDebugTest = LogFixture;

TEST_F(GCDebugTest, CountsOnlyWhileOnAndWritesEntriesInFirstSeenOrder) {
  host::GCDebug& debug = host::GCDebug::Instance();
  debug.StasticsPythonCallHostMethod("GCNet", "SendByteArray");  // off: not counted
  debug.StasticsPythonCallHost(true);
  EXPECT_EQ(LogLines().size(), 1u) << "an empty map writes nothing";
  debug.StasticsPythonCallHostMethod("GCNet", "SendByteArray");
  debug.StasticsPythonCallHostMethod("GCTime", "ServerUnixTime");
  debug.StasticsPythonCallHostMethod("GCNet", "SendByteArray");
  debug.StasticsPythonCallHost(true);  // keeps counting, prints
  std::vector<std::string> lines = LogLines();
  // One line was there before, and the two distinct methods add one each; the repeated call raises
  // a count to 2 instead of adding a line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "GCNet:SendByteArray ==> 2");
  EXPECT_EQ(lines[2], "GCTime:ServerUnixTime ==> 1");

  debug.StasticsPythonCallHost(false);
  EXPECT_FALSE(debug.IsCounting());
  debug.StasticsPythonCallHostMethod("GCNet", "SendByteArray");
  debug.StasticsPythonCallHost(true);
  EXPECT_EQ(LogLines().size(), 3u) << "counts were dropped";
}

}  // namespace
}  // namespace gctest
