/*
 * Turns the argument vector into an Options value in two stages. The first reads the arguments one
 * by one and checks the form and range of numbers; the second checks the paths against the disk,
 * creates the data and internal folders when needed and makes most paths absolute. The first
 * failure ends the work with a reason in error, and opt may then be partly filled, so a caller
 * should use it only after true.
 */
#include "app/options.h"

#include <charconv>
#include <filesystem>

#include "host/frame/gc_auto.h"

namespace gchost {

namespace fs = std::filesystem;

// The text repeats rules that live in code: the --internal default in ParseOptions, the choice of
// seed and the exit statuses in Run. A change there needs a change here.
const char* const kUsage =
    "usage: gchost --app DIR --data DIR [--internal DIR] [--frames N] [--frame-ms MS]\n"
    "              [--script FILE] [--log-stdout] [--ca-file FILE] [--audio-out FILE]\n"
    "              [--seed N] [--profile FILE] [--snapshot FRAME:FILE.png]\n"
    "              [--snapshot-size WxH]\n"
    "  --app DIR       the application package (resources/, streaming/, device.json)\n"
    "  --data DIR      the persistent data folder (created when missing)\n"
    "  --internal DIR  the internal files folder (default: DIR/internal of --data)\n"
    "  --frames N      stop after N frames (exit status 0)\n"
    "  --frame-ms MS   virtual clock advancing MS per frame, no sleeping\n"
    "  --script FILE   run a Python file after the start hook; Engine.Quit(code) ends the run\n"
    "  --log-stdout    echo the host log to standard output\n"
    "  --ca-file FILE  verify HTTPS servers with this CA bundle (PEM) only; default: the\n"
    "                  package's built-in resource cacert.pem, else the system's store\n"
    "  --audio-out FILE  write what would be heard to FILE as 16-bit stereo 44100 Hz WAV\n"
    "  --seed N        seed of the shared random numbers (default: fixed under --frame-ms,\n"
    "                  from the clock otherwise)\n"
    "  --profile FILE  time every per-frame and per-second subscriber; write a trace in the\n"
    "                  Chrome trace-event format and print the costliest subscribers and\n"
    "                  the frames over the 25 ms budget\n"
    "  --snapshot FRAME:FILE.png  write a picture of the screen to FILE.png after frame\n"
    "                  FRAME (1 the first); may be repeated\n"
    "  --snapshot-size WxH  the screen's size in pixels, for pictures and cameras\n"
    "  --help, --version\n"
    "exit status: the code given to Engine.Quit, 0 after --frames, 1 when the script fails,\n"
    "  2 on a bad argument, 4 when the start-up stopped on an error (the reason is one line\n"
    "  on standard error)\n";

std::string VersionText() {
  return "gchost " + std::to_string(host::GCAuto::CodeReleaseNumber) + " (built " +
         std::to_string(host::GCAuto::CodeCompileTime) + ")";
}

namespace {
// The whole string must be the number. std::from_chars skips no spaces and takes no plus sign, and
// it reports empty or overflowing input through ec. A number below min is refused after out has
// been written, so out counts only when the result is true.
template <class T>
bool ParseNumber(const std::string& s, T& out, T min) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // For "10ms" the parse succeeds with 10 but p stops at the m, so the comparison with the end
  // refuses it.
  return ec == std::errc() && p == s.data() + s.size() && out >= min;
}

// Makes at most the last level of the path: with /a present but /a/b missing, /a/b/c is refused
// rather than built as a whole chain.
bool EnsureFolder(const std::string& what, const std::string& path, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return true;
  if (fs::exists(path, ec)) {
    error = what + " '" + path + "' is not a folder";
    return false;
  }
  // A bare name such as "data" has an empty parent path; made absolute first, its parent is the
  // working directory.
  fs::path parent = fs::absolute(path, ec).parent_path();
  if (!fs::is_directory(parent, ec)) {
    error = what + " '" + path + "' is missing and so is its parent folder";
    return false;
  }
  if (!fs::create_directory(path, ec)) {
    error = "failed to create " + what + " '" + path + "': " + ec.message();
    return false;
  }
  return true;
}
}  // namespace

bool ParseOptions(int argc, char** argv, Options& opt, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Holds i by reference, so taking a value also moves the loop past it. The value is taken as
    // it stands, which lets a path begin with a dash.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = "missing value after " + a;
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      opt.help = true;
    } else if (a == "--version") {
      opt.version = true;
    } else if (a == "--log-stdout") {
      opt.log_stdout = true;
    } else if (a == "--app") {
      if (!value(opt.app)) return false;
    } else if (a == "--data") {
      if (!value(opt.data)) return false;
    } else if (a == "--internal") {
      if (!value(opt.internal)) return false;
    } else if (a == "--script") {
      if (!value(opt.script)) return false;
    } else if (a == "--ca-file") {
      if (!value(opt.ca_file)) return false;
    } else if (a == "--audio-out") {
      if (!value(opt.audio_out)) return false;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      if (!ParseNumber<uint64_t>(v, opt.seed, 0)) {
        error = "--seed needs a whole number of at least 0, not '" + v + "'";
        return false;
      }
      // Zero is a valid seed, so a flag rather than the number tells Run that one was given.
      opt.has_seed = true;
    } else if (a == "--profile") {
      if (!value(opt.profile)) return false;
    } else if (a == "--snapshot") {
      if (!value(v)) return false;
      // The split is at the first colon, so the path may hold more of them: "3:a:b.png" gives
      // frame 3 and path "a:b.png".
      const size_t colon = v.find(':');
      Options::Snapshot shot;
      if (colon == std::string::npos || !ParseNumber<int64_t>(v.substr(0, colon), shot.frame, 1) ||
          colon + 1 == v.size()) {
        error = "--snapshot needs FRAME:FILE.png with FRAME at least 1, not '" + v + "'";
        return false;
      }
      shot.path = v.substr(colon + 1);
      opt.snapshots.push_back(shot);
    } else if (a == "--snapshot-size") {
      if (!value(v)) return false;
      const size_t x = v.find('x');
      // The test for a missing x comes first, as the substr calls need a real position.
      // "1920x1080" gives 1920 and 1080, while "1920x" leaves an empty height that ParseNumber
      // refuses.
      if (x == std::string::npos || !ParseNumber<int>(v.substr(0, x), opt.snapshot_width, 1) ||
          !ParseNumber<int>(v.substr(x + 1), opt.snapshot_height, 1) ||
          opt.snapshot_width > 65536 || opt.snapshot_height > 65536) {
        error = "--snapshot-size needs WxH, two whole numbers from 1 to 65536, not '" + v + "'";
        return false;
      }
    } else if (a == "--frames") {
      if (!value(v)) return false;
      // Zero is allowed and makes Run step no frame. The default of -1, no limit, cannot be typed
      // because of this minimum.
      if (!ParseNumber<int64_t>(v, opt.frames, 0)) {
        error = "--frames needs a whole number of at least 0, not '" + v + "'";
        return false;
      }
    } else if (a == "--frame-ms") {
      if (!value(v)) return false;
      // The minimum is 1 because 0 is the default that selects real time in Run.
      if (!ParseNumber<int>(v, opt.frame_ms, 1)) {
        error = "--frame-ms needs a whole number of at least 1, not '" + v + "'";
        return false;
      }
    } else {
      error = "unknown argument '" + a + "'";
      return false;
    }
  }
  // Leaves before the required folders are checked, so --help works alone. An unknown argument
  // anywhere on the line has already failed by now.
  if (opt.help || opt.version) return true;
  if (opt.app.empty()) {
    error = "--app DIR is required";
    return false;
  }
  if (opt.data.empty()) {
    error = "--data DIR is required";
    return false;
  }
  // With an error code the checks return false instead of throwing, so a path that cannot be
  // examined gets the same one-line reason as a missing one.
  std::error_code ec;
  if (!fs::is_directory(opt.app, ec)) {
    error = "application package '" + opt.app + "' is not a folder";
    return false;
  }
  if (!opt.script.empty() && !fs::is_regular_file(opt.script, ec)) {
    error = "script '" + opt.script + "' is not a file";
    return false;
  }
  if (!opt.ca_file.empty() && !fs::is_regular_file(opt.ca_file, ec)) {
    error = "CA file '" + opt.ca_file + "' is not a file";
    return false;
  }
  // The trace file need not exist yet, only its folder.
  if (!opt.profile.empty() && !fs::is_directory(fs::absolute(opt.profile, ec).parent_path(), ec)) {
    error = "the folder of the profile '" + opt.profile + "' is missing";
    return false;
  }
  // The data folder comes first: the default internal folder lies inside it and can be created
  // only once its parent exists.
  if (!EnsureFolder("data folder", opt.data, error)) return false;
  if (opt.internal.empty()) opt.internal = opt.data + "/internal";
  if (!EnsureFolder("internal folder", opt.internal, error)) return false;
  // From here these paths no longer depend on the working directory. Normalizing works on the text
  // alone, so "a/../b" becomes "b" without following links. The script and profile paths stay as
  // typed.
  opt.app = fs::absolute(opt.app).lexically_normal().string();
  opt.data = fs::absolute(opt.data).lexically_normal().string();
  opt.internal = fs::absolute(opt.internal).lexically_normal().string();
  if (!opt.audio_out.empty())
    opt.audio_out = fs::absolute(opt.audio_out).lexically_normal().string();
  if (!opt.ca_file.empty()) opt.ca_file = fs::absolute(opt.ca_file).lexically_normal().string();
  for (auto& shot : opt.snapshots) shot.path = fs::absolute(shot.path).lexically_normal().string();
  // Normalizing keeps a final slash, so "/x/app/" is cut to "/x/app". The size test leaves the
  // root "/" whole.
  for (std::string* p : {&opt.app, &opt.data, &opt.internal})
    if (p->size() > 1 && p->back() == '/') p->pop_back();
  return true;
}

}  // namespace gchost
