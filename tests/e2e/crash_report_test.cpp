// The native test crash of a script really ends gchost; the crash handler leaves a report
// with the signal, a stack naming the crashing function and the last log lines, and the
// next start logs it once and uploads it to the configured folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/net/server_process.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

using gctest::RunProcess;
using gctest::TempDir;

// The runs of one test share the data folder, which is how a report left by one process reaches
// the next. Each test gets fresh folders of its own.
class CrashReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(app.File("resources"));
    std::filesystem::copy_file(gctest::BinaryDir() + "/sample_app/resources/py4a.bytes",
                               app.File("resources/py4a.bytes"));
    // The log line is written just before the crash, so finding it in the report shows that the
    // latest log lines are kept even when the process dies at once.
    scripts.Write("crash.py", R"(
import Engine, Host
Host.GCIO.Instance.WriteLine('the last words before the crash')
bugly = Engine.GameObject('bugly').AddComponent('BuglyTestCrash')
bugly.bugly_test_crash_impl.TestNativeCrash()
)");
    scripts.Write("idle.py", "import Engine\nEngine.Quit(0)\n");
    // Ends once the upload of the start-up is over (its log line is written).
    scripts.Write("wait_upload.py", R"(
import Engine, Host
LOG = ")" + data.File("gc_output.txt") + R"("
def tick():
    if 'Http Upload' in open(LOG, encoding='utf-8', errors='replace').read():
        Engine.Quit(0)
Host.GCTime.Instance.UpdateCallback += tick
)");
  }
  // By default 30 frames of 16 ms, about half a second of game time, which is enough for a start
  // and a crash. Scripts that wait for something pass a larger limit.
  gctest::ProcessResult Run(const std::string& script, const std::string& frames = "30") {
    return RunProcess({gctest::GchostPath(), "--app", app.path(), "--data", data.path(), "--frames",
                       frames, "--frame-ms", "16", "--script", scripts.File(script)});
  }
  TempDir app, data, scripts;
};

TEST_F(CrashReportTest, NativeCrashLeavesAReportThatTheNextStartFindsOnce) {
  // Without this entry the script's crash call would have no native crash configured behind it.
  app.Write("activity.json", R"({"methods": {"buglyTestNativeCrash": {"native_crash": true}}})");
  auto crashed = Run("crash.py");
  EXPECT_NE(crashed.exit_code, 0) << crashed.out;
  ASSERT_TRUE(data.Exists("crash_report.txt")) << crashed.out;
  const std::string report = data.Read("crash_report.txt");
  // rfind with position 0 can match only at the start, so the signal must be the report's first
  // line.
  EXPECT_EQ(report.rfind("signal 11 (SEGV)\n", 0), 0u) << report;
  EXPECT_NE(report.find("CrashNatively"), std::string::npos) << report;
  EXPECT_NE(report.find("the last words before the crash"), std::string::npos) << report;

  auto next = Run("idle.py");
  ASSERT_EQ(next.exit_code, 0) << next.out;
  std::string log = data.Read("gc_output.txt");
  EXPECT_NE(log.find("crash report of the last run"), std::string::npos) << log;
  // The report is searched for the bare function name only, while the log must hold the full
  // readable name with its namespace and class.
  EXPECT_NE(log.find("engine::CrashReporter::CrashNatively()"), std::string::npos) << log;
  // The start that logs the report also removes it, so the third run has nothing left to log.
  EXPECT_FALSE(data.Exists("crash_report.txt"));

  auto third = Run("idle.py");
  ASSERT_EQ(third.exit_code, 0) << third.out;
  // The log keeps the earlier runs' lines: the report still appears once only.
  const std::string all = data.Read("gc_output.txt");
  // Searching again from first + 1 skips the copy already found, so a hit would be a second one.
  const size_t first = all.find("crash report of the last run");
  EXPECT_EQ(all.find("crash report of the last run", first + 1), std::string::npos) << all;
}

TEST_F(CrashReportTest, TheNextStartUploadsTheReportWhenAnUploadFolderIsSet) {
  TempDir uploads;
  // One folder is both served and written to, so an upload to /crash/ appears below as the folder
  // "crash" in it.
  gctest::ServerProcess server("http_server.py",
                               {"--root", uploads.path(), "--upload", uploads.path()});
  ASSERT_GT(server.port(), 0);
  app.Write("activity.json", R"({"methods": {"buglyTestNativeCrash": {"native_crash": true}},
      "crash_upload_folder": "http://)" +
                                 server.host_port() + R"(/crash/"})");
  auto crashed = Run("crash.py");
  ASSERT_TRUE(data.Exists("crash_report.txt")) << crashed.out;
  // The upload outlives the default 30 frames, so the limit is very high and the script itself
  // quits once the log mentions the upload. Success or failure is told apart only by the check of
  // the log below.
  auto next = Run("wait_upload.py", "100000");
  ASSERT_EQ(next.exit_code, 0) << next.out;
  EXPECT_NE(data.Read("gc_output.txt").find("Http Upload Success"), std::string::npos);
  std::vector<std::filesystem::path> sent;
  for (const auto& e : std::filesystem::directory_iterator(uploads.File("crash")))
    sent.push_back(e.path());
  // Asserted, not just expected, because sent[0] is read next. The file name is checked by its
  // start only, as the rest of it is left open.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].filename().string().rfind("crash_report_", 0), 0u);
  EXPECT_NE(uploads.Read("crash/" + sent[0].filename().string()).find("CrashNatively"),
            std::string::npos);
}

}  // namespace
