// SamplePlayKeys: the key assignment table, MIDI notes from midiInputBase, the bender and
// KM wheels by their settings bits, two-octave KM ranges and the abort conditions.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "input/input_fixture.h"
#include "script/compiled_song.h"

namespace koravi {
namespace {

using testing::InputRig;
namespace dik = platform::dik;

// What one SamplePlayKeys call produced. Pressed() lists the pressed slots in ascending order, so
// the expected lists in the tests have to be ascending too.
struct Sample {
  int32_t result;
  PlayKeys keys;
  std::vector<int> Pressed() const {
    std::vector<int> slots;
    for (int s = 0; s < kPlaySlotCount; ++s) {
      if (keys.pressed[s]) slots.push_back(s);
    }
    return slots;
  }
};

// Runs one input frame. The rig is passed by reference and outlives the call, so a second Frame on
// it still sees keys, buttons and notes held from the first; the push and hold tests depend on
// that. The PlayKeys is a new one each time.
Sample Frame(InputRig& rig) {
  InputDevices devices = rig.Devices();
  Sample s;
  s.result = SamplePlayKeys(devices, rig.settings, &s.keys);
  return s;
}

TEST(SamplePlayKeys, AssignedKeyboardKeysPressTheirSlotsWithVelocity128) {
  InputRig rig;
  // The index is the play slot and the value is the key code: code 44 presses slot 42.
  rig.settings.keyAssignment[42] = 44;  // Z
  rig.settings.keyAssignment[101] = dik::kDown;
  rig.settings.keyAssignment[7] = 300;  // not a key code: never pressed, never out of bounds
  rig.keyDevice.Press(44);
  rig.keyDevice.Press(dik::kDown);
  rig.keyDevice.Press(45);  // X: not assigned here
  Sample s = Frame(rig);
  EXPECT_EQ(s.result, kPlayContinue);
  EXPECT_EQ(s.Pressed(), (std::vector<int>{42, 101}));
  EXPECT_EQ(s.keys.velocity[42], kNoOwnVelocity);
  EXPECT_EQ(s.keys.velocity[101], kNoOwnVelocity);
}

TEST(SamplePlayKeys, MidiNotesFromTheInputBaseMapToSlotsWithTheirVelocity) {
  InputRig rig;
  // note: 24 = semitone 0 (slot 0), 29 = f (slot 6, e# skipped), 35 = b (slot 12),
  // 36 = next c (slot 14), 107 = the highest (semitone 83 -> slot 96).
  const struct {
    int note, slot;
  } cases[] = {{24, 0}, {29, 6}, {35, 12}, {36, 14}, {60, 42}, {107, 96}};
  // Each note gets its own velocity, 10 + slot (10 up to 106), so a velocity stored under the
  // wrong slot would show.
  for (auto c : cases) rig.NoteOn(c.note, 10 + c.slot);
  rig.NoteOn(23, 99);   // below the base
  rig.NoteOn(108, 99);  // above seven octaves
  Sample s = Frame(rig);
  std::vector<int> expected;
  for (auto c : cases) expected.push_back(c.slot);
  EXPECT_EQ(s.Pressed(), expected);
  for (auto c : cases) EXPECT_EQ(s.keys.velocity[c.slot], 10 + c.slot) << c.note;
}

TEST(SamplePlayKeys, MidiIsIgnoredWhileMidiInputIsOff) {
  InputRig rig;
  rig.settings.midiInput = 0;
  rig.NoteOn(60, 100);
  EXPECT_TRUE(Frame(rig).Pressed().empty());
}

TEST(SamplePlayKeys, AnInputBaseNearTheTopNeverReadsTheBendEntriesAsNotes) {
  InputRig rig;
  rig.settings.midiInputBase = 120;
  rig.settings.midiBender = WheelLanes::kNone;
  rig.Bend(16383);  // bend-up entry (code 128) is 127
  // With base 120, note 127 is semitone 7, which is slot 8. The bend-up entry directly after it
  // would pass for semitone 8 and press slot 9 if the note scan ran beyond code 127.
  rig.NoteOn(127, 5);
  Sample s = Frame(rig);
  EXPECT_EQ(s.Pressed(), (std::vector<int>{SemitoneToSlot(7)}));
}

TEST(SamplePlayKeys, BenderPressesTheWheelsItsBitsSelect) {
  // The bit of value 1 selects slots 101 (down) and 103 (up), the bit of value 2 selects 104 and
  // 106. Bend runs from 0 to 16383 around a centre of 8192, and the wheel has to be more than 4096
  // away from it: 4096 and 12288 press nothing, 4095 and 12289 do.
  const struct {
    int bender, bend;
    std::vector<int> slots;
  } cases[] = {
      {0, 0, {}},        {1, 0, {101}},         {2, 0, {104}},          {3, 0, {101, 104}},
      {1, 16383, {103}}, {2, 16383, {106}},     {3, 16383, {103, 106}}, {3, 4096, {}},
      {3, 12288, {}},    {3, 4095, {101, 104}}, {3, 12289, {103, 106}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bender " << c.bender << " bend " << c.bend);
    InputRig rig;
    rig.settings.midiBender = static_cast<WheelLanes>(c.bender);
    rig.Bend(c.bend);
    Sample s = Frame(rig);
    EXPECT_EQ(s.Pressed(), c.slots);
    for (int slot : c.slots) EXPECT_EQ(s.keys.velocity[slot], kNoOwnVelocity);
  }
}

TEST(SamplePlayKeys, ThirteenHeldMidiNotesAbortTwelveDoNot) {
  InputRig rig;
  for (int i = 0; i < 12; ++i) rig.NoteOn(48 + i, 64);
  EXPECT_EQ(Frame(rig).result, kPlayContinue);
  // Notes 48 to 59 are the twelve still accepted; this is the thirteenth. The abort follows the
  // number of notes held in the current frame, so releasing one is enough for the next frame to
  // continue.
  rig.NoteOn(70, 64);
  EXPECT_EQ(Frame(rig).result, kPlayAbort);
  rig.NoteOff(70);
  EXPECT_EQ(Frame(rig).result, kPlayContinue);
}

TEST(SamplePlayKeys, NotesOutsideTheSevenOctavesDoNotCountTowardsTheAbort) {
  InputRig rig;
  for (int i = 0; i < 12; ++i) rig.NoteOn(48 + i, 64);
  // Notes 0 to 23 lie below the rig's input base of 24. Now 36 notes are held, but only the twelve
  // inside the range count.
  for (int n = 0; n < 24; ++n) rig.NoteOn(n, 64);
  EXPECT_EQ(Frame(rig).result, kPlayContinue);
}

TEST(SamplePlayKeys, EscapePushAbortsOnlyOnItsFirstFrame) {
  InputRig rig;
  rig.keyDevice.Press(dik::kEscape);
  EXPECT_EQ(Frame(rig).result, kPlayAbort);
  // Escape was not released in between. Only the change from up to down aborts, so a key that
  // stays down does not abort again.
  EXPECT_EQ(Frame(rig).result, kPlayContinue);
}

TEST(SamplePlayKeys, SelectOnEitherControllerAbortsWhenControllersAreOn) {
  for (int stick : {0, 1}) {
    InputRig rig;
    // Button 13 is Select in the normal layout. It stays down for both frames, and like Escape it
    // acts on the push alone.
    rig.sticks.SetButton(stick, 13, true);
    EXPECT_EQ(Frame(rig).result, kPlayAbort) << stick;
    EXPECT_EQ(Frame(rig).result, kPlayContinue) << stick;
  }
  InputRig off;
  off.settings.kmController = 0;
  off.sticks.SetButton(0, 13, true);
  EXPECT_EQ(Frame(off).result, kPlayContinue);
}

TEST(SamplePlayKeys, KmKeysCoverTwoOctavesFromOctave3And1) {
  // Buttons 0..5 down together select the shifted layout, so take the keys one by one.
  for (int k = 0; k < 24; ++k) {
    InputRig one;
    // Turns a key number into its button in the normal layout, stepping over 13 (Select) and 20:
    // key 12 is button 12, key 13 is button 14, key 18 is button 19, key 19 is button 21 and key
    // 23 is button 25.
    const int button = k < 13 ? k : (k < 19 ? k + 1 : k + 2);
    one.sticks.SetButton(0, button, true);
    one.sticks.SetButton(1, button, true);
    Sample s = Frame(one);
    // Stick 0 starts at semitone 36 and stick 1 at semitone 12. With 24 keys each, stick 1 ends at
    // 35, just below stick 0, so slot2 is the lower one and comes first in the expected list.
    const int slot1 = SemitoneToSlot(36 + k), slot2 = SemitoneToSlot(12 + k);
    EXPECT_EQ(s.Pressed(), (std::vector<int>{slot2, slot1})) << "key " << k;
    EXPECT_EQ(s.keys.velocity[slot1], kNoOwnVelocity);
  }
}

TEST(SamplePlayKeys, KmWheelsFollowPrimalAndSecondWheel) {
  // primalWheel governs stick 0 and secondWheel governs stick 1, with the same two bits as the
  // bender; button 26 is up, 27 is down. In {1, 0, 1, 27} nothing is pressed because stick 1 looks
  // at secondWheel, which is 0.
  const struct {
    int primal, second, stick, button;
    std::vector<int> slots;
  } cases[] = {
      {1, 0, 0, 27, {101}}, {2, 0, 0, 27, {104}},      {3, 0, 0, 26, {103, 106}},
      {0, 0, 0, 27, {}},    {0, 1, 1, 26, {103}},      {0, 2, 1, 27, {104}},
      {1, 0, 1, 27, {}},    {3, 3, 1, 26, {103, 106}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.primal << "/" << c.second << " stick " << c.stick);
    InputRig rig;
    rig.settings.primalWheel = static_cast<WheelLanes>(c.primal);
    rig.settings.secondWheel = static_cast<WheelLanes>(c.second);
    rig.sticks.SetButton(c.stick, c.button, true);
    EXPECT_EQ(Frame(rig).Pressed(), c.slots);
  }
}

TEST(SamplePlayKeys, ShiftedLayoutMovesKeysAndHidesTheWheels) {
  InputRig rig;
  for (int b = 0; b < 6; ++b) rig.sticks.SetButton(0, b, true);  // shift
  rig.sticks.SetButton(0, 6 + 7, true);  // key 7 in the shifted layout is button 13
  rig.sticks.SetButton(0, 27, true);     // Wheel Down in the normal layout: key 19 now
  Sample s = Frame(rig);
  // Fatal on failure, since the slots below hold only for the shifted layout: key 7 is semitone
  // 43, slot 50, and key 19 is semitone 55, slot 64. No wheel slot may appear, although button 27
  // is down.
  ASSERT_TRUE(rig.km1.IsShifted());
  // Shifted: keys 0..5 are buttons 6..11 (up), key 7 = button 13, key 19 = button 27.
  std::vector<int> expected = {SemitoneToSlot(36 + 7), SemitoneToSlot(36 + 19)};
  EXPECT_EQ(s.Pressed(), expected);
}

// Values read from a damaged option.dat: every lookup stays inside the device states, sums
// do not overflow, and values that are still meaningful give the same slots as ever.
TEST(SamplePlayKeys, DamagedSettingsNeverReadOutsideTheDeviceStates) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* what;
    std::function<void(Settings&)> damage;
    std::vector<int> slots;
  };
  // Each case damages one setting while the input stays the same. Converted to bits, -1 has every
  // bit set and so selects both wheels, while INT_MIN has only the top bit and selects neither.
  // With base -10, note 0 is semitone 10, slot 11, and note 127 would be semitone 137, beyond the
  // 84 in use.
  const Case cases[] = {
      {"input base INT_MIN", [](Settings& s) { s.midiInputBase = kMin; }, {}},
      {"input base -10: note 0 is semitone 10", [](Settings& s) { s.midiInputBase = -10; }, {11}},
      {"input base 127: note 127 is semitone 0", [](Settings& s) { s.midiInputBase = 127; }, {0}},
      {"input base 128: bend entries are no notes", [](Settings& s) { s.midiInputBase = 128; }, {}},
      {"input base INT_MAX", [](Settings& s) { s.midiInputBase = kMax; }, {}},
      {"bender -1 has both wheel bits",
       [](Settings& s) { s.midiBender = static_cast<WheelLanes>(-1); },
       {103, 106}},
      {"bender INT_MIN has neither",
       [](Settings& s) { s.midiBender = static_cast<WheelLanes>(kMin); },
       {}},
      {"primal wheel -1 has both wheel bits",
       [](Settings& s) { s.primalWheel = static_cast<WheelLanes>(-1); },
       {103, 106}},
      {"key codes outside 0..255",
       [](Settings& s) {
         s.keyAssignment[10] = -1;
         s.keyAssignment[11] = kMin;
         s.keyAssignment[12] = 256;
         s.keyAssignment[13] = kMax;
         s.keyAssignment[14] = 255;  // the last real code still works
       },
       {14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputRig rig;
    // All wheel sources are off before the damage is applied, so slots 103 and 106 can come only
    // from the field the case changes.
    rig.settings.midiBender = rig.settings.primalWheel = rig.settings.secondWheel =
        WheelLanes::kNone;
    c.damage(rig.settings);
    rig.NoteOn(0, 5);
    rig.NoteOn(127, 6);
    rig.Bend(16383);
    rig.sticks.SetButton(0, 26, true);  // controller 1 Wheel Up
    for (int code = 1; code < 256; ++code) {
      // Escape is left out because its push would abort the frame, and each case expects
      // kPlayContinue.
      if (code != dik::kEscape) rig.keyDevice.Press(static_cast<uint8_t>(code));
    }
    Sample s = Frame(rig);
    EXPECT_EQ(s.Pressed(), c.slots);
    EXPECT_EQ(s.result, kPlayContinue);
  }
}

TEST(SamplePlayKeys, AllDevicesTogetherInOneFrame) {
  InputRig rig;
  // One slot from each source: the keyboard gives slot 50, note 24 is semitone 0 and gives slot 0,
  // and button 0 of stick 0 is semitone 36 and gives slot 42. Only the MIDI note brings a velocity
  // of its own.
  rig.settings.keyAssignment[50] = 48;
  rig.keyDevice.Press(48);
  rig.NoteOn(24, 33);
  rig.sticks.SetButton(0, 0, true);
  Sample s = Frame(rig);
  EXPECT_EQ(s.Pressed(), (std::vector<int>{0, 42, 50}));
  EXPECT_EQ(s.keys.velocity[0], 33);
  EXPECT_EQ(s.keys.velocity[42], kNoOwnVelocity);
}

}  // namespace
}  // namespace koravi
