/*
 * Models one tap test, from its beat times to the offset its taps give. The constructor fixes the
 * first beat, Tap collects times, and Verdict judges them afresh on each call, so ProposedOffset
 * and Apply follow whatever has been tapped so far.
 */
#include "screens/calibration.h"

namespace koravi {

CalibrationRun::CalibrationRun(CalibrationTest test, const BeatTrack& track, int64_t startMs)
    : test_(test), track_(track), firstBeatMs_(startMs + track.startDelayMs) {
  // BeatsBy divides by beatMs, so it must not be 0.
  if (track_.beatMs < 1) track_.beatMs = 1;
}

int64_t CalibrationRun::BeatMs(int32_t beat) const {
  return firstBeatMs_ + int64_t{beat} * track_.beatMs;
}

int32_t CalibrationRun::BeatsBy(int64_t nowMs) const {
  if (nowMs < firstBeatMs_) return 0;
  // The +1 counts the beat falling exactly at nowMs: 600 ms after the first, with beatMs 600,
  // gives 2.
  const int64_t beats = (nowMs - firstBeatMs_) / track_.beatMs + 1;
  return beats > BeatCount() ? BeatCount() : static_cast<int32_t>(beats);
}

void CalibrationRun::Tap(int64_t ms) {
  if (ms < BeatMs(track_.countInBeats) - track_.beatMs / 2) return;
  taps_.push_back(ms);
}

bool CalibrationRun::Done(int64_t nowMs) const {
  return nowMs >= BeatMs(BeatCount() - 1) + track_.beatMs / 2;
}

TapVerdict CalibrationRun::Verdict() const {
  return JudgeTaps(TapErrors(taps_, BeatMs(track_.countInBeats), track_.beatMs));
}

int32_t CalibrationRun::ProposedOffset(const Settings& s) const {
  const int64_t median = Verdict().stats.median;
  // Audio offset 20 and median 45 give -25.
  return test_ == CalibrationTest::kSound ? ClampOffset(int64_t{s.audioOffset} - median)
                                          : ClampOffset(median + s.inputOffset);
}

bool CalibrationRun::Apply(Settings* s) const {
  if (!Verdict().usable) return false;
  const int32_t offset = ProposedOffset(*s);
  (test_ == CalibrationTest::kSound ? s->inputOffset : s->displayOffset) = offset;
  return true;
}

}  // namespace koravi
