// Runs a program of the build (gchost, tools) as a child process and collects its exit
// status and output, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace gctest {

struct ProcessResult {
  int exit_code = -1;
  std::string out;  // standard output and standard error, interleaved
};

ProcessResult RunProcess(const std::vector<std::string>& argv, int timeout_seconds = 120);
std::string GchostPath();

}  // namespace gctest
