// The song clock's conversions between milliseconds and ticks through the tempo anchor
// (msAtTempo, tickAtTempo, bpm). Integer arithmetic with truncation toward zero, computed in
// 64 bits: hostile scripts can push tick x bpm past 32 bits, and every in-range result is
// the plain 32-bit one; results beyond int32 saturate.
#pragma once
#include <cstdint>
#include <limits>

#include "play/play_state.h"

namespace koravi {

constexpr int32_t SaturateInt32(int64_t value) {
  return value > std::numeric_limits<int32_t>::max()   ? std::numeric_limits<int32_t>::max()
         : value < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                       : static_cast<int32_t>(value);
}

// ((ms - msAtTempo) * bpm) / 1250 + tickAtTempo
constexpr int32_t TickFromMs(int32_t msAtTempo, int32_t tickAtTempo, int32_t bpm, int32_t ms) {
  return SaturateInt32((static_cast<int64_t>(ms) - msAtTempo) * bpm / kMsPerTickBpm + tickAtTempo);
}
// ((tick - tickAtTempo) * 1250) / bpm + msAtTempo. A tempo of 0 or below never reaches a play
// (the compile rejects it); it reads as "time stands still" instead of dividing by it.
constexpr int32_t MsFromTick(int32_t msAtTempo, int32_t tickAtTempo, int32_t bpm, int32_t tick) {
  return bpm <= 0 ? msAtTempo
                  : SaturateInt32((static_cast<int64_t>(tick) - tickAtTempo) * kMsPerTickBpm / bpm +
                                  msAtTempo);
}

inline int32_t TickFromMs(const PlayState& s, int32_t ms) {
  return TickFromMs(s.msAtTempo, s.tickAtTempo, s.bpm, ms);
}
inline int32_t MsFromTick(const PlayState& s, int32_t tick) {
  return MsFromTick(s.msAtTempo, s.tickAtTempo, s.bpm, tick);
}

}  // namespace koravi
