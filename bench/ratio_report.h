// Runs a benchmark program's cases and prints each host case against its baseline as a
// ratio of time per item, so every comparison comes out of one run on one machine.
#pragma once

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace gcbench {

struct Ratio {
  const char* host;
  const char* base;
  const char* what;  // e.g. "time per message"
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      Entry e{run.GetAdjustedRealTime(), 0};
      if (auto it = run.counters.find("items_per_second"); it != run.counters.end())
        e.items_per_second = it->second;
      std::string name = run.benchmark_name();
      entries_[name] = e;
      entries_.emplace(name.substr(0, name.find('/')), e);  // the name without its arguments
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Both cases count items: compare per item; otherwise compare the time of one iteration.
  void Print(const Ratio& r) const {
    auto h = entries_.find(r.host), b = entries_.find(r.base);
    if (h == entries_.end() || b == entries_.end()) return;
    double hv = h->second.time, bv = b->second.time;
    if (h->second.items_per_second > 0 && b->second.items_per_second > 0) {
      hv = 1 / h->second.items_per_second;
      bv = 1 / b->second.items_per_second;
    }
    if (bv > 0) std::cout << r.host << " / " << r.base << " " << r.what << ": " << hv / bv << "\n";
  }

 private:
  struct Entry {
    double time;
    double items_per_second;
  };
  std::map<std::string, Entry> entries_;
};

inline void RunAndPrintRatios(int argc, char** argv, std::initializer_list<Ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const Ratio& r : ratios) reporter.Print(r);
}

}  // namespace gcbench
