// The statistics behind hit errors and calibration: median and spread, the histogram's bins,
// and the verdict on scripted taps with a known delay and jitter.
#include "play/timing_stats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace koravi {
namespace {

TEST(TimingStats, MedianAndSpread) {
  struct Case {
    std::vector<int32_t> errors;
    int32_t median, spread;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{7}, 7, 0},
      {{-20, 30}, 5, 25},
      {{-120, -20, 30, 130}, 5, 75},
      {{50, 52, 48, 51, 49, 300}, 50, 1},  // one wild press moves neither
      {{-3, -5, -4}, -4, 1},
  };
  for (const Case& c : cases) {
    const ErrorStats s = MeasureErrors(c.errors);
    EXPECT_EQ(s.count, static_cast<int32_t>(c.errors.size()));
    EXPECT_EQ(s.median, c.median);
    EXPECT_EQ(s.spread, c.spread);
  }
}

TEST(TimingStats, HistogramBinsSpanTheWindow) {
  // 160 ms window, 32 bins of 10 ms: -160..-151 is bin 0, 150..159 bin 31.
  EXPECT_EQ(HitHistogramBin(-160, 160), 0);
  EXPECT_EQ(HitHistogramBin(-151, 160), 0);
  EXPECT_EQ(HitHistogramBin(-1, 160), 15);
  EXPECT_EQ(HitHistogramBin(0, 160), 16);
  EXPECT_EQ(HitHistogramBin(159, 160), 31);
  EXPECT_EQ(HitHistogramBin(500, 160), 31);
  EXPECT_EQ(HitHistogramBin(-500, 160), 0);
  HitErrorSummary s{};
  SummarizeHitErrors({-120, -20, 0, 30, 130}, 160, &s);
  EXPECT_EQ(s.count, 5);
  EXPECT_EQ(s.early, 2);
  EXPECT_EQ(s.late, 2);
  int32_t total = 0;
  for (int32_t b : s.bins) total += b;
  EXPECT_EQ(total, 5);
  EXPECT_EQ(s.bins[4], 1);
  EXPECT_EQ(s.bins[16], 1);
  EXPECT_EQ(s.bins[29], 1);
}

// Taps `delay` ms after each beat of a 500 ms track from 1000 ms, with a jitter of up to
// +-`jitter` ms in a repeating pattern that averages out over ten taps, and, every `wildEvery`
// taps, one tap `wild` ms further off.
std::vector<int64_t> Taps(int32_t count, int32_t delay, int32_t jitter, int32_t wildEvery = 0,
                          int32_t wild = 0) {
  static const int32_t kPattern[] = {0, 1, -1, 2, -2, 3, -3, 1, -1, 0};  // thirds of jitter
  std::vector<int64_t> taps;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t noise = jitter * kPattern[k % 10] / 3;
    int64_t t = 1000 + int64_t{k} * 500 + delay + noise;
    if (wildEvery > 0 && k % wildEvery == wildEvery - 1) t += wild;
    taps.push_back(t);
  }
  return taps;
}

TEST(Calibration, ScriptedTapsFindTheDelayWithinTwoMs) {
  struct Case {
    int32_t delay, jitter, wildEvery, wild;
  };
  const Case cases[] = {{50, 0, 0, 0},  {50, 15, 0, 0},   {-30, 12, 0, 0},
                        {120, 9, 0, 0}, {50, 12, 5, 190}, {0, 18, 10, -220}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << " jitter " << c.jitter);
    const TapVerdict v =
        JudgeTaps(TapErrors(Taps(20, c.delay, c.jitter, c.wildEvery, c.wild), 1000, 500));
    EXPECT_TRUE(v.usable);
    EXPECT_NEAR(v.stats.median, c.delay, 2);
    EXPECT_EQ(v.taps, 20);
    EXPECT_EQ(v.discarded, c.wildEvery ? 20 / c.wildEvery : 0);  // the wild taps are dropped
  }
}

TEST(Calibration, SloppyOrTooFewTapsAreRefused) {
  // Jitter of +-100 ms: steady it is not.
  TapVerdict v = JudgeTaps(TapErrors(Taps(20, 40, 100), 1000, 500));
  EXPECT_FALSE(v.usable);
  EXPECT_EQ(v.steadiness, Steadiness::kTooUnsteady);
  // Steady, but only 7 taps within 150 ms of their beat.
  std::vector<int64_t> taps = Taps(7, 30, 5);
  for (int64_t t : Taps(9, 30 + 200, 0)) taps.push_back(t + 7 * 500);
  v = JudgeTaps(TapErrors(taps, 1000, 500));
  EXPECT_EQ(v.stats.count, 7);
  EXPECT_EQ(v.discarded, 9);
  EXPECT_FALSE(v.usable);
  // Eight good ones are enough.
  v = JudgeTaps(TapErrors(Taps(8, 30, 5), 1000, 500));
  EXPECT_TRUE(v.usable);
  EXPECT_EQ(v.stats.count, 8);
}

TEST(Calibration, TapsGoToTheNearestBeat) {
  // 500 ms beats from 1000: 1240 is 240 late to beat 0, 1260 is 240 early to beat 1; a tap
  // long before the first beat belongs to none.
  EXPECT_EQ(TapErrors({1240, 1260, 990, 200}, 1000, 500), (std::vector<int32_t>{240, -240, -10}));
}

}  // namespace
}  // namespace koravi
