// The play loops other than NORMAL: VIEW MODE positions and playing from a position, the
// SPARTA pause and rewind, LESSON freezing. Frames are 1 ms, so frame k is drawn at
// T = k - lead-in, and TraceDrawer's frame list reads as a time line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "play_fixture.h"

namespace koravi::playtest {
namespace {

constexpr int32_t kLeadIn = 1000;
constexpr const char* kHeader = "#bpm 120\n#blank 1000\n";
constexpr const char* kSound = "\"all\"[@1 v100]\n";

playrig::RigOptions OptionsFor(const char* name, const std::string& body, int32_t mode) {
  return Options(WriteScript(name, Script(kHeader, std::string(kSound) + body)), mode);
}

const DrawnFrame& FrameAt(const TraceDrawer& d, int64_t t) {
  return d.frames.at(static_cast<size_t>(t + kLeadIn));
}

int64_t LogTime(const std::string& line) { return std::strtoll(line.c_str(), nullptr, 10); }

// ---- VIEW MODE -------------------------------------------------------------------------------

// endTick of "o3 r1 c4" is 192 + 384 = 576.
TEST(ViewMode, PositionKeysStayInsideTheSong) {
  playrig::RigOptions o = OptionsFor("view_keys", "o3 r1 c4", kModeView);
  TraceDrawer drawer;
  o.drawer = &drawer;
  Tap(&o, -900, kKeyDown);
  Tap(&o, -800, kKeyUp);
  Tap(&o, -700, kKeyRight);
  Tap(&o, -600, kKeyLeft);
  Tap(&o, -500, kKeyLeft);
  for (int64_t t : {-400, -300, -200, -100}) Tap(&o, t, kKeyRight);
  Tap(&o, -40, 209);  // Page Down: four measures back
  Tap(&o, 0, kKeyEscape);
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.ended, "leave");
  EXPECT_EQ(FrameAt(drawer, -850).tick, 0);    // Down at 0 stays at 0
  EXPECT_EQ(FrameAt(drawer, -750).tick, 24);   // Up: half a beat
  EXPECT_EQ(FrameAt(drawer, -650).tick, 216);  // Right: one measure
  EXPECT_EQ(FrameAt(drawer, -550).tick, 24);
  EXPECT_EQ(FrameAt(drawer, -450).tick, 0);
  EXPECT_EQ(FrameAt(drawer, -50).tick, 576);  // Right past the end stops at endTick
  EXPECT_EQ(FrameAt(drawer, -5).tick, 0);     // Page Down: 768 ticks back, held at 0
  EXPECT_EQ(r.state.gauge, kGaugeStart);      // VIEW MODE leaves the gauge alone
}

// Playing from 0 and stopping at song time 10417 ms (tick 1000) leaves the position at 984;
// stopping at tick 1008 keeps it.
TEST(ViewMode, StopMovesBackToHalfABeat) {
  struct Case {
    int64_t stopAt;
    int32_t position;
  } cases[] = {{10417, 984}, {10500, 1008}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAt);
    playrig::RigOptions o = OptionsFor("view_stop", "o3 l1 c c c c c c c", kModeView);
    TraceDrawer drawer;
    o.drawer = &drawer;
    Tap(&o, 0, kKeySpace);
    Tap(&o, c.stopAt, kKeySpace);
    o.limitMs = c.stopAt + 100;
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.ended, "limit");
    EXPECT_EQ(FrameAt(drawer, c.stopAt - 1).tick, (c.stopAt - 1) * 120 / 1250);
    EXPECT_EQ(FrameAt(drawer, c.stopAt + 50).tick, c.position);
    // Every chip was played for the player: nothing judged, the notes sounded.
    EXPECT_EQ(r.state.greatCount + r.state.missCount, 0);
    EXPECT_FALSE(LogLines(r, "90 3c").empty());
    EXPECT_EQ(r.state.judgmentHistory[99], kJudgePlayed);
  }
}

// The key definitions and tempo before the position are in force when playing starts there:
// channel 5 and velocity 90 from tick 192, 60 BPM from tick 384; the chip at tick 816 sounds
// 1000 ms (48 ticks at 60 BPM) after the start at tick 768.
TEST(ViewMode, PlayingFromAPositionAppliesTheSetupBeforeIt) {
  playrig::RigOptions o = OptionsFor(
      "view_setup", "\"all\"[@3 v100] r1 \"all\"[@5 v90] r1 t60 r1 r1 r4 o3 c4 c4", kModeView);
  for (int64_t t : {-900, -800, -700, -600}) Tap(&o, t, kKeyRight);  // 4 measures: 768
  Tap(&o, 0, kKeySpace);
  o.limitMs = 3000;
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_TRUE(LogLines(r, "92 3c").empty());
  const auto notes = LogLines(r, "94 3c 59");
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(LogTime(notes[0]), 1000);
}

// ---- SPARTA ----------------------------------------------------------------------------------

// The last paused frame comes pause-length after the frame of the miss: 200000 / tempo.
TEST(Sparta, PauseLengthFollowsTheTempo) {
  for (int32_t tempo : {100, 200}) {
    SCOPED_TRACE(tempo);
    playrig::RigOptions o = OptionsFor("sparta_pause", "o3 r1 c4 r1 c4", kModeSparta);
    o.tempoPercent = tempo;
    o.limitMs = 8000;
    TraceDrawer drawer;
    o.drawer = &drawer;
    playrig::RunPlay(o);
    size_t missFrame = 0, lastPaused = 0;
    for (size_t k = 0; k < drawer.frames.size(); ++k) {
      if (drawer.frames[k].missCount == 1 && missFrame == 0) missFrame = k;
      if (missFrame != 0 && drawer.frames[k].missCount == 0) {
        lastPaused = k - 1;
        break;
      }
    }
    ASSERT_NE(missFrame, 0u);
    ASSERT_NE(lastPaused, 0u);
    EXPECT_EQ(static_cast<int64_t>(lastPaused - missFrame), 200000 / tempo);
    // After the rewind the counters and gauge start again and the clock is 576 ticks before
    // the miss (tick 207 at 2161 ms): 207 - 576 = -369.
    const DrawnFrame& after = drawer.frames[lastPaused + 1];
    EXPECT_EQ(after.gauge, kGaugeStart);
    EXPECT_EQ(after.greatCount + after.goodCount, 0);
    EXPECT_LE(after.tick, -368);
    EXPECT_GE(after.tick, -370);
  }
}

// Chips every beat; the player hits those up to tick 576 and then stops. The chip at tick 624
// (6500 ms) misses at 6661 ms, tick 639: the song restarts at tick 63 (656 ms), the ten chips
// before tick 447 count as played (hidden), and the eight of them from tick 96 to 432 sound by
// themselves before the player's part resumes.
TEST(Sparta, RewindPlaysTheLeadInChipsForThePlayer) {
  playrig::RigOptions o =
      OptionsFor("sparta_rewind", "o3 l4 c c c c c c c c c c c c c c c c c c c c c", kModeSparta);
  for (int64_t t = 0; t <= 6000; t += 500) Tap(&o, t, kKeyZ, 100);
  o.limitMs = 14000;
  TraceDrawer drawer;
  o.drawer = &drawer;
  const playrig::RigResult r = playrig::RunPlay(o);
  size_t rewound = 0;
  for (size_t k = 1; k < drawer.frames.size(); ++k)
    if (drawer.frames[k].tick < drawer.frames[k - 1].tick) {
      rewound = k;
      break;
    }
  ASSERT_NE(rewound, 0u);
  const int64_t rewindT = static_cast<int64_t>(rewound) - kLeadIn;
  EXPECT_EQ(drawer.frames[rewound].judgedCount, 10);
  EXPECT_EQ(drawer.frames[rewound - 1].greatCount, 13);
  EXPECT_EQ(drawer.frames[rewound].tick, 62);  // song time 656 ms = tick 62.98
  int32_t automatic = 0;
  for (const std::string& line : LogLines(r, "90 3c")) {
    const int64_t t = LogTime(line);
    if (t > rewindT && t <= rewindT + (4500 - 656)) ++automatic;
  }
  EXPECT_EQ(automatic, 8);
}

// Setup in the m0 region is in force after a restart that lands before tick 0 as well: the
// chip at tick 192 misses at tick 207 (2161 ms), the rewind 2000 ms later restarts the clock
// at tick -369 (-3844 ms), and a press at song time 994 ms (no chip near) still sounds with
// the m0 key definition (channel 3, velocity 89); the m0 message is sent again at the rewind.
TEST(Sparta, RestartBeforeTickZeroKeepsTheM0Setup) {
  playrig::RigOptions o =
      Options(WriteScript("sparta_m0", Script(kHeader,
                                              "m0 \"all\"[@3 v90] $midi(b0 07 50)\n"
                                              "m1 o3 r1 c4 c4")),
              kModeSparta);
  Tap(&o, 9000, kKeyZ);
  o.limitMs = 9500;
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.state.missCount, 0);  // counters start again after the rewind
  EXPECT_TRUE(LogLines(r, "90 3c").empty());
  const auto notes = LogLines(r, "92 3c 59");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(LogTime(notes[0]), 9000);
  const auto messages = LogLines(r, "b0 07 50");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(LogTime(messages[0]), -kLeadIn);
  EXPECT_EQ(LogTime(messages[1]), 4162);
}

// ---- LESSON ----------------------------------------------------------------------------------

// Nobody presses: the song freezes once the chip at 2000 ms is more than 50 ms late.
TEST(Lesson, FreezesAtTheFirstLateChipForever) {
  playrig::RigOptions o = OptionsFor("lesson_freeze", "o3 r1 c4", kModeLesson);
  o.limitMs = 20000;
  TraceDrawer drawer;
  o.drawer = &drawer;
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.ended, "limit");
  EXPECT_EQ(r.state.missCount, 0);
  EXPECT_EQ(FrameAt(drawer, 3000).tick, FrameAt(drawer, 19000).tick);
  EXPECT_EQ(FrameAt(drawer, 3000).tick, 2051 * 120 / 1250);
}

// Pressing long after the chip's time hits it GREAT (the song waited), and the song goes on
// from where it froze.
TEST(Lesson, LateHitIsGreatAndTheSongContinues) {
  playrig::RigOptions o = OptionsFor("lesson_late_hit", "o3 r1 c4", kModeLesson);
  Tap(&o, 9000, kKeyZ);
  TraceDrawer drawer;
  o.drawer = &drawer;
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.ended, "song");
  EXPECT_EQ(r.state.greatCount, 1);
  EXPECT_EQ(r.state.missCount, 0);
  // Frozen from 2051 to 9001 ms: the 6000 ms song ends about 6950 ms late.
  const int64_t endT = static_cast<int64_t>(drawer.frames.size()) - kLeadIn;
  EXPECT_GE(endT, 6000 + 6940);
  EXPECT_LE(endT, 6000 + 6960);
}

// A long chip being held does not freeze the song; the next pending chip (d at 3000) does.
TEST(Lesson, HoldingALongChipDoesNotFreeze) {
  playrig::RigOptions o = OptionsFor("lesson_hold", "o3 r1 c2[!long] d4", kModeLesson);
  Key(&o, 2000, kKeyZ, true);
  Key(&o, 3000, kKeyZ, false);
  o.limitMs = 6000;
  TraceDrawer drawer;
  o.drawer = &drawer;
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.state.greatCount, 1);
  EXPECT_LT(FrameAt(drawer, 2100).tick, FrameAt(drawer, 2900).tick);
  EXPECT_EQ(FrameAt(drawer, 4000).tick, FrameAt(drawer, 5900).tick);
  EXPECT_EQ(FrameAt(drawer, 4000).tick, 3051 * 120 / 1250);
}

}  // namespace
}  // namespace koravi::playtest

namespace koravi::playtest {
namespace {

// Guide: NORMAL marks the next chord at or after the current tick; LESSON the first chord
// still pending, whatever its time. Chord c+e at tick 192 (2000 ms), d at tick 240.
TEST(Guide, NextChordInNormalFirstPendingInLesson) {
  for (int32_t mode : {kModeNormal, kModeLesson}) {
    SCOPED_TRACE(mode);
    playrig::RigOptions o = OptionsFor("guide", "o3 r1 (c4 e4)4 d4", mode);
    o.settings.guide = 1;
    Tap(&o, 2000, kKeyZ);  // c only; e stays pending (LESSON then waits for it)
    o.limitMs = 4000;
    TraceDrawer drawer;
    o.drawer = &drawer;
    playrig::RunPlay(o);
    const DrawnFrame& before = FrameAt(drawer, 1000);
    EXPECT_EQ(before.guide42 + before.guide46, 2);
    EXPECT_EQ(before.guide44, 0);
    const DrawnFrame& after = FrameAt(drawer, 2300);
    if (mode == kModeNormal) {  // tick 220: the next chord is d
      EXPECT_EQ(after.guide42 + after.guide46, 0);
      EXPECT_EQ(after.guide44, 1);
    } else {  // frozen on e: only the pending e of the first chord
      EXPECT_EQ(after.guide42, 0);
      EXPECT_EQ(after.guide46, 1);
      EXPECT_EQ(after.guide44, 0);
    }
  }
}

// A secret chip is not the player's to hit: left alone it neither pauses SPARTA nor freezes
// LESSON (either would wait forever for an invisible chip).
TEST(SecretChips, NeitherPauseSpartaNorFreezeLesson) {
  for (int32_t mode : {kModeSparta, kModeLesson}) {
    SCOPED_TRACE(mode);
    playrig::RigOptions o = OptionsFor("secret_loops", "o3 r1 c4[!secret] d4", mode);
    Tap(&o, 2500, kKeyX);
    o.limitMs = 20000;
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.ended, "song");
    EXPECT_EQ(r.state.greatCount, 1);
    EXPECT_EQ(r.state.missCount, 0);
  }
}

}  // namespace
}  // namespace koravi::playtest
