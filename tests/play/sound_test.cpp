// What the lanes sound and which presses the chips take: velocities, Good/Miss Volume, Tight
// Judge, Auto Hold, Auto Shift, wheels, sound seeds, waves and the silent flag, read from the
// MIDI log ("MS hex bytes"). Key definition: channel 1, velocity 99 (0x63); slot 42 sounds as
// note 0x3c.
#include <gtest/gtest.h>

#include <string>

#include "play_fixture.h"

namespace koravi::playtest {
namespace {

constexpr const char* kHeader = "#bpm 120\n#blank 1000\n";
constexpr const char* kSound = "\"all\"[@1 v100]\n";

playrig::RigOptions OptionsFor(const char* name, const std::string& body,
                               int32_t mode = kModeNormal) {
  return Options(WriteScript(name, Script(kHeader, std::string(kSound) + body)), mode);
}

bool Logged(const playrig::RigResult& r, const std::string& line) {
  for (const std::string& l : r.midiLog)
    if (l == line) return true;
  return false;
}

void KmButton(playrig::RigOptions* o, int64_t ms, int32_t controller, int32_t button, bool down) {
  playrig::InputEvent e;
  e.ms = ms;
  e.kind = playrig::InputEvent::Kind::kKm;
  e.a = controller;
  e.b = button;
  e.down = down;
  o->input.push_back(e);
}

void Bend(playrig::RigOptions* o, int64_t ms, int32_t value) {
  playrig::InputEvent e;
  e.ms = ms;
  e.kind = playrig::InputEvent::Kind::kBend;
  e.a = value;
  o->input.push_back(e);
}

struct VolumeCase {
  const char* name;
  int64_t pressAt;  // the chip is at 2000 ms
  bool midiKey;     // a MIDI key with velocity 50 (0x32) instead of Z
  int32_t midiVelocity, goodVolume, missVolume, tightJudge;
  const char* noteOn;  // expected "MS 90 3c vv"
  int32_t miss;
};

const VolumeCase kVolumeCases[] = {
    {"keyboard_great", 2000, false, 1, 0, 0, 0, "2000 90 3c 63", 0},
    {"midi_velocity_on", 2000, true, 1, 0, 0, 0, "2000 90 3c 32", 0},
    {"midi_velocity_off", 2000, true, 0, 0, 0, 0, "2000 90 3c 63", 0},
    {"good_normal", 1880, false, 1, 0, 0, 0, "1880 90 3c 63", 0},
    {"good_small", 1880, false, 1, 1, 0, 0, "1880 90 3c 42", 0},
    {"good_mute", 1880, false, 1, 2, 0, 0, "1880 90 3c 00", 0},
    {"good_small_midi", 1880, true, 1, 1, 0, 0, "1880 90 3c 21", 0},
    // A press that no chip takes sounds with the lane's own sound at the Miss Volume...
    {"untaken_normal", 500, false, 1, 0, 0, 0, "500 90 3c 63", 1},
    {"untaken_small", 500, false, 1, 0, 1, 0, "500 90 3c 42", 1},
    {"untaken_mute", 500, false, 1, 0, 2, 0, "500 90 3c 00", 1},
    {"untaken_midi", 500, true, 1, 0, 0, 0, "500 90 3c 32", 1},
    // ... and with Tight Judge it is a MISS of its own (the chip then misses as well).
    {"untaken_tight", 500, false, 1, 0, 0, 1, "500 90 3c 63", 2},
    // Only presses after song time 0 count for Tight Judge.
    {"untaken_tight_at_zero", 0, false, 1, 0, 0, 1, "0 90 3c 63", 1},
    // Too early for the chip: the chip takes the press, the lane sounds at the Miss Volume, and
    // Tight Judge counts a MISS; the chip is then hit in time.
    {"too_early_tight", 1800, false, 1, 0, 1, 1, "1800 90 3c 42", 1},
};

TEST(LaneSound, VelocityAndVolumes) {
  for (const VolumeCase& c : kVolumeCases) {
    SCOPED_TRACE(c.name);
    playrig::RigOptions o = OptionsFor(c.name, "o3 r1 c4");
    o.settings.midiVelocity = c.midiVelocity;
    o.settings.goodVolume = static_cast<HitVolume>(c.goodVolume);
    o.settings.missVolume = static_cast<HitVolume>(c.missVolume);
    o.settings.tightJudge = c.tightJudge;
    o.settings.fastMiss = 0;
    if (c.midiKey) {
      Midi(&o, c.pressAt, 60, 50);
      Midi(&o, c.pressAt + 50, 60, 0);
    } else {
      Tap(&o, c.pressAt, kKeyZ, 50);
    }
    if (std::string(c.name) == "too_early_tight") Tap(&o, 2000, kKeyZ, 50);
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_TRUE(Logged(r, c.noteOn)) << "log has no " << c.noteOn;
    EXPECT_TRUE(Logged(r, std::to_string(c.pressAt + 50) + " 80 3c 7f"));
    EXPECT_EQ(r.state.missCount, c.miss);
  }
}

// Before tick 0 (the lead-in, a SPARTA restart) a press and its release sound when they
// happen, like later ones: a hit 50 ms before a chip at tick 0 and a press that no chip takes.
TEST(LaneSound, PressesBeforeTickZeroSoundAtOnce) {
  struct Case {
    const char* body;
    int64_t pressAt;
    int32_t great;
  } cases[] = {{"o3 c4", -50, 1}, {"o3 r1 c4", -500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressAt);
    playrig::RigOptions o = Options(WriteScript(
        "before_zero", Script(kHeader, std::string("m0 \"all\"[@1 v100]\nm1 ") + c.body)));
    Tap(&o, c.pressAt, kKeyZ, 30);
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.state.greatCount, c.great);
    EXPECT_TRUE(Logged(r, std::to_string(c.pressAt) + " 90 3c 63"));
    EXPECT_TRUE(Logged(r, std::to_string(c.pressAt + 30) + " 80 3c 7f"));
  }
}

TEST(LaneSound, AutoHoldKeepsTheNoteUntilTheChipEnds) {
  struct Case {
    int32_t autoHold;
    int64_t releaseAt;
    std::vector<std::string> expected;
    bool shifted = false;
  } cases[] = {
      // One frame down: without Auto Hold the note ends at once, with it at the chip's end.
      {0, 2001, {"2000 90 3c 63", "2001 80 3c 7f"}},
      {1, 2001, {"2000 90 3c 63", "2501 80 3c 7f"}},
      // Still held in the next frame: the player takes over, the note is released and sounds
      // again as a new press.
      {1, 2100, {"2000 90 3c 63", "2001 80 3c 7f", "2001 90 3c 63", "2100 80 3c 7f"}},
      // Hit through note 48 (slot 28) with Auto Shift: the same, and with Tight Judge the held
      // lane is no fresh press in the next frame (no second note, no MISS).
      {0, 2001, {"2000 90 3c 63", "2001 80 3c 7f"}, true},
      {1, 2001, {"2000 90 3c 63", "2501 80 3c 7f"}, true},
      {1, 2100, {"2000 90 3c 63", "2501 80 3c 7f"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoHold * 10000 + c.releaseAt + (c.shifted ? 100000 : 0));
    playrig::RigOptions o = OptionsFor("auto_hold", "o3 r1 c4");
    o.settings.autoHold = c.autoHold;
    if (c.shifted) {
      o.settings.autoShift = 1;
      o.settings.tightJudge = 1;
      Midi(&o, 2000, 48, 64);
      Midi(&o, c.releaseAt, 48, 0);
    } else {
      Key(&o, 2000, kKeyZ, true);
      Key(&o, c.releaseAt, kKeyZ, false);
    }
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(LogLines(r, "90 3c").size() + LogLines(r, "80 3c").size(), c.expected.size());
    for (const std::string& line : c.expected) EXPECT_TRUE(Logged(r, line)) << line;
    EXPECT_EQ(r.state.greatCount, 1);
    if (c.shifted) {
      EXPECT_EQ(r.state.missCount, 0);
      EXPECT_TRUE(LogLines(r, "90 30").empty());
      EXPECT_TRUE(LogLines(r, "80 30").empty());
    }
  }
}

// MIDI note 48 presses slot 28 (octave 2 c); with Auto Shift it hits the octave 3 c chip. A
// press the chip took is not also a press that no chip took: it does not sound its own lane
// (note 0x30) and is no Tight Judge MISS. The chip's note ends when that press is released,
// and a long or ilong chip held through it is settled by that release; the pressed lane
// sends no note-off of its own.
TEST(ChipPress, AutoShiftTakesTheSameKeyInAnyOctave) {
  struct Case {
    const char* name;
    const char* body;
    int32_t autoShift;
    int64_t at, until;  // note 48 down and up
    int32_t great, good, miss;
    int32_t tightJudge = 0;
    int32_t midiVelocity = 0;
    std::vector<std::string> expected = {};  // also logged (besides the presses)
  } cases[] = {
      {"great", "o3 r1 c4", 1, 2000, 2030, 1, 0, 0},
      {"good", "o3 r1 c4", 1, 1880, 1910, 0, 1, 0},
      {"off", "o3 r1 c4", 0, 2000, 2030, 0, 0, 1},
      {"too_early", "o3 r1 c4", 1, 1800, 1830, 0, 0, 1},
      {"great_tight", "o3 r1 c4", 1, 2000, 2030, 1, 0, 0, 1},
      {"good_tight", "o3 r1 c4", 1, 1880, 1910, 0, 1, 0, 1},
      {"off_tight", "o3 r1 c4", 0, 2000, 2030, 0, 0, 2, 1},
      // The note lasts as long as the key is held, past the chip's own length.
      {"held_long", "o3 r1 c4", 1, 2000, 2700, 1, 0, 0, 0, 0, {"2000 90 3c 63", "2700 80 3c 7f"}},
      // The press's own velocity, not whatever the chip's lane last had.
      {"midi_velocity",
       "o3 r1 c4",
       1,
       2000,
       2030,
       1,
       0,
       0,
       0,
       1,
       {"2000 90 3c 40", "2030 80 3c 7f"}},
      // A release list sounds at the release of the key that hit the chip, with that key's
      // velocity (as on the chip's own lane).
      {"release_seed", "o3 r1 c4{/e}", 1, 2000, 2300, 1, 0, 0, 0, 0, {"2300 90 40 40"}},
      // Long and ilong chips of 1000 ms from 2000: the hold follows the key that hit them.
      {"long_released_at_end", "o3 r1 c2[!long]", 1, 2000, 3000, 1, 0, 0, 0, 0, {"3000 80 3c 7f"}},
      {"long_released_200_early",
       "o3 r1 c2[!long]",
       1,
       2000,
       2800,
       0,
       0,
       1,
       0,
       0,
       {"2800 80 3c 7f"}},
      {"ilong_released_early", "o3 r1 c2[!ilong]", 1, 2000, 2500, 0, 0, 1, 0, 0, {"2500 80 3c 7f"}},
      {"ilong_held_past_end", "o3 r1 c2[!ilong]", 1, 2000, 3500, 1, 0, 0, 0, 0, {"3500 80 3c 7f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playrig::RigOptions o = OptionsFor("auto_shift", c.body);
    o.settings.autoShift = c.autoShift;
    o.settings.fastMiss = 0;
    o.settings.tightJudge = c.tightJudge;
    o.settings.midiVelocity = c.midiVelocity;
    Midi(&o, c.at, 48, 64);
    Midi(&o, c.until, 48, 0);
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.state.greatCount, c.great);
    EXPECT_EQ(r.state.goodCount, c.good);
    EXPECT_EQ(r.state.missCount, c.miss);
    const bool taken = c.autoShift == 1 && c.at > 1800;
    EXPECT_EQ(LogLines(r, "90 30").empty(), taken);
    // A chip with a sound seed plays its lists instead of the plain note.
    const bool plain = std::string(c.body).find('{') == std::string::npos;
    EXPECT_EQ(LogLines(r, "90 3c").empty(), !taken || !plain);
    // Exactly one note-off, on the lane that sounded, at the release of the key.
    const std::string off = std::to_string(c.until) + (taken ? " 80 3c 7f" : " 80 30 7f");
    EXPECT_EQ(LogLines(r, "80 30").size() + LogLines(r, "80 3c").size(), plain ? 1u : 0u);
    if (plain) {
      EXPECT_TRUE(Logged(r, off)) << off;
    }
    for (const std::string& line : c.expected) EXPECT_TRUE(Logged(r, line)) << line;
  }
}

// Two presses take chips of one lane: the note lasts until the later of them is released.
// A press of the chip's own key while the note sounds ends it and sounds anew.
TEST(ChipPress, AutoShiftNoteEndsWithTheLastPressThatHoldsIt) {
  struct Case {
    const char* name;
    std::vector<std::string> expected;  // every note line of slot 42 (0x3c)
  } cases[] = {
      {"two_octaves", {"2000 90 3c 63", "2500 90 3c 63", "2900 80 3c 7f"}},
      {"own_key", {"2000 90 3c 63", "2500 80 3c 7f", "2500 90 3c 63", "2550 80 3c 7f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playrig::RigOptions o = OptionsFor("auto_shift_two", "o3 r1 c4 c4");
    o.settings.autoShift = 1;
    Midi(&o, 2000, 48, 64);  // slot 28
    if (std::string(c.name) == "two_octaves") {
      Midi(&o, 2500, 72, 64);  // slot 56
      Midi(&o, 2600, 48, 0);
      Midi(&o, 2900, 72, 0);
    } else {
      Tap(&o, 2500, kKeyZ, 50);  // slot 42 itself
      Midi(&o, 2700, 48, 0);
    }
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.state.greatCount, 2);
    std::vector<std::string> lines = LogLines(r, "90 3c");
    const std::vector<std::string> offs = LogLines(r, "80 3c");
    lines.insert(lines.end(), offs.begin(), offs.end());
    EXPECT_EQ(lines.size(), c.expected.size());
    for (const std::string& line : c.expected) EXPECT_TRUE(Logged(r, line)) << line;
    EXPECT_TRUE(LogLines(r, "80 30").empty());
    EXPECT_TRUE(LogLines(r, "80 48").empty());
  }
}

// A middle wheel chip (102) takes a press of 101 (Down arrow) or 103 (Up arrow); the right
// wheel's middle chip (105) a bend down (104 with MIDI Bender on both wheels). With Tight
// Judge the taken press is no MISS; a press that no chip takes is (a bend down also presses
// slot 101 with MIDI Bender on both wheels). A wheel chip's release list sounds when the
// neighbour's press that hit it is released.
TEST(ChipPress, MiddleWheelChipTakesEitherDirection) {
  struct Case {
    const char* body;
    int32_t key;  // 0: bend down instead
    int32_t great;
    int32_t tightJudge = 0;
    int32_t tightMisses = 0;
    const char* released = nullptr;  // a log line expected at the release (2050)
  } cases[] = {{"r1 wl", kKeyDown, 1},
               {"r1 wl", kKeyUp, 1},
               {"r1 wl+", kKeyDown, 0},
               {"r1 wr", 0, 1},
               {"r1 wl", kKeyDown, 1, 1, 0},
               {"r1 wr", 0, 1, 1, 1},
               {"r1 wl+", kKeyDown, 0, 1, 1},
               {"r1 wl{/e}", kKeyDown, 1, 0, 0, "2050 90 40 63"},
               {"r1 wr{/e}", 0, 1, 0, 0, "2050 90 40 63"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.body) + std::to_string(c.key) + (c.tightJudge ? " tight" : ""));
    playrig::RigOptions o = OptionsFor("middle_wheel", c.body);
    o.settings.tightJudge = c.tightJudge;
    if (c.key != 0) {
      Tap(&o, 2000, c.key, 50);
    } else {
      Bend(&o, 2000, 0);
      Bend(&o, 2050, 8192);
    }
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.state.greatCount, c.great);
    EXPECT_EQ(r.state.missCount, 1 - c.great + c.tightMisses);
    if (c.released != nullptr) {
      EXPECT_TRUE(Logged(r, c.released)) << c.released;
      EXPECT_EQ(LogLines(r, "90 40").size(), 1u);
    }
  }
}

// Auto Wheel presses the chips of the chosen wheels only: bit 0 the left wheel, bit 1 the
// right. The second song has every chip of both wheels, four on the left and three on the
// right, so each setting has counts of its own.
TEST(ChipPress, AutoWheelPressesTheChosenWheel) {
  struct Case {
    const char* body;
    WheelLanes autoWheel;
    int32_t great;
    int32_t miss;
  } cases[] = {{"r1 wl wr wl+ wr-", WheelLanes::kLeft, 2, 2},
               {"r1 wl- wl wl+ wr- wr wr+ wl", WheelLanes::kNone, 0, 7},
               {"r1 wl- wl wl+ wr- wr wr+ wl", WheelLanes::kLeft, 4, 3},
               {"r1 wl- wl wl+ wr- wr wr+ wl", WheelLanes::kRight, 3, 4},
               {"r1 wl- wl wl+ wr- wr wr+ wl", WheelLanes::kBoth, 7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.body) + " Auto Wheel " + std::to_string(WheelBits(c.autoWheel)));
    playrig::RigOptions o = OptionsFor("auto_wheel", c.body);
    o.settings.autoWheel = c.autoWheel;
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.state.greatCount, c.great);
    EXPECT_EQ(r.state.missCount, c.miss);
  }
}

// KM key 0 of controller 1 is octave 3 c.
TEST(ChipPress, KmControllerKeysPlay) {
  for (int32_t km : {0, 1}) {
    playrig::RigOptions o = OptionsFor("km", "o3 r1 c4");
    o.settings.kmController = km;
    KmButton(&o, 2000, 1, 0, true);
    KmButton(&o, 2050, 1, 0, false);
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.state.greatCount, km);
  }
}

// A sound seed replaces the plain note: {e} sounds note 0x40 at the press; a wave seed and a
// wave event start their waves.
TEST(LaneSound, SeedsAndWaves) {
  playrig::RigOptions o = OptionsFor("seeds", "o3 r1 c4{e} r4 $wave(5) c4{$wave(3)}");
  Tap(&o, 2000, kKeyZ);
  Tap(&o, 3000, kKeyZ);
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.state.greatCount, 2);
  EXPECT_TRUE(Logged(r, "2000 90 40 63"));
  EXPECT_TRUE(LogLines(r, "90 3c").empty());
  EXPECT_TRUE(Logged(r, "3000 wave 5"));
  EXPECT_TRUE(Logged(r, "3000 wave 3"));
}

TEST(LaneSound, SilentDropsAutomaticNotesOnly) {
  for (int32_t silent : {0, 1}) {
    playrig::RigOptions o = OptionsFor("silent", "o3 r1 !a @2 v80 e4 !n c4", kModeAutoPlay);
    o.request.silent = silent;
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(LogLines(r, "91 40 4f").size(), silent ? 0u : 1u);
    EXPECT_EQ(LogLines(r, "90 3c").size(), 1u);
  }
}

// A key definition of one key changes only that lane.
TEST(LaneSound, KeyDefinitionRanges) {
  playrig::RigOptions o = OptionsFor("keydef_range", "\"3d\"[@4 v50 s12] o3 r1 (c4 d4)");
  Tap(&o, 2000, kKeyZ);
  Tap(&o, 2000, kKeyX);
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_TRUE(Logged(r, "2000 90 3c 63"));  // c keeps the "all" definition
  EXPECT_TRUE(Logged(r, "2000 93 4a 31"));  // d: channel 4, velocity 49, an octave up
}

}  // namespace
}  // namespace koravi::playtest
