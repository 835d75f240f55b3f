// The script's tempo map. Each tempo change of the file becomes a "t" at the script tick
// closest to its real time, with the tempo rounded to an integer; times after it are placed
// from that anchor, so the rounding never accumulates. MsOf repeats the compiler's timing
// pass: ms = (tick - anchor tick) * 1250 / bpm + anchor ms, truncating, anchors at the ms
// computed for the tempo event itself.
#include <algorithm>
#include <cmath>

#include "import/import_internal.h"
#include "import/midi_import.h"

namespace koravi::midiimport {
namespace {

int32_t BpmOf(uint32_t microsPerBeat) {
  const double bpm = std::round(60000000.0 / microsPerBeat);
  return static_cast<int32_t>(std::clamp(bpm, double{kMinBpm}, double{kMaxBpm}));
}

int64_t MsInSegment(const ScriptClock::Segment& s, int32_t tick) {
  return s.ms + (int64_t{tick} - s.tick) * kMsPerTickBpm / s.bpm;
}

// Script ticks stay far inside int32 for any song of up to kMaxSongMs at kMaxBpm.
constexpr double kMaxTick = kMaxSongMs * 2 * kMaxBpm / kMsPerTickBpm;

}  // namespace

ScriptClock::ScriptClock(const Score& score, const TempoMap& map) {
  const bool tempoAtStart = !score.tempos.empty() && score.tempos.front().tick == 0;
  segments_.push_back(
      {0, 0, BpmOf(tempoAtStart ? score.tempos.front().microsPerBeat : 500000), 0.0});
  for (const TempoPoint& t : score.tempos) {
    if (t.tick == 0) continue;
    const double ms = map.MsAt(t.tick);
    if (ms > kMaxSongMs) break;
    const int32_t bpm = BpmOf(t.microsPerBeat);
    Segment& last = segments_.back();
    if (bpm == last.bpm) continue;
    const int32_t tick = PlaceInSegment(last, ms);
    if (tick == last.tick) {
      last.bpm = bpm;  // the anchor's own ms was computed under the tempo before it
      continue;
    }
    segments_.push_back({tick, MsInSegment(last, tick), bpm, ms});
  }
}

int64_t ScriptClock::MsOf(int32_t tick) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                             [](int32_t t, const Segment& s) { return t < s.tick; });
  return MsInSegment(*(it == segments_.begin() ? it : it - 1), tick);
}

int32_t ScriptClock::PlaceInSegment(const Segment& s, double ms) const {
  const double guess = s.tick + (ms - static_cast<double>(s.ms)) * s.bpm / kMsPerTickBpm;
  const int32_t centre =
      static_cast<int32_t>(std::clamp(std::round(guess), static_cast<double>(s.tick), kMaxTick));
  int32_t best = centre;
  double bestError = -1;
  for (int32_t t = std::max(s.tick, centre - 1); t <= centre + 1; ++t) {
    const double error = std::fabs(static_cast<double>(MsInSegment(s, t)) - ms);
    if (bestError < 0 || error < bestError) {
      best = t;
      bestError = error;
    }
  }
  return best;
}

int32_t ScriptClock::Place(double ms) const {
  // The segment whose tempo change came last at or before this time.
  auto it = std::upper_bound(segments_.begin(), segments_.end(), ms,
                             [](double m, const Segment& s) { return m < s.sourceMs; });
  const Segment& s = *(it == segments_.begin() ? it : it - 1);
  const int32_t tick = PlaceInSegment(s, ms);
  // Near the next anchor the tick may lie beyond it; judge the candidates by the real map.
  int32_t best = tick;
  double bestError = std::fabs(static_cast<double>(MsOf(tick)) - ms);
  for (int32_t t : {tick - 1, tick + 1}) {
    if (t < 0) continue;
    const double error = std::fabs(static_cast<double>(MsOf(t)) - ms);
    if (error < bestError) {
      best = t;
      bestError = error;
    }
  }
  return best;
}

}  // namespace koravi::midiimport
