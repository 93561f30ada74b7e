/*
 * Starts a Python script as a child process and talks to it in lines over two pipes, one to its
 * standard input and one from its standard output. The constructor returns once the child has
 * printed its port, so a constructed object has a server that is already listening. Send writes a
 * line, ReadLine takes the next one from pending_, which keeps bytes that arrived past a newline
 * for later calls. The destructor ends the child and reaps it before it closes the pipes.
 */
#include "tests/net/server_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string_view>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace gctest {

ServerProcess::ServerProcess(const std::string& script, const std::vector<std::string>& args) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv_s = {"/usr/bin/python3", SourceDir() + "/tools/" + script, "--port",
                                     "0"};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  // These pointers lead into the strings of argv_s, so argv_s must not change from here until
  // execve. Both lists are built before the fork, which leaves the child nothing to allocate.
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The system interpreter, not the embedded one's library the test process may point to.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.rfind("PYTHONHOME=", 0) == 0 || v.rfind("PYTHONPATH=", 0) == 0) continue;
    env.push_back(*e);
  }
  env.push_back(nullptr);
  pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // A test that dies (a sanitizer halting it, a crash) must not leave the server holding
    // the test runner's output open until its time-out.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after prctl. If it died between fork and
    // prctl, the child has a new parent by now and leaves here.
    if (getppid() != parent) _exit(127);
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execve(argv[0], argv.data(), env.data());
    _exit(127);
  }
  int rc = pid_ < 0 ? errno : 0;
  // The parent drops the child's pipe ends. If it kept out[1] open, read would never report end of
  // file after the child exits.
  close(in[0]);
  close(out[1]);
  in_fd_ = in[1];
  out_fd_ = out[0];
  if (rc != 0) throw std::runtime_error("cannot start " + script);
  std::string line = ReadLine(15000);
  if (line.rfind("listening ", 0) != 0)
    throw std::runtime_error(script + " did not start: " + line);
  // "listening " has 10 characters, so "listening 40123" gives port 40123.
  port_ = std::stoi(line.substr(10));
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (in_fd_ >= 0) close(in_fd_);
  if (out_fd_ >= 0) close(out_fd_);
}

void ServerProcess::Send(const std::string& line) {
  std::string l = line + "\n";
  size_t at = 0;
  while (at < l.size()) {
    // A pipe may take fewer bytes than asked, so the loop goes on from the first unwritten byte.
    ssize_t n = write(in_fd_, l.data() + at, l.size() - at);
    if (n <= 0) throw std::runtime_error("server input closed");
    at += static_cast<size_t>(n);
  }
}

std::string ServerProcess::ReadLine(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The buffer is searched before the clock is checked, so a line that is already here is
    // returned even with a time-out of 0.
    size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) return {};
    pollfd p{out_fd_, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) return {};
    char buf[4096];
    ssize_t n = read(out_fd_, buf, sizeof buf);
    // End of file and read errors give an empty string, just like a time-out or an empty line. An
    // unfinished line stays in pending_ for the next call.
    if (n <= 0) return {};
    pending_.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace gctest
