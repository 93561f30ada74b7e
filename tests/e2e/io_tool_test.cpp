// The developer's log tool (tools/io_tool.py) against a running gchost: it names the client
// by its greeting, shows and files its log with warning lines highlighted, and delivers a GM
// command that the client's script answers in the log.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "tests/e2e/script_app.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace gctest {
namespace {

// A game id whose tool port (id * 1000 + 1) is free now, so that the test keeps off the port
// of the default game id that other tests and developers use; 0 when none is.
int FreeGameId() {
  for (int id = 23; id <= 64; ++id) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(id * 1000 + 1));
    bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (free) return id;
  }
  return 0;
}

std::string Tool() {
  return SourceDir() + "/tools/io_tool.py";
}

TEST(IoTool, ShowsAClientsLogAndDeliversAGmCommand) {
  const int game_id = FreeGameId();
  if (game_id == 0) GTEST_SKIP() << "no free log-tool port";
  const std::string port = std::to_string(game_id * 1000 + 1);

  TempDir app, data, scripts, logs;
  MakeScriptOnlyApp(app);
  data.Write("pycode/Client/__init__.py", "");
  // The answer comes after a warning line, and the client quits a second later, once its
  // log has left.
  data.Write("pycode/Client/GCGM.py",
             "import Engine\n"
             "import Host\n"
             "left = [60]\n"
             "def count_down():\n"
             "    left[0] -= 1\n"
             "    if left[0] == 0:\n"
             "        Engine.Quit(0)\n"
             "def gm_command_call_by_c(text):\n"
             "    Host.GCLog.Instance.LogError('gm warns')\n"
             "    Host.GCIO.Instance.WriteLine('gm ran: ' + text)\n"
             "    Host.GCTime.Instance.UpdateCallback += count_down\n");
  scripts.Write("connect.py",
                "import Host\n"
                "Host.GCHiddenRule.Instance.game_id = " +
                    std::to_string(game_id) +
                    "\n"
                    "Host.GCUpdate.Instance.SetMachineName('io-e2e')\n"
                    "Host.GCIO.Instance.SetHost('127.0.0.1')\n");

  auto tool = std::async(std::launch::async, [&] {
    return RunProcess({"/usr/bin/python3", Tool(), "--port", port, "--log", logs.File("tool.log"),
                       "--color", "always", "--no-input", "--send", "add_gold 100", "--until",
                       "^gm ran: add_gold 100$", "--timeout", "60"},
                      90);
  });
  // Real time, so that the link's one-second retry is a second; the frame cap is a backstop.
  ProcessResult host = RunProcess({GchostPath(), "--app", app.path(), "--data", data.path(),
                                   "--frames", "3600", "--script", scripts.File("connect.py")},
                                  90);
  ProcessResult shown = tool.get();

  EXPECT_EQ(shown.exit_code, 0) << shown.out << "\n--- gchost:\n" << host.out;
  EXPECT_EQ(host.exit_code, 0) << host.out;
  EXPECT_NE(shown.out.find("is io-e2e"), std::string::npos) << shown.out;
  // The warning line in red, the answer plain, both under the client's name.
  EXPECT_NE(shown.out.find("\033[31;1m[io-e2e] GE_EXC gm warns\033[0m\n"), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("\n[io-e2e] gm ran: add_gold 100\n"), std::string::npos) << shown.out;
  std::string log = logs.Read("tool.log");
  size_t sent = log.find("[io-e2e] > add_gold 100\n");
  size_t answer = log.find("[io-e2e] gm ran: add_gold 100\n");
  ASSERT_NE(sent, std::string::npos) << log;
  EXPECT_LT(sent, answer) << log;
  EXPECT_EQ(log.find("\033"), std::string::npos) << "the file holds plain text:\n" << log;
}

// The command line: help, and the ways the tool cannot start.
TEST(IoTool, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "GM command"},
      {{"--port", "70000"}, 2, "out of range"},
      {{"--game-id", "x"}, 2, "invalid int value"},
      {{"--listen", "203.0.113.7", "--port", "40001"}, 2, "cannot listen on 203.0.113.7:40001"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"/usr/bin/python3", Tool(), "--no-input", "--log", ""};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(argv, 30);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << ":\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args[0] << ":\n" << r.out;
  }
}

}  // namespace
}  // namespace gctest
