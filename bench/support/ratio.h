// Ratios between benchmarks of one run: "this costs 1.3 times a memcpy of the same bytes".
// A source declares them next to its benchmarks; the benchmark main (ratio_main.cpp) prints
// each after the run, from the CPU time per iteration (the median when repeated), with the
// goal it is held to. A benchmark that did not run (filtered out, or skipped with an error)
// shows its ratio as not measured.
#pragma once

namespace koravi::bench {

// numerator / denominator: full benchmark names as the console shows them ("BM_Play/60/0").
// atMost > 0 is the goal the ratio is held to; 0 shows the ratio without one.
bool AddRatio(const char* label, const char* numerator, const char* denominator, double atMost = 0);
// numerator against a fixed time per iteration, such as a frame's budget.
bool AddBudget(const char* label, const char* numerator, double budgetSeconds, double atMost);

}  // namespace koravi::bench

#define KORAVI_BENCH_CONCAT2(a, b) a##b
#define KORAVI_BENCH_CONCAT(a, b) KORAVI_BENCH_CONCAT2(a, b)
#define KORAVI_BENCH_RATIO(...)                                    \
  static const bool KORAVI_BENCH_CONCAT(koravi_ratio_, __LINE__) = \
      ::koravi::bench::AddRatio(__VA_ARGS__)
#define KORAVI_BENCH_BUDGET(...)                                    \
  static const bool KORAVI_BENCH_CONCAT(koravi_budget_, __LINE__) = \
      ::koravi::bench::AddBudget(__VA_ARGS__)
