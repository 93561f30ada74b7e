// Runs a benchmark program's cases, each repeated (5 times unless told otherwise), and prints
// one table row per comparison: the median of the per-repetition ratios host / baseline and
// their spread, against the row's goal. scripts/bench gathers the rows of every program.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace gcbench {

constexpr int kRepetitions = 5;
constexpr double kNoGoal = -1;

// One comparison. With a baseline, the row is the ratio of the host's measure to the
// baseline's, repetition by repetition; without one, it is the host's measure itself, in
// the unit given (scaled by scale: 1e9 turns seconds into ns).
struct Ratio {
  const char* path;               // what the host does, as the table names it
  const char* host;               // the host case's benchmark name
  const char* base;               // the baseline's benchmark name, or null for a value row
  const char* baseline;           // the baseline as the table names it
  double goal;                    // met when the median is at most this (kNoGoal: none)
  const char* counter = nullptr;  // the measure: a counter, or null for time per item
  const char* unit = "";          // value rows: the unit of the printed value
  double scale = 1;               // value rows: factor from the measure to the unit
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      Sample s{run.GetAdjustedRealTime() * Seconds(run.time_unit), 0, run.counters};
      if (auto it = run.counters.find("items_per_second"); it != run.counters.end())
        s.items_per_second = it->second;
      std::string name = run.benchmark_name();
      samples_[name].push_back(s);
      std::string plain = name.substr(0, name.find('/'));  // the name without its arguments
      if (plain != name) samples_[plain].push_back(s);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // "@row | path | baseline | median (min–max) | goal | met |", for scripts/bench.
  void PrintRow(const Ratio& r) const {
    std::vector<double> h = Measures(r.host, r.counter), b;
    if (r.base) b = Measures(r.base, r.counter);
    std::vector<double> values;
    for (size_t i = 0; i < h.size(); ++i) {
      if (!r.base) {
        values.push_back(h[i] * r.scale);
      } else if (i < b.size() && b[i] > 0) {
        values.push_back(h[i] / b[i]);
      }
    }
    char cell[128] = "not measured";
    char goal[64] = "—";
    const char* met = "—";
    if (!values.empty()) {
      std::sort(values.begin(), values.end());
      size_t m = values.size() / 2;
      double median = values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
      const char* unit = r.base ? "×" : r.unit;
      std::snprintf(cell, sizeof cell, "%.3g%s%s (%.3g–%.3g, n=%zu)", median, r.base ? "" : " ",
                    unit, values.front(), values.back(), values.size());
      if (r.goal >= 0) {
        std::snprintf(goal, sizeof goal, "≤ %g%s%s", r.goal, r.base ? "" : " ", unit);
        met = median <= r.goal ? "yes" : "no";
      }
    }
    std::cout << "@row | " << r.path << " | " << (r.baseline ? r.baseline : "—") << " | " << cell
              << " | " << goal << " | " << met << " |\n";
  }

 private:
  struct Sample {
    double seconds;  // time of one iteration
    double items_per_second;
    benchmark::UserCounters counters;
  };
  static double Seconds(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kNanosecond:
        return 1e-9;
      case benchmark::kMicrosecond:
        return 1e-6;
      case benchmark::kMillisecond:
        return 1e-3;
      default:
        return 1;
    }
  }
  // Per repetition: the counter, else the time per item when the case counts items, else
  // the time of one iteration.
  std::vector<double> Measures(const char* name, const char* counter) const {
    std::vector<double> out;
    auto it = samples_.find(name);
    if (it == samples_.end()) return out;
    for (const Sample& s : it->second) {
      if (counter) {
        auto c = s.counters.find(counter);
        if (c != s.counters.end()) out.push_back(c->second);
      } else if (s.items_per_second > 0) {
        out.push_back(1 / s.items_per_second);
      } else {
        out.push_back(s.seconds);
      }
    }
    return out;
  }
  std::map<std::string, std::vector<Sample>> samples_;
};

// Runs the cases (kRepetitions times each unless the command line says otherwise) and
// prints the rows.
inline void RunAndPrintRatios(int argc, char** argv, std::initializer_list<Ratio> ratios) {
  std::vector<char*> args(argv, argv + argc);
  static std::string repetitions = "--benchmark_repetitions=" + std::to_string(kRepetitions);
  bool told = false;
  for (int i = 1; i < argc; ++i)
    told = told || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  if (!told) args.push_back(repetitions.data());
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const Ratio& r : ratios) reporter.PrintRow(r);
}

}  // namespace gcbench
