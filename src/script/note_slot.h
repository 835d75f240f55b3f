// Time units and the note-slot numbering that the compiler, the input mapping, the MIDI
// queue and the play share: 48 ticks per beat; keyboard slot = octave * 14 + position, with
// positions 5 and 13 as gaps (e# and b#), and the wheel slots 101..106.
#pragma once
#include <cstdint>

namespace koravi {

// ---- time -------------------------------------------------------------------------------
constexpr int32_t kTicksPerBeat = 48;
constexpr int32_t kTicksPerMeasure = 192;
constexpr int32_t kM0Tick = -1;          // the region before everything else ("m0")
constexpr int32_t kM0Ms = -99999;        // ms given to every event at kM0Tick
constexpr int32_t kMsPerTickBpm = 1250;  // ms = ticks * 1250 / bpm (60000 ms / 48 ticks)

// ---- note slots -------------------------------------------------------------------------
// Keyboard slot = octave * 14 + position (positions 5 and 13 are gaps with no key);
// wheel slots 101..106; a slot of 100 or more is a wheel.
constexpr int32_t kSlotsPerOctave = 14;
constexpr int32_t kOctaveCount = 7;
constexpr int32_t kKeyboardSlotCount = kSlotsPerOctave * kOctaveCount;  // 98
constexpr int32_t kWheelSlotBase = 100;
constexpr int32_t kLeftWheelDown = 101;
constexpr int32_t kLeftWheel = 102;
constexpr int32_t kLeftWheelUp = 103;
constexpr int32_t kRightWheelDown = 104;
constexpr int32_t kRightWheel = 105;
constexpr int32_t kRightWheelUp = 106;
constexpr int32_t kKeyDefWheelForm = 128;  // KeyDefEvent::firstSlot of the wheel form

// Wheel mask bits of a key definition in the wheel form.
constexpr int32_t kMaskRightDown = 1;  // slot 104
constexpr int32_t kMaskRightUp = 2;    // slot 106
constexpr int32_t kMaskLeftDown = 4;   // slot 101
constexpr int32_t kMaskLeftUp = 8;     // slot 103

constexpr bool IsWheelSlot(int32_t slot) { return slot >= kWheelSlotBase; }
constexpr bool IsPlayableSlot(int32_t slot) {
  return (slot >= 0 && slot < kKeyboardSlotCount) ||
         (slot >= kLeftWheelDown && slot <= kRightWheelUp);
}
// semitone = position - (position >= 5) + 12 * octave (truncating division and remainder).
constexpr int32_t SlotToSemitone(int32_t slot) {
  const int32_t octave = slot / kSlotsPerOctave;
  const int32_t position = slot % kSlotsPerOctave;
  return position - (position >= 5 ? 1 : 0) + 12 * octave;
}
// slot = r + (r >= 5) + 14 * q with q = semitone / 12, r = semitone % 12 (truncating).
constexpr int32_t SemitoneToSlot(int32_t semitone) {
  const int32_t q = semitone / 12;
  const int32_t r = semitone % 12;
  return r + (r >= 5 ? 1 : 0) + kSlotsPerOctave * q;
}

}  // namespace koravi
