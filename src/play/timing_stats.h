// Timing statistics of a player's presses: the median and spread of signed errors (press
// time minus the time it was meant for, in ms), the hit-error summary a play leaves for the
// result screen, and the verdict on a run of calibration taps against a steady beat.
//
// The spread is the median absolute deviation from the median: one wild press moves neither
// number, so a few slips do not spoil an otherwise steady run. Integer arithmetic only.
#pragma once
#include <cstdint>
#include <vector>

namespace koravi {

struct ErrorStats {
  int32_t count = 0;
  int32_t median = 0;  // of an even count: the mean of the two middle values, toward zero
  int32_t spread = 0;  // median absolute deviation from the median
};
ErrorStats MeasureErrors(std::vector<int32_t> errors);

// The hit errors of one play. The histogram covers -windowMs..+windowMs (the GOOD window) in
// kHitHistogramBins equal bins; early presses have negative errors, late ones positive.
constexpr int32_t kHitHistogramBins = 32;
struct HitErrorSummary {
  int32_t count;  // judged presses with an error
  int32_t median;
  int32_t spread;
  int32_t early;  // error below 0
  int32_t late;   // error above 0
  int32_t fast;   // GOOD judgments that were early
  int32_t slow;   // GOOD judgments that were late
  int32_t windowMs;
  int32_t bins[kHitHistogramBins];
};
// The bin of `error` in a histogram of `windowMs`; errors beyond the window count in the
// outermost bins.
int32_t HitHistogramBin(int32_t error, int32_t windowMs);
// Fills everything but fast and slow, which the play counts as it judges.
void SummarizeHitErrors(const std::vector<int32_t>& errors, int32_t windowMs,
                        HitErrorSummary* summary);

// A play's median this far off (either way) is worth offering as an input offset change.
constexpr int32_t kOffsetHintMs = 15;
constexpr int32_t kOffsetLimitMs = 300;  // every offset lies in -300..+300
constexpr int32_t ClampOffset(int64_t ms) {
  return static_cast<int32_t>(ms < -kOffsetLimitMs  ? -kOffsetLimitMs
                              : ms > kOffsetLimitMs ? kOffsetLimitMs
                                                    : ms);
}

// Calibration taps: each tap's error against the nearest beat of a beat track that starts at
// firstBeatMs and repeats every beatMs; taps before firstBeatMs - beatMs / 2 have no beat.
std::vector<int32_t> TapErrors(const std::vector<int64_t>& tapMs, int64_t firstBeatMs,
                               int32_t beatMs);

constexpr int32_t kTapDiscardMs = 150;  // a tap further off than this missed its beat
constexpr int32_t kMinGoodTaps = 8;
constexpr int32_t kVerySteadyMs = 8, kSteadyMs = 16, kUnsteadyMs = 30;  // spread limits

enum class Steadiness { kVerySteady, kSteady, kUnsteady, kTooUnsteady };
struct TapVerdict {
  ErrorStats stats;  // of the taps kept
  int32_t taps = 0;
  int32_t discarded = 0;
  Steadiness steadiness = Steadiness::kTooUnsteady;
  // False: too few good taps or too unsteady to set an offset from.
  bool usable = false;
};
TapVerdict JudgeTaps(const std::vector<int32_t>& errors);
const char* SteadinessText(Steadiness s);

}  // namespace koravi
