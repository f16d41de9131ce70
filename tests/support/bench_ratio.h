// What the side-by-side benchmarks share: the run set up with repetitions
// (5 unless the command line says) and random interleaving, so that ours and
// the peer are measured under the same load; and a reporter that keeps each
// benchmark's median time per iteration, for the ratio printed at the end.
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kvx::bench {

inline void InitializeSideBySide(int argc, char** argv) {
  static std::vector<char*> args;
  static std::string repetitions = "--benchmark_repetitions=5",
                     interleave = "--benchmark_enable_random_interleaving=true";
  args.assign(argv, argv + argc);
  bool hasRepetitions = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) hasRepetitions = true;
  if (!hasRepetitions) args.push_back(repetitions.data());
  args.push_back(interleave.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations <= 0) continue;
      const double perIteration = run.real_accumulated_time / static_cast<double>(run.iterations);
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") median_[name] = perIteration;
      } else if (!median_.count(name) || run.repetitions <= 1) {
        single_[name] = perIteration;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds per iteration: the median of the repetitions, else the one run.
  double seconds(const std::string& name) const {
    if (auto m = median_.find(name); m != median_.end()) return m->second;
    if (auto s = single_.find(name); s != single_.end()) return s->second;
    return 0;
  }

 private:
  std::map<std::string, double> median_, single_;
};

}  // namespace kvx::bench
