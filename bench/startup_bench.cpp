// Start-up time of gchost on the sample package: a first run (empty data and internal
// folders, so the interpreter library is installed) and a warm run on the same folders,
// each one frame on the virtual clock; wall time from spawn to exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_report.h"

// posix_spawn takes the environment explicitly; passing this one lets gchost inherit the
// benchmark's.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Each instance has its own temporary directory, so the two benchmarks never see each other's
// files.
struct Folders {
  fs::path root;
  Folders() {
    // mkdtemp overwrites the X's in place, so the template must be a writable string.
    std::string tmpl = (fs::temp_directory_path() / "gchost-bench-XXXXXX").string();
    root = mkdtemp(tmpl.data());
  }
  ~Folders() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Empties the data and internal folders, as before a first run.
  void Clear() {
    for (const char* d : {"data", "internal"}) {
      fs::remove_all(root / d);
      fs::create_directories(root / d);
    }
  }
};

// Runs gchost to its end and returns true only for a normal exit with status 0; a failed spawn or
// death by a signal gives false.
bool RunGchost(const Folders& f) {
  std::vector<std::string> args = {GCHOST_BIN,
                                   "--app",
                                   GCHOST_SAMPLE_APP,
                                   "--data",
                                   (f.root / "data").string(),
                                   "--internal",
                                   (f.root / "internal").string(),
                                   "--frames",
                                   "1",
                                   "--frame-ms",
                                   "16"};
  // These pointers refer into args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child's output is discarded so that it cannot mix with the table rows on standard output.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  int status = 0;
  // Blocking here makes the caller's wall time cover the child's whole life, and reaps it.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_GchostFirstRun(benchmark::State& state) {
  Folders f;
  for (auto _ : state) {
    // Emptying the folders is kept out of the measured time, yet happens before every run, so each
    // one is a first run.
    state.PauseTiming();
    f.Clear();
    state.ResumeTiming();
    if (!RunGchost(f)) state.SkipWithError("gchost failed");
  }
}
// The fixed iteration count and the real-time setting become part of the case's reported name,
// which the rows in main spell out.
BENCHMARK(BM_GchostFirstRun)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_GchostWarmRun(benchmark::State& state) {
  Folders f;
  f.Clear();
  // This untimed run fills the folders, so the loop sees only warm ones.
  if (!RunGchost(f)) state.SkipWithError("gchost failed");
  for (auto _ : state)
    if (!RunGchost(f)) state.SkipWithError("gchost failed");
}
BENCHMARK(BM_GchostWarmRun)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // A row finds its samples by name; if the suffix stops matching the registration above, it
  // prints "not measured".
  gcbench::RunAndPrintRatios(argc, argv,
                             {{"gchost start-up on the sample package, first run",
                               "BM_GchostFirstRun/iterations:5/real_time", nullptr, nullptr,
                               gcbench::kNoGoal, nullptr, "ms", 1e3},
                              {"gchost start-up on the sample package, warm run",
                               "BM_GchostWarmRun/iterations:5/real_time", nullptr, nullptr,
                               gcbench::kNoGoal, nullptr, "ms", 1e3}});
  return 0;
}
