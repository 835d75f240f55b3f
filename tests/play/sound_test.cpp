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

playrig::RigOptions OptionsFor(const char* name, const std::string& body, int32_t mode = kModeNormal) {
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
  int64_t pressAt;         // the chip is at 2000 ms
  bool midiKey;            // a MIDI key with velocity 50 (0x32) instead of Z
  int32_t midiVelocity, goodVolume, missVolume, tightJudge;
  const char* noteOn;      // expected "MS 90 3c vv"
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
    o.settings.goodVolume = c.goodVolume;
    o.settings.missVolume = c.missVolume;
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
    playrig::RigOptions o =
        Options(WriteScript("before_zero", Script(kHeader, std::string("m0 \"all\"[@1 v100]\nm1 ") + c.body)));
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
  } cases[] = {
      // One frame down: without Auto Hold the note ends at once, with it at the chip's end.
      {0, 2001, {"2000 90 3c 63", "2001 80 3c 7f"}},
      {1, 2001, {"2000 90 3c 63", "2501 80 3c 7f"}},
      // Still held in the next frame: the player takes over, the note is released and sounds
      // again as a new press.
      {1, 2100, {"2000 90 3c 63", "2001 80 3c 7f", "2001 90 3c 63", "2100 80 3c 7f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoHold * 10000 + c.releaseAt);
    playrig::RigOptions o = OptionsFor("auto_hold", "o3 r1 c4");
    o.settings.autoHold = c.autoHold;
    Key(&o, 2000, kKeyZ, true);
    Key(&o, c.releaseAt, kKeyZ, false);
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(LogLines(r, "90 3c").size() + LogLines(r, "80 3c").size(), c.expected.size());
    for (const std::string& line : c.expected) EXPECT_TRUE(Logged(r, line)) << line;
    EXPECT_EQ(r.state.greatCount, 1);
  }
}

// MIDI note 48 presses slot 28 (octave 2 c); with Auto Shift it hits the octave 3 c chip. A
// press the chip took is not also a press that no chip took: it does not sound its own lane
// (note 0x30) and is no Tight Judge MISS.
TEST(ChipPress, AutoShiftTakesTheSameKeyInAnyOctave) {
  struct Case {
    int32_t autoShift;
    int64_t at;
    int32_t great, good, miss;
    int32_t tightJudge = 0;
  } cases[] = {{1, 2000, 1, 0, 0},    {1, 1880, 0, 1, 0},    {0, 2000, 0, 0, 1},   {1, 1800, 0, 0, 1},
               {1, 2000, 1, 0, 0, 1}, {1, 1880, 0, 1, 0, 1}, {0, 2000, 0, 0, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoShift * 10000 + c.at + c.tightJudge * 100000);
    playrig::RigOptions o = OptionsFor("auto_shift", "o3 r1 c4");
    o.settings.autoShift = c.autoShift;
    o.settings.fastMiss = 0;
    o.settings.tightJudge = c.tightJudge;
    Midi(&o, c.at, 48, 64);
    Midi(&o, c.at + 30, 48, 0);
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.state.greatCount, c.great);
    EXPECT_EQ(r.state.goodCount, c.good);
    EXPECT_EQ(r.state.missCount, c.miss);
    const bool taken = c.great + c.good == 1;
    EXPECT_EQ(LogLines(r, "90 30").empty(), taken);
    EXPECT_EQ(LogLines(r, "90 3c").empty(), !taken);
  }
}

// A middle wheel chip (102) takes a press of 101 (Down arrow) or 103 (Up arrow); the right
// wheel's middle chip (105) a bend down (104 with MIDI Bender on both wheels). With Tight
// Judge the taken press is no MISS; a press that no chip takes is (a bend down also presses
// slot 101 with MIDI Bender on both wheels).
TEST(ChipPress, MiddleWheelChipTakesEitherDirection) {
  struct Case {
    const char* body;
    int32_t key;  // 0: bend down instead
    int32_t great;
    int32_t tightJudge = 0;
    int32_t tightMisses = 0;
  } cases[] = {{"r1 wl", kKeyDown, 1}, {"r1 wl", kKeyUp, 1},          {"r1 wl+", kKeyDown, 0},
               {"r1 wr", 0, 1},        {"r1 wl", kKeyDown, 1, 1, 0}, {"r1 wr", 0, 1, 1, 1},
               {"r1 wl+", kKeyDown, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.body) + std::to_string(c.key) + (c.tightJudge ? " tight" : ""));
    playrig::RigOptions o = OptionsFor("middle_wheel", c.body);
    o.settings.tightJudge = c.tightJudge;
    if (c.key != 0) {
      Tap(&o, 2000, c.key);
    } else {
      Bend(&o, 2000, 0);
      Bend(&o, 2050, 8192);
    }
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.state.greatCount, c.great);
    EXPECT_EQ(r.state.missCount, 1 - c.great + c.tightMisses);
  }
}

TEST(ChipPress, AutoWheelPressesTheChosenWheel) {
  playrig::RigOptions o = OptionsFor("auto_wheel", "r1 wl wr wl+ wr-");
  o.settings.autoWheel = 1;
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.state.greatCount, 2);
  EXPECT_EQ(r.state.missCount, 2);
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
