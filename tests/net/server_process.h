// A test server from tools/ run as a child process on 127.0.0.1 with a free port: started
// by the test, controlled over its standard input and output, stopped when dropped.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace gctest {

class ServerProcess {
 public:
  // Runs /usr/bin/python3 tools/<script> --port 0 <args>; waits for "listening <port>".
  ServerProcess(const std::string& script, const std::vector<std::string>& args = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  std::string host_port() const { return "127.0.0.1:" + std::to_string(port_); }
  // One line to the server's standard input, and the next line of its output (without the
  // newline; empty after a time-out of timeout_ms).
  void Send(const std::string& line);
  std::string ReadLine(int timeout_ms = 5000);
  // Send, then the reply line.
  std::string Ask(const std::string& line) {
    Send(line);
    return ReadLine();
  }

 private:
  pid_t pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int port_ = 0;
  std::string pending_;
};

}  // namespace gctest
