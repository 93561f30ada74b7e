// The command line of gchost: parsing and checking of its arguments and folders.
// A bad argument or a missing folder is reported as one line and exit status 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gchost {

struct Options {
  std::string app;
  std::string data;
  std::string internal;
  std::string script;
  std::string ca_file;
  std::string audio_out;
  bool has_seed = false;
  uint64_t seed = 0;
  std::string profile;
  struct Snapshot {
    int64_t frame = 0;  // written after this frame (1 the first)
    std::string path;
  };
  std::vector<Snapshot> snapshots;
  int snapshot_width = 0, snapshot_height = 0;  // 0: the device's screen
  int64_t frames = -1;
  int frame_ms = 0;
  bool log_stdout = false;
  bool help = false;
  bool version = false;
};

extern const char* const kUsage;
std::string VersionText();
// Fills opt; false with a one-line reason on a bad argument or folder. Creates the data
// and internal folders when their parent exists.
bool ParseOptions(int argc, char** argv, Options& opt, std::string& error);

}  // namespace gchost
