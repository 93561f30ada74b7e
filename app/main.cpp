// gchost: runs the client host headless in the engine stand-in, on real time at the target
// frame rate or on a virtual clock, for a number of frames or until a script quits.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/options.h"
#include "app/run.h"

int main(int argc, char** argv) {
  gchost::Options opt;
  std::string error;
  if (!gchost::ParseOptions(argc, argv, opt, error)) {
    std::fprintf(stderr, "gchost: %s (try --help)\n", error.c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(gchost::kUsage, stdout);
    return 0;
  }
  if (opt.version) {
    std::printf("%s\n", gchost::VersionText().c_str());
    return 0;
  }
  return gchost::Run(opt);
}
