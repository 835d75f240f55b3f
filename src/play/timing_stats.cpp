/*
 * Reduces lists of signed press errors to a few integers and a grade. MeasureErrors does the
 * statistics for both SummarizeHitErrors, which adds early and late counts and a histogram, and
 * JudgeTaps, which drops far-off errors first and grades the spread of the rest. TapErrors turns
 * raw tap times into the kind of list JudgeTaps takes. Nothing is kept between calls.
 */
#include "play/timing_stats.h"

#include <algorithm>
#include <cstdlib>

namespace koravi {
namespace {

// The median of sorted values; an even count takes the mean of the middle two.
int32_t MedianOfSorted(const std::vector<int32_t>& v) {
  const size_t n = v.size();
  if (n == 0) return 0;
  if (n % 2 == 1) return v[n / 2];
  // Added in 64 bits, since two large int32 values could overflow; -3 and 0 give -1.
  return static_cast<int32_t>((int64_t{v[n / 2 - 1]} + v[n / 2]) / 2);
}

}  // namespace

// Works on its own copy, which is sorted and then overwritten with deviations: -4, 2, 10 has
// median 2, deviations 6, 0, 8 and so spread 6.
ErrorStats MeasureErrors(std::vector<int32_t> errors) {
  ErrorStats stats;
  stats.count = static_cast<int32_t>(errors.size());
  if (errors.empty()) return stats;
  std::sort(errors.begin(), errors.end());
  stats.median = MedianOfSorted(errors);
  for (int32_t& e : errors) {
    const int64_t d = int64_t{e} - stats.median;
    e = static_cast<int32_t>(std::min<int64_t>(d < 0 ? -d : d, INT32_MAX));
  }
  std::sort(errors.begin(), errors.end());
  stats.spread = MedianOfSorted(errors);
  return stats;
}

int32_t HitHistogramBin(int32_t error, int32_t windowMs) {
  const int64_t window = windowMs > 0 ? windowMs : 1;
  int64_t e = error;
  if (e < -window) e = -window;
  // The upper edge would land one past the last bin: for a window of 100, 0 goes to bin 16 and 99
  // to 31, but 100 would give 32.
  if (e >= window) e = window - 1;
  return static_cast<int32_t>((e + window) * kHitHistogramBins / (2 * window));
}

void SummarizeHitErrors(const std::vector<int32_t>& errors, int32_t windowMs,
                        HitErrorSummary* summary) {
  const ErrorStats stats = MeasureErrors(errors);
  summary->count = stats.count;
  summary->median = stats.median;
  summary->spread = stats.spread;
  summary->windowMs = windowMs;
  summary->early = summary->late = 0;
  for (int32_t& bin : summary->bins) bin = 0;
  for (int32_t e : errors) {
    summary->early += e < 0;
    summary->late += e > 0;
    ++summary->bins[HitHistogramBin(e, windowMs)];
  }
}

std::vector<int32_t> TapErrors(const std::vector<int64_t>& tapMs, int64_t firstBeatMs,
                               int32_t beatMs) {
  std::vector<int32_t> errors;
  if (beatMs <= 0) return errors;
  for (int64_t tap : tapMs) {
    const int64_t since = tap - firstBeatMs;
    if (since < -(beatMs / 2)) continue;
    // The nearest beat: round half a beat up.
    int64_t beat = (since + beatMs / 2) / beatMs;
    if (since + beatMs / 2 < 0) beat = 0;
    // With a beat of 500, a tap at 740 belongs to beat 1 and is 240 late; one at 760 belongs to
    // beat 2 and is 240 early.
    const int64_t error = since - beat * beatMs;
    errors.push_back(static_cast<int32_t>(error));
  }
  return errors;
}

TapVerdict JudgeTaps(const std::vector<int32_t>& errors) {
  TapVerdict verdict;
  verdict.taps = static_cast<int32_t>(errors.size());
  std::vector<int32_t> kept;
  for (int32_t e : errors) {
    if (std::abs(int64_t{e}) <= kTapDiscardMs)
      kept.push_back(e);
    else
      ++verdict.discarded;
  }
  verdict.stats = MeasureErrors(kept);
  const int32_t spread = verdict.stats.spread;
  verdict.steadiness = spread <= kVerySteadyMs ? Steadiness::kVerySteady
                       : spread <= kSteadyMs   ? Steadiness::kSteady
                       : spread <= kUnsteadyMs ? Steadiness::kUnsteady
                                               : Steadiness::kTooUnsteady;
  // With no tap kept the spread is 0 and grades as very steady, so the count test is what rejects
  // an empty run.
  verdict.usable =
      verdict.stats.count >= kMinGoodTaps && verdict.steadiness != Steadiness::kTooUnsteady;
  return verdict;
}

const char* SteadinessText(Steadiness s) {
  switch (s) {
    case Steadiness::kVerySteady: return "very steady";
    case Steadiness::kSteady: return "steady";
    case Steadiness::kUnsteady: return "unsteady";
    case Steadiness::kTooUnsteady: break;
  }
  return "too unsteady";
}

}  // namespace koravi
