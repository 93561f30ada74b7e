// The developer's log tool (tools/io_tool.py) against a running gchost: it names the client
// by its greeting, shows and files its log with warning lines highlighted, and delivers a GM
// command that the client's script answers in the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include <future>
#include <string>
#include <vector>

#include "tests/e2e/script_app.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace gctest {
namespace {

// A game id from first to last whose tool port (id * 1000 + 1) is free now, so that the test
// keeps off the port of the default game id that other tests and developers use; 0 when none
// is. Tests that run at the same time search ranges of their own: two searches from the same
// start would both find the same port free.
int FreeGameId(int first, int last) {
  for (int id = first; id <= last; ++id) {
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
  const int game_id = FreeGameId(23, 43);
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

using Clock = std::chrono::steady_clock;

// A client of the tool as the host would be: greets with its device name, writes log frames
// (32-bit length including the head, then the text) and reads command frames (16-bit length,
// 16-bit type, text).
class FakeClient {
 public:
  FakeClient(int port, const std::string& name) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (connected_) Send(name);
  }
  ~FakeClient() { close(fd_); }
  bool connected() const { return connected_; }
  void Send(const std::string& text) {
    std::string f(4, '\0');
    uint32_t len = static_cast<uint32_t>(text.size() + 4);
    std::memcpy(f.data(), &len, 4);
    f += text;
    ASSERT_EQ(write(fd_, f.data(), f.size()), static_cast<ssize_t>(f.size()));
  }
  // Every command frame received, read until one equals want (or the deadline); "" stands
  // for a frame without text.
  std::vector<std::string> ReadUntil(const std::string& want, Clock::time_point deadline) {
    while (std::find(got_.begin(), got_.end(), want) == got_.end() && Clock::now() < deadline) {
      for (;;) {
        if (in_.size() < 4) break;
        uint16_t len = 0;
        std::memcpy(&len, in_.data(), 2);
        if (len < 4 || in_.size() < len) break;
        got_.push_back(in_.substr(4, len - 4u));
        in_.erase(0, len);
      }
      if (std::find(got_.begin(), got_.end(), want) != got_.end()) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      in_.append(buf, static_cast<size_t>(n));
    }
    return got_;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string in_;
  std::vector<std::string> got_;
};

// The tool as a child process with a pipe for what the developer types.
class ToolProcess {
 public:
  ToolProcess(const std::vector<std::string>& args, const std::string& out_file) {
    int in[2];
    EXPECT_EQ(pipe(in), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Ctrl-C must reach the tool even when this test runs where SIGINT is ignored.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t dflt;
    sigemptyset(&dflt);
    sigaddset(&dflt, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &dflt);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &fa, &attr, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    typed_ = in[1];
  }
  ~ToolProcess() {
    close(typed_);
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Type(const std::string& line) {
    ASSERT_EQ(write(typed_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // Ctrl-C, then the exit status; -1 when the tool has not ended by the deadline.
  int Interrupt(Clock::time_point deadline) {
    kill(pid_, SIGINT);
    for (int status = 0; Clock::now() < deadline;) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int typed_ = -1;
};

bool WaitForText(const TempDir& dir, const std::string& file, const std::string& text,
                 Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    if (dir.Exists(file) && dir.Read(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Two clients at once: each is named by its greeting, a typed line goes to both, "@NAME" to
// the one named so, a ping is answered, and Ctrl-C ends the tool cleanly.
TEST(IoTool, ServesSeveralClientsAndQuitsOnCtrlC) {
  const int game_id = FreeGameId(44, 64);
  if (game_id == 0) GTEST_SKIP() << "no free log-tool port";
  const int port = game_id * 1000 + 1;
  TempDir dir;
  ToolProcess tool({"/usr/bin/python3", Tool(), "--port", std::to_string(port), "--log",
                    dir.File("tool.log"), "--color", "never"},
                   dir.File("out.txt"));
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  ASSERT_TRUE(WaitForText(dir, "out.txt", "listening on", deadline));
  FakeClient alpha(port, "alpha"), beta(port, "beta");
  ASSERT_TRUE(alpha.connected() && beta.connected());
  ASSERT_TRUE(WaitForText(dir, "out.txt", "is beta", deadline));
  ASSERT_TRUE(WaitForText(dir, "out.txt", "is alpha", deadline));
  tool.Type("@al only alpha\n");
  tool.Type("to all\n");
  alpha.Send("ping\n");
  alpha.Send("GE_EXC a warn");
  alpha.Send("ing\nplain line\n");
  beta.Send("from beta\n");

  EXPECT_EQ(beta.ReadUntil("to all", deadline), (std::vector<std::string>{"to all"}));
  alpha.ReadUntil("", deadline);
  std::vector<std::string> to_alpha = alpha.ReadUntil("to all", deadline);
  EXPECT_EQ(to_alpha.front(), "only alpha");
  EXPECT_NE(std::find(to_alpha.begin(), to_alpha.end(), ""), to_alpha.end())
      << "the ping was not answered";
  ASSERT_TRUE(WaitForText(dir, "out.txt", "[beta] from beta\n", deadline)) << dir.Read("out.txt");
  ASSERT_TRUE(WaitForText(dir, "out.txt", "[alpha] plain line\n", deadline));
  EXPECT_EQ(tool.Interrupt(deadline), 0) << dir.Read("out.txt");
  EXPECT_NE(dir.Read("out.txt").find("io tool: stopped"), std::string::npos);
  // The log file, per client, with the commands sent to each; the warning line whole.
  std::string log = dir.Read("tool.log");
  for (const char* line :
       {"[alpha] > only alpha\n", "[alpha] > to all\n", "[beta] > to all\n",
        "[alpha] GE_EXC a warning\n", "[alpha] plain line\n", "[beta] from beta\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << " missing in:\n" << log;
  EXPECT_EQ(log.find("[beta] > only alpha"), std::string::npos) << log;
  EXPECT_EQ(log.find("ping"), std::string::npos) << log;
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
