// The play driver through whole plays: the song clock and tempo percent, the event cursor at
// frame boundaries and in the m0 region, tempo changes, aborts, the MIDI output bracket, the
// start of a play (skin, Shift) and AUTO PLAY over whole songs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "play_fixture.h"

namespace koravi::playtest {
namespace {

constexpr const char* kHeader = "#bpm 120\n#blank 1000\n";
constexpr const char* kSound = "\"all\"[@1 v100]\n";

playrig::RigOptions OptionsFor(const char* name, const std::string& body,
                               int32_t mode = kModeNormal, const std::string& header = kHeader) {
  return Options(WriteScript(name, Script(header, std::string(kSound) + body)), mode);
}

TEST(SongClock, HalfTempoRunsAtHalfSpeedAfterAFullLeadIn) {
  playrig::RigOptions o = OptionsFor("tempo50", "o3 r1 c4", kModeAutoPlay);
  o.tempoPercent = 50;
  TraceDrawer drawer;
  o.drawer = &drawer;
  const playrig::RigResult r = playrig::RunPlay(o);
  // The timer starts at -1000 real ms, so the song starts at -500 ms = tick -48.
  ASSERT_FALSE(drawer.frames.empty());
  EXPECT_EQ(drawer.frames.front().tick, -48);
  // The chip at song 2000 ms is reached 4000 real ms after the end of the lead-in.
  EXPECT_EQ(FirstLogTime(r, "90 3c"), 4000);
  EXPECT_EQ(r.state.greatCount, 1);
  EXPECT_EQ(r.state.score, 1000000);
}

// An event runs once, in the first frame whose song time reaches it: with 10 ms frames the
// frame at exactly 2000 ms runs it (and the next frame, whose previous time is 2000, does not);
// with 7 ms frames the first frame after it does.
TEST(EventCursor, EventAtPreviousAndCurrentFrameTime) {
  struct Case {
    int32_t frameMs;
    int64_t expected;
  } cases[] = {{10, 2000}, {7, 2003}, {1, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameMs);
    playrig::RigOptions o = OptionsFor("event_frames", "r1 $midi(b0 07 64)");
    o.frameMs = c.frameMs;
    const playrig::RigResult r = playrig::RunPlay(o);
    const auto lines = LogLines(r, "b0 07 64");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::strtoll(lines[0].c_str(), nullptr, 10), c.expected);
  }
}

TEST(EventCursor, M0RegionRunsInTheFirstFrameAfterTheReset) {
  playrig::RigOptions o = OptionsFor("m0", "m0 $midi(b0 07 50)\nm1 r1 $midi(b0 07 51)", kModeNormal,
                                     std::string(kHeader) + "#songfile XG\n");
  const playrig::RigResult r = playrig::RunPlay(o);
  ASSERT_GE(r.midiLog.size(), 3u);
  EXPECT_EQ(r.midiLog[0], "-1000 f0 43 10 4c 00 00 7e 00 f7");
  EXPECT_EQ(r.midiLog[1], "-1000 b0 07 50");
  EXPECT_EQ(LogLines(r, "b0 07 50").size(), 1u);
  EXPECT_EQ(FirstLogTime(r, "b0 07 51"), 2000);
}

// A tempo set in the m0 region keeps the song clock's ticks where the compile put them, so
// the gauge history (by tick) is written all along the song.
TEST(EventCursor, TempoInTheM0RegionKeepsTheTickClock) {
  playrig::RigOptions o = OptionsFor("m0_tempo", "m0 t60\nm1 o3 c1 c1", kModeAutoPlay);
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.state.greatCount, 2);
  EXPECT_EQ(r.state.bpm, 60);
  EXPECT_EQ(r.state.gaugeHistory[0], 70);  // 40000 + 60000 / 2 + 300 after the first chip
  EXPECT_EQ(r.state.gaugeHistory[99], 100);
}

// A chip 48 ticks after a change to 60 BPM lies 1000 ms after the change.
TEST(EventCursor, TempoChangeMovesLaterChips) {
  playrig::RigOptions autoPlay = OptionsFor("tempo_change", "o3 r1 t60 r4 c4", kModeAutoPlay);
  const playrig::RigResult a = playrig::RunPlay(autoPlay);
  EXPECT_EQ(FirstLogTime(a, "90 3c"), 3000);
  EXPECT_EQ(a.state.greatCount, 1);

  playrig::RigOptions normal = OptionsFor("tempo_change", "o3 r1 t60 r4 c4");
  Tap(&normal, 2930, kKeyZ);  // 70 ms early: GREAT only if the chip is at 3000
  const playrig::RigResult n = playrig::RunPlay(normal);
  EXPECT_EQ(n.state.greatCount, 1);
  EXPECT_EQ(n.state.bpm, 60);
}

// Escape ends every mode as an abort. NORMAL marks the gauge only while chips are left (the
// frame right after the last judgment still has its judge cursor on that chip, and the play
// is then finished, not aborted); SPARTA and LESSON always mark it. The counters stay.
TEST(Abort, TheGaugeIsMarkedByModeAndByWhatIsLeft) {
  struct Case {
    const char* name;
    int32_t mode;
    const char* body;
    int64_t escapeAt;
    int32_t gauge;
  } cases[] = {
      {"normal_unjudged", kModeNormal, "o3 r1 c4 r1 c4", 2500, kGaugeAborted},
      {"normal_judged", kModeNormal, "o3 r1 c4", 2001, 100000},
      {"sparta", kModeSparta, "o3 r1 c4", 2500, kGaugeAborted},
      {"lesson", kModeLesson, "o3 r1 c4", 2500, kGaugeAborted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playrig::RigOptions o = OptionsFor((std::string("abort_") + c.name).c_str(), c.body, c.mode);
    Tap(&o, 2000, kKeyZ);
    Tap(&o, c.escapeAt, kKeyEscape);
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.ended, "abort");
    EXPECT_EQ(r.state.gauge, c.gauge);
    EXPECT_EQ(r.state.greatCount, 1);
  }
}

TEST(Abort, ThirteenMidiNotesAbortTwelveDoNot) {
  for (int32_t held : {12, 13}) {
    SCOPED_TRACE(held);
    playrig::RigOptions o = OptionsFor("abort_midi", "o3 r1 c4 r1 c4");
    for (int32_t i = 0; i < held; ++i) Midi(&o, 1000, 60 + i, 64);
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.ended, held == 13 ? "abort" : "song");
  }
}

// Frames per second = 8000 / the last eight frame times.
TEST(FrameMeter, FromTheLastEightFrames) {
  struct Case {
    int32_t frameMs, fps;
  } cases[] = {{1, 1000}, {16, 62}, {7, 142}};
  for (const Case& c : cases) {
    playrig::RigOptions o = OptionsFor("fps", "o3 r1 c4", kModeAutoPlay);
    o.frameMs = c.frameMs;
    EXPECT_EQ(playrig::RunPlay(o).state.framesPerSecond, c.fps);
  }
}

TEST(ForceTerminate, SuddenDeathEndsThePlayAfterTwoMisses) {
  playrig::RigOptions o = OptionsFor("force_terminate", "o3 r1 l4 c c c c");
  o.settings.forceTerminate = 1;
  o.settings.difficult = Difficulty::kSuddenDeath;
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.ended, "song");
  EXPECT_EQ(r.state.missCount, 2);
  EXPECT_EQ(r.state.gauge, 0);
  EXPECT_EQ(r.state.judgedCount, 2);
}

TEST(PlayBracket, ResetFirstAndSixteenAllSoundOffLast) {
  playrig::RigOptions o =
      OptionsFor("bracket", "o3 r1 c4", kModeAutoPlay, std::string(kHeader) + "#songfile GS\n");
  const playrig::RigResult r = playrig::RunPlay(o);
  ASSERT_GE(r.midiLog.size(), 17u);
  EXPECT_EQ(r.midiLog.front(), "-1000 f0 41 10 42 12 40 00 7f 00 41 f7");
  const size_t tail = r.midiLog.size() - 16;
  for (int ch = 0; ch < 16; ++ch) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "b%x 78 00", ch);
    const std::string& line = r.midiLog[tail + ch];
    EXPECT_EQ(line.substr(line.find(' ') + 1), expected);
  }
}

TEST(PlayBracket, NoResetWithoutHeaderAndNothingWithMidiOutputOff) {
  playrig::RigOptions o = OptionsFor("no_reset", "o3 r1 c4", kModeAutoPlay);
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_TRUE(LogLines(r, "f0").empty());
  EXPECT_FALSE(LogLines(r, "90 3c").empty());

  o.settings.midiOutput = 0;
  const playrig::RigResult off = playrig::RunPlay(o);
  EXPECT_TRUE(off.midiLog.empty());
  EXPECT_EQ(off.state.greatCount, 1);
}

// A song without keyboard chips (lowest octave 7, highest 0) takes the two-octave skin.
TEST(StartPlay, SkinFollowsTheSongsOctaves) {
  struct Case {
    const char* body;
    const char* skin;
  } cases[] = {{"o3 c o4 c", "skin\\def2oct.txt"},
               {"o2 c o4 c", "skin\\defwide.txt"},
               {"o3 c o5 c", "skin\\defwide.txt"},
               {"wl wr", "skin\\def2oct.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    playrig::RigOptions o = OptionsFor("skin", c.body, kModeAutoPlay);
    TraceDrawer drawer;
    o.drawer = &drawer;
    playrig::RunPlay(o);
    ASSERT_EQ(drawer.skins.size(), 1u);
    EXPECT_EQ(drawer.skins[0], c.skin);
  }
}

TEST(StartPlay, ShiftTurnsNormalIntoSpartaOrLesson) {
  struct Case {
    int32_t mode;
    std::vector<uint8_t> held;
    int32_t expected;
  } cases[] = {{kModeNormal, {}, kModeNormal},
               {kModeNormal, {kKeyLShift}, kModeSparta},
               {kModeNormal, {kKeyRShift}, kModeLesson},
               {kModeNormal, {kKeyLShift, kKeyRShift}, kModeLesson},
               {kModeAutoPlay, {kKeyLShift}, kModeAutoPlay}};
  for (const Case& c : cases) {
    playrig::RigOptions o = OptionsFor("shift", "o3 r1 c4", c.mode);
    o.keysHeldAtStart = c.held;
    o.limitMs = 0;
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.outcome.mode, c.expected);
  }
}

TEST(StartPlay, ModesThatStartNoPlay) {
  for (int32_t mode : {3, 5, 6, 9}) {
    playrig::RigOptions o = OptionsFor("no_play", "o3 r1 c4", mode);
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_FALSE(r.outcome.started);
    EXPECT_TRUE(r.midiLog.empty());
  }
}

void ExpectPerfectAutoPlay(const std::string& path) {
  SCOPED_TRACE(path);
  playrig::RigOptions o = Options(path, kModeAutoPlay);
  const playrig::RigResult r = playrig::RunPlay(o);
  ASSERT_EQ(r.compileOutcome, 0) << r.compileErrors;
  EXPECT_EQ(r.ended, "song");
  EXPECT_GT(r.chips, 0);
  EXPECT_EQ(r.state.greatCount, r.chips);
  EXPECT_EQ(r.state.goodCount, 0);
  EXPECT_EQ(r.state.missCount, 0);
  EXPECT_EQ(r.state.maxCombo, r.chips);
  EXPECT_EQ(r.state.score, 1000000);
  EXPECT_EQ(r.state.gauge, 100000);
  for (int32_t v : r.state.judgmentHistory) EXPECT_EQ(v, kJudgeGreat);
  EXPECT_EQ(r.state.gaugeHistory[99], 100);
}

TEST(AutoPlay, EveryChipGreatOnTheDemoSongs) {
  for (const char* song : {"mary_lamb", "ode_to_joy", "twinkle"})
    ExpectPerfectAutoPlay(std::string(KORAVI_SOURCE_DIR) + "/content/songs/" + song + "/" + song +
                          ".pms");
}

// Chords, long and ilong chips, wheels, a tempo change, chips on the first tick and close
// repeats on one lane.
TEST(AutoPlay, EveryChipGreatOnMixedChips) {
  const std::string body =
      "o3 l4 c (ceg)4 c2[!long] d2[!ilong] wl wr wl+ wr- t150 l16 c c c c e e e e "
      "(c2[!long] e4 g4) o5 c o1 c o6 b o0 c #";
  ExpectPerfectAutoPlay(
      WriteScript("auto_mixed", Script("#bpm 120\n", std::string(kSound) + body)));
}

}  // namespace
}  // namespace koravi::playtest

namespace koravi::playtest {
namespace {

// A chip without length at song time 0 would get the auto-hold time 0, which means "none",
// and AUTO PLAY would miss it; it is held for 1 ms instead.
TEST(AutoPlay, ChipWithoutLengthAtTimeZero) {
  playrig::RigOptions o =
      Options(WriteScript("gate0", Script("", "\"all\"[@1 v100]\n$gt(0) o3 c4 d4")), kModeAutoPlay);
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.state.greatCount, 2);
  EXPECT_EQ(r.state.missCount, 0);
}

}  // namespace
}  // namespace koravi::playtest
