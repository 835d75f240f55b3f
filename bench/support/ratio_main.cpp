// The main of every benchmark binary: Google Benchmark's console output, then the declared
// ratios as a table. The times are CPU time per iteration, so a busy machine that preempts
// the process does not count against the code measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/ratio.h"

namespace koravi::bench {
namespace {

struct RatioSpec {
  std::string label, numerator, denominator;  // denominator empty: a fixed budget
  double budgetSeconds = 0, atMost = 0;
};

std::vector<RatioSpec>& Specs() {
  static std::vector<RatioSpec> specs;
  return specs;
}

// Keeps the CPU seconds per iteration of every run while the console reporter prints it.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations <= 0) continue;
      const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      if (run.run_type == Run::RT_Iteration)
        samples_[run.benchmark_name()].push_back(seconds);
      else if (run.aggregate_name == "median")
        medians_[run.run_name.str()] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median of the repetitions (or the reported median when only aggregates are shown);
  // negative when the benchmark did not run.
  double SecondsOf(const std::string& name) const {
    auto it = samples_.find(name);
    if (it != samples_.end() && !it->second.empty()) {
      std::vector<double> v = it->second;
      std::sort(v.begin(), v.end());
      const size_t n = v.size();
      return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    auto m = medians_.find(name);
    return m != medians_.end() ? m->second : -1;
  }

 private:
  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, double> medians_;
};

std::string Time(double seconds) {
  char buf[32];
  if (seconds < 1e-6)
    std::snprintf(buf, sizeof buf, "%.1f ns", seconds * 1e9);
  else if (seconds < 1e-3)
    std::snprintf(buf, sizeof buf, "%.2f us", seconds * 1e6);
  else
    std::snprintf(buf, sizeof buf, "%.3f ms", seconds * 1e3);
  return buf;
}

void PrintRatios(const CollectingReporter& r) {
  if (Specs().empty()) return;
  std::printf("\nRatios (CPU time per iteration, this run):\n");
  for (const RatioSpec& s : Specs()) {
    const double num = r.SecondsOf(s.numerator);
    const double den = s.denominator.empty() ? s.budgetSeconds : r.SecondsOf(s.denominator);
    const std::string against = s.denominator.empty() ? "budget" : s.denominator;
    if (num <= 0 || den <= 0) {
      std::printf("  %-58s not measured (%s or %s did not run)\n", s.label.c_str(),
                  s.numerator.c_str(), against.c_str());
      continue;
    }
    const double ratio = num / den;
    std::string goal;
    if (s.atMost > 0)
      goal = std::string("  goal <= ") + std::to_string(s.atMost).substr(0, 4) +
             (ratio <= s.atMost ? "x: met" : "x: MISSED");
    // Small ratios (a frame against its budget) keep three significant digits.
    std::printf(ratio < 0.1 ? "  %-58s %7.4fx  (%s / %s)%s\n" : "  %-58s %7.2fx  (%s / %s)%s\n",
                s.label.c_str(), ratio, Time(num).c_str(), Time(den).c_str(), goal.c_str());
  }
}

}  // namespace

bool AddRatio(const char* label, const char* numerator, const char* denominator, double atMost) {
  Specs().push_back({label, numerator, denominator, 0, atMost});
  return true;
}

bool AddBudget(const char* label, const char* numerator, double budgetSeconds, double atMost) {
  Specs().push_back({label, numerator, "", budgetSeconds, atMost});
  return true;
}

}  // namespace koravi::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  koravi::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  koravi::bench::PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
