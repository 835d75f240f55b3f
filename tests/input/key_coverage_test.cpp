// Whether the keys set now play a song's chips, and the line the song screens show for it.
#include "input/key_coverage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace koravi {
namespace {

// Key slot of octave o, semitone n.
int32_t Slot(int32_t octave, int32_t n) { return octave * 14 + n + (n >= 5 ? 1 : 0); }

// Takes raw slot numbers; a slot listed twice counts once. Key slots come from Slot, such as
// octave 4, semitone 11: 4 * 14 + 11 + 1 = 68. The wheel slots 101 to 106 are written as plain
// numbers and lie above the highest key slot used here, 6 * 14 + 11 + 1 = 96.
SlotSet Chips(std::vector<int32_t> slots) {
  SlotSet s;
  for (int32_t slot : slots) s.set(static_cast<size_t>(slot));
  return s;
}

struct Case {
  const char* what;
  SlotSet chips;
  bool autoShift = false;
  // Cast to WheelLanes before the check, so it must hold a value of that enum; the right-wheel
  // case passes 2.
  int32_t autoWheel = 0;
  KeySources sources;
  const char* line;
};

TEST(KeyCoverage, LinesForSongsInsidePartlyAndWhollyOutsideTheKeys) {
  KeySources midi;
  midi.midiKeyboard = true;
  KeySources km2;
  km2.km2 = true;
  const std::vector<Case> cases = {
      {"inside: octaves 3 and 4, the left wheel",
       Chips({Slot(3, 0), Slot(4, 11), 101, 102, 103}),
       false,
       0,
       {},
       "Every chip is on your keys (PC keyboard)"},
      {"partly outside: octave 5",
       Chips({Slot(3, 0), Slot(5, 2)}),
       false,
       0,
       {},
       "Octave 5 has no keys: KEY SET, MIDI keyboard, Auto Shift"},
      {"partly outside, with Auto Shift",
       Chips({Slot(3, 0), Slot(5, 2)}),
       true,
       0,
       {},
       "Every chip is on your keys (PC keyboard, Auto Shift)"},
      {"wholly outside: octaves 1 and 6",
       Chips({Slot(1, 4), Slot(6, 9)}),
       false,
       0,
       {},
       "Octaves 1 6 have no keys: KEY SET, MIDI keyboard, Auto Shift"},
      {"wholly outside, with Auto Shift",
       Chips({Slot(1, 4), Slot(6, 9)}),
       true,
       0,
       {},
       "Every chip is on your keys (PC keyboard, Auto Shift)"},
      {"the right wheel",
       Chips({Slot(3, 0), 104}),
       false,
       0,
       {},
       "The right wheel has no keys: KEY SET, Auto Wheel"},
      {"the right wheel, Auto Wheel right",
       Chips({104, 106}),
       false,
       2,
       {},
       "Every chip is on your keys (PC keyboard)"},
      {"an octave and the right wheel",
       Chips({Slot(0, 0), 101, 105}),
       false,
       0,
       {},
       "Octave 0, the right wheel have no keys: KEY SET, MIDI keyboard, Auto Shift, "
       "Auto Wheel"},
      {"a MIDI keyboard covers all", Chips({Slot(0, 0), Slot(6, 11), 104}), false, 0, midi,
       "Every chip is on your keys (PC keyboard, MIDI keyboard)"},
      {"KM Controller 2: octaves 1 and 2", Chips({Slot(1, 0), Slot(2, 11), Slot(5, 0)}), false, 0,
       km2, "Octave 5 has no keys: KEY SET, MIDI keyboard, Auto Shift"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh defaults for each case keep one case's options out of the next. The expected lines
    // rest on the default key set, which reaches octaves 3 and 4 and the left wheel from the PC
    // keyboard alone.
    Settings s;
    SetDefaultSettings(&s);
    s.autoShift = c.autoShift ? 1 : 0;
    s.autoWheel = static_cast<WheelLanes>(c.autoWheel);
    const KeyCoverage coverage = CoverChips(s, c.sources, c.chips);
    // The sources are passed twice: CoverChips uses them to decide which chips are reached,
    // CoverageLine to name the devices in the text.
    EXPECT_EQ(CoverageLine(coverage, c.sources), c.line);
  }
}

// Auto Shift reaches a chip only through a key of the same note somewhere: with octave 3's C
// alone set, octave 5's D stays out of reach.
TEST(KeyCoverage, AutoShiftNeedsAKeyOfTheSameNote) {
  Settings s;
  SetDefaultSettings(&s);
  // Code 0 means no key is set for the slot, so after this loop and the next line octave 3's C is
  // the sole key.
  for (int32_t& code : s.keyAssignment) code = 0;
  s.keyAssignment[Slot(3, 0)] = 0x2C;
  s.autoShift = 1;
  const KeyCoverage c = CoverChips(s, {}, Chips({Slot(5, 0), Slot(5, 2)}));
  EXPECT_FALSE(c.covered);
  // The C in octave 5 is reached through the key in octave 3, so this flag is set although the D
  // keeps the whole song from being covered.
  EXPECT_TRUE(c.byAutoShift);
  // One bit stands for one octave: octave 5 alone gives 1 << 5 = 32.
  EXPECT_EQ(c.missingOctaves.to_ulong(), 1u << 5);
}

}  // namespace
}  // namespace koravi
