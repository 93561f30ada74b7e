// A GM command from the developer's log tool, end to end: gchost connects to the tool on
// 127.0.0.1, greets it, runs each command line in the script function
// Client.GCGM.gm_command_call_by_c and sends what the function logs back over the link.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "tests/e2e/script_app.h"
#include "tests/support/log_tool.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace gctest {
namespace {

using Clock = std::chrono::steady_clock;

// The game id is a fixed fact of the developer rules (11), so the tool's port is too.
constexpr int kIOToolPort = 11 * 1000 + 1;

std::string FramesText(const std::vector<std::string>& frames) {
  std::string s;
  for (const auto& f : frames) s += "[" + f + "]";
  return s;
}

TEST(GmCommand, ACommandFromTheLogToolRunsInTheScriptAndItsLogComesBack) {
  LogTool tool;
  if (!tool.Listen(kIOToolPort)) {
    if (errno == EADDRINUSE)
      GTEST_SKIP() << "the IO tool port " << kIOToolPort << " on 127.0.0.1 is taken";
    FAIL() << "cannot listen on " << kIOToolPort << ": " << std::strerror(errno);
  }

  TempDir app, data, scripts;
  MakeScriptOnlyApp(app);
  data.Write("pycode/Client/__init__.py", "");
  data.Write("pycode/Client/GCGM.py",
             "import Engine\n"
             "import Host\n"
             "\n"
             "def gm_command_call_by_c(text):\n"
             "    Host.GCIO.Instance.WriteLine('gm ran: ' + text)\n"
             "    if text == 'quit':\n"
             "        Engine.Quit(0)\n");
  scripts.Write("connect.py",
                "import Engine\n"
                "import Host\n"
                "if Host.GCHiddenRule.Instance.GetIOToolPort() != " +
                    std::to_string(kIOToolPort) +
                    ":\n"
                    "    print('gm test: the IO tool port moved')\n"
                    "    Engine.Quit(3)\n"
                    "Host.GCUpdate.Instance.SetMachineName('gm-e2e')\n"
                    "Host.GCIO.Instance.SetHost('127.0.0.1')\n");
  // Real time, so that the link's one-second retry is a second; the frame cap is a backstop.
  auto run = std::async(std::launch::async, [&] {
    return RunProcess({GchostPath(), "--app", app.path(), "--data", data.path(), "--frames", "3600",
                       "--script", scripts.File("connect.py")},
                      90);
  });
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  bool accepted = tool.Accept(deadline);
  bool greeted = false, ran = false;
  if (accepted) {
    greeted = tool.WaitFor([](const std::string& f) { return f == "gm-e2e"; }, deadline);
    tool.SendCommand("add_gold 100");
    tool.SendCommand("\xe4\xb8\xad\xe6\x96\x87 x");  // UTF-8 text passes unchanged
    ran = tool.WaitFor(
        [](const std::string& f) { return f == "gm ran: \xe4\xb8\xad\xe6\x96\x87 x\n"; }, deadline);
    tool.SendCommand("quit");
  }
  ProcessResult r = run.get();
  ASSERT_TRUE(accepted) << "gchost never connected to the log tool:\n" << r.out;
  EXPECT_TRUE(greeted) << FramesText(tool.Frames());
  ASSERT_TRUE(ran) << FramesText(tool.Frames()) << "\n" << r.out;
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The commands ran in the order sent, each once, and the log file has them too.
  std::string log = data.Read("gc_output.txt");
  size_t first = log.find("gm ran: add_gold 100\n");
  size_t second = log.find("gm ran: \xe4\xb8\xad\xe6\x96\x87 x\n");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_LT(first, second) << log;
  EXPECT_EQ(log.find("gm ran: add_gold 100\n", first + 1), std::string::npos) << log;
  EXPECT_NE(log.find("gm ran: quit\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace gctest
