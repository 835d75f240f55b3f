/*
 * Works out which chip slots the connected devices can press, compares them with a song's chips
 * and words the result as one line. PlayableSlots merges the key table, the MIDI keyboard and the
 * two controllers into one bit set; CoverChips looks for chip slots outside it and lets Auto Shift
 * and Auto Wheel excuse some of them; CoverageLine turns the outcome into text. Nothing is kept
 * between calls, so changed settings or devices need a fresh CoverChips.
 */
#include "input/key_coverage.h"

#include "script/note_slot.h"

namespace koravi {
namespace {

constexpr int32_t kKmOctaves = 2;
constexpr int32_t kKm1FirstOctave = 3, kKm2FirstOctave = 1;

// Each octave has a slot for e# after e, so notes from f upwards sit one slot further: semitone 4
// gives slot 4, semitone 5 gives slot 6 and semitone 11 gives slot 12.
int32_t SlotOfSemitone(int32_t semitone) {
  const int32_t r = semitone % 12;
  return r + (r >= 5 ? 1 : 0) + kSlotsPerOctave * (semitone / 12);
}
// The note (0..11) of a key slot; -1 for e# and b#, which no key plays.
int32_t NoteOfSlot(int32_t slot) {
  const int32_t p = slot % kSlotsPerOctave;
  if (p == 5 || p == 13) return -1;
  return p - (p > 5 ? 1 : 0);
}

void AddOctaves(SlotSet* slots, int32_t first, int32_t count) {
  for (int32_t i = 0; i < 12 * count; ++i) {
    const int32_t slot = SlotOfSemitone(12 * first + i);
    // Without this bound a range running past the last octave would reach the wheel slots, or an
    // index at which bitset::set throws.
    if (slot < kKeyboardSlotCount) slots->set(static_cast<size_t>(slot));
  }
}

void AddWheels(SlotSet* slots, WheelLanes lanes) {
  if (WheelBits(lanes) & kWheelBitLeft) slots->set(kLeftWheelDown).set(kLeftWheelUp);
  if (WheelBits(lanes) & kWheelBitRight) slots->set(kRightWheelDown).set(kRightWheelUp);
}

bool IsLeftWheel(int32_t slot) { return slot >= kLeftWheelDown && slot <= kLeftWheelUp; }

}  // namespace

SlotSet PlayableSlots(const Settings& s, const KeySources& sources) {
  SlotSet slots;
  for (int32_t slot = 0; slot < kCoverageSlots; ++slot)
    if (s.keyAssignment[slot] > 0 && s.keyAssignment[slot] < 256) slots.set(slot);
  if (sources.midiKeyboard) {
    AddOctaves(&slots, 0, 7);  // 84 notes from midiInputBase: the seven octaves
    AddWheels(&slots, s.midiBender);
  }
  if (sources.km1) {
    AddOctaves(&slots, kKm1FirstOctave, kKmOctaves);
    AddWheels(&slots, s.primalWheel);
  }
  if (sources.km2) {
    AddOctaves(&slots, kKm2FirstOctave, kKmOctaves);
    AddWheels(&slots, s.secondWheel);
  }
  // The middle wheel slots (102, 105) are hit by either direction.
  if (slots[kLeftWheelDown] || slots[kLeftWheelUp]) slots.set(kLeftWheelDown + 1);
  // Both middle slots are settled after every source is merged, so a direction that only the key
  // table provides counts too.
  if (slots[kRightWheelDown] || slots[kRightWheelUp]) slots.set(kRightWheelDown + 1);
  return slots;
}

KeyCoverage CoverChips(const Settings& s, const KeySources& sources, const SlotSet& chipSlots) {
  const SlotSet keys = PlayableSlots(s, sources);
  std::bitset<12> notes;  // the notes some key plays, in any octave
  for (int32_t slot = 0; slot < kKeyboardSlotCount; ++slot)
    if (keys[slot] && NoteOfSlot(slot) >= 0) notes.set(static_cast<size_t>(NoteOfSlot(slot)));
  KeyCoverage c;
  for (int32_t slot = 0; slot < kCoverageSlots; ++slot) {
    if (!chipSlots[slot] || keys[slot]) continue;
    if (IsWheelSlot(slot)) {
      const int32_t autoBit = IsLeftWheel(slot) ? kWheelBitLeft : kWheelBitRight;
      // Auto Wheel is tested for the chip's own side, so a setting that covers only the left wheel
      // still leaves the right one missing.
      if (WheelBits(s.autoWheel) & autoBit) continue;
      (IsLeftWheel(slot) ? c.leftWheelMissing : c.rightWheelMissing) = true;
    } else if (slot < kKeyboardSlotCount) {
      const int32_t note = NoteOfSlot(slot);
      // The note is -1 for e# and b#, so it is tested before it indexes the bitset; such a chip
      // without a key of its own counts as a missing octave even with Auto Shift on.
      if (s.autoShift && note >= 0 && notes[static_cast<size_t>(note)]) {
        c.byAutoShift = true;
        continue;
      }
      c.missingOctaves.set(static_cast<size_t>(slot / kSlotsPerOctave));
    }
  }
  c.covered = c.missingOctaves.none() && !c.leftWheelMissing && !c.rightWheelMissing;
  return c;
}

std::string CoverageLine(const KeyCoverage& c, const KeySources& sources) {
  if (c.covered) {
    std::string line = "Every chip is on your keys (PC keyboard";
    if (sources.midiKeyboard) line += ", MIDI keyboard";
    if (sources.km1 || sources.km2) line += ", KM Controller";
    if (c.byAutoShift) line += ", Auto Shift";
    return line + ")";
  }
  std::string what;
  const int32_t octaves = static_cast<int32_t>(c.missingOctaves.count());
  if (octaves > 0) {
    what = octaves == 1 ? "Octave" : "Octaves";
    for (int32_t o = 0; o < 7; ++o)
      if (c.missingOctaves[static_cast<size_t>(o)]) what += " " + std::to_string(o);
  }
  const bool wheels = c.leftWheelMissing || c.rightWheelMissing;
  if (wheels) {
    if (!what.empty()) what += ", ";
    what += c.leftWheelMissing && c.rightWheelMissing ? "both wheels"
            : c.leftWheelMissing                      ? "the left wheel"
                                                      : "the right wheel";
  }
  // Octaves and wheels are counted together to choose the verb: octave 2 plus the left wheel makes
  // 2, hence "have no keys" after a singular "Octave".
  const int32_t missing = octaves + (c.leftWheelMissing && c.rightWheelMissing ? 2
                                     : wheels                                  ? 1
                                                                               : 0);
  what += missing > 1 ? " have no keys: KEY SET" : " has no keys: KEY SET";
  // The remedies as a short list: the line has to fit left of the music select's song list.
  if (octaves > 0) what += sources.midiKeyboard ? ", Auto Shift" : ", MIDI keyboard, Auto Shift";
  if (wheels) what += ", Auto Wheel";
  if (!what.empty())
    what[0] = static_cast<char>(what[0] >= 'a' && what[0] <= 'z' ? what[0] - 32 : what[0]);
  return what;
}

}  // namespace koravi
