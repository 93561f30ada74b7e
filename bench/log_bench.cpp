// Log line throughput through GCIO.WriteLine (file flushed per line, warning watcher) against
// a plain fwrite + fflush loop on the same disk, with the ratio printed after the run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "bench/ratio_report.h"
#include "engine/core/application.h"
#include "host/frame/gc_io.h"

namespace {

const std::string kLine =
    "GCNet recv msg type 1203 size 480 at frame 123456, handled in 0 ms by the script";

std::string TempFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "gchost-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("Failed to create temporary folder.");
  return tmpl;
}

void BM_GCIOWriteLine(benchmark::State& state) {
  const std::string folder = TempFolder();
  engine::Application::Instance().Configure(folder, folder, folder);
  host::GCIO& io = host::GCIO::Instance();
  io.StartFileLog();
  for (auto _ : state) io.WriteLine(kLine);
  io.Stop();
  std::filesystem::remove_all(folder);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GCIOWriteLine);

// Baseline: the same line and newline, written and flushed by hand.
void BM_FwriteFflush(benchmark::State& state) {
  const std::string folder = TempFolder();
  std::FILE* f = std::fopen((folder + "/plain.txt").c_str(), "ab");
  for (auto _ : state) {
    std::string line = kLine;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), f);
    std::fflush(f);
  }
  std::fclose(f);
  std::filesystem::remove_all(folder);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FwriteFflush);

// Keeps each benchmark's time per line for the ratio.
}  // namespace

int main(int argc, char** argv) {
  gcbench::RunAndPrintRatios(
      argc, argv,
      {{"GCIO.WriteLine to the log file (per line)", "BM_GCIOWriteLine", "BM_FwriteFflush",
        "fwrite + fflush of the same line", gcbench::kNoGoal}});
  return 0;
}
