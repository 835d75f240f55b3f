// Calibration: a steady beat the player taps along to, and what the taps say about the
// player's chain. The sound test clicks through the chosen MIDI output; its taps measure the
// audio and input delays together, which the input offset then cancels (input offset = audio
// offset - median, so it holds whatever audio offset is set). The display test flashes a mark
// without sound; its taps measure the display and input delays, and the display offset
// becomes the median plus the input offset, so that chips meet the line when their sound and
// the judged press do.
//
// The run is a plain model driven with times in ms (the screen feeds it the clock and the
// taps): a count-in that is not counted, then the counted beats; taps more than 150 ms off
// their beat are discarded, and fewer than 8 good or too unsteady ones set nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "play/timing_stats.h"
#include "settings/settings.h"

namespace koravi {

enum class CalibrationTest { kSound, kDisplay };

struct BeatTrack {
  int32_t beatMs = 600;  // 100 beats a minute
  int32_t countInBeats = 4;
  int32_t countedBeats = 20;
  int32_t startDelayMs = 1000;  // from the start of the run to the first beat
};

class CalibrationRun {
 public:
  CalibrationRun(CalibrationTest test, const BeatTrack& track, int64_t startMs);

  CalibrationTest Test() const { return test_; }
  int32_t BeatCount() const { return track_.countInBeats + track_.countedBeats; }
  int64_t BeatMs(int32_t beat) const;
  // How many beats have come by nowMs (the screen clicks or flashes each once).
  int32_t BeatsBy(int64_t nowMs) const;
  // A tap at `ms`; taps of the count-in are not counted.
  void Tap(int64_t ms);
  // Half a beat after the last one.
  bool Done(int64_t nowMs) const;

  TapVerdict Verdict() const;
  // The offset a usable verdict sets, from the settings it is measured against: the input
  // offset for the sound test, the display offset for the display test (-300..+300).
  int32_t ProposedOffset(const Settings& s) const;
  // Sets it in `s` when the verdict is usable; false (and nothing changed) otherwise.
  bool Apply(Settings* s) const;

 private:
  CalibrationTest test_;
  BeatTrack track_;
  int64_t firstBeatMs_;
  std::vector<int64_t> taps_;
};

}  // namespace koravi
