// The three offsets through whole plays, and the hit errors a play leaves: the input offset
// moves judgment, the audio offset the song's MIDI messages, the display offset the drawn
// tick; the errors' histogram, median, spread and FAST/SLOW counts for scripted presses.
// Chips from 2000 ms (tick 192 at 120 BPM) after a 1000 ms lead-in; Z, X, C, V play slots 42,
// 44, 46, 48 (octave 3 c, d, e, f).
#include <gtest/gtest.h>

#include <string>

#include "play/song_clock.h"
#include "play_fixture.h"

namespace koravi::playtest {
namespace {

constexpr const char* kHeader = "#bpm 120\n#blank 1000\n";
constexpr const char* kSound = "\"all\"[@1 v100]\n";

TEST(InputOffset, IsAddedToThePressTimeBeforeJudgment) {
  // GREAT window 30 ms, GOOD window 160 ms.
  struct Case {
    const char* name;
    int32_t offset, pressedLate;
    int32_t great, good, miss, median;
  };
  const Case cases[] = {
      {"late_40_no_offset", 0, 40, 0, 1, 0, 40},
      {"late_40_offset_minus_40", -40, 40, 1, 0, 0, 0},
      {"early_40_offset_plus_40", 40, -40, 1, 0, 0, 0},
      {"late_40_offset_plus_40", 40, 40, 0, 1, 0, 80},
      // 190 ms late is past the window, but judged at 150 ms it is a GOOD, not yet a miss.
      {"late_190_no_offset", 0, 190, 0, 0, 1, 0},
      {"late_190_offset_minus_40", -40, 190, 0, 1, 0, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playrig::RigOptions o = Options(WriteScript(
        c.name, Script(std::string(kHeader) + "#greatrank 3\n", std::string(kSound) + "o3 r1 c4")));
    o.settings.inputOffset = c.offset;
    Tap(&o, 2000 + c.pressedLate, kKeyZ);
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(r.state.greatCount, c.great);
    EXPECT_EQ(r.state.goodCount, c.good);
    EXPECT_EQ(r.state.missCount, c.miss);
    EXPECT_EQ(r.state.hitErrors.count, c.miss ? 0 : 1);
    EXPECT_EQ(r.state.hitErrors.median, c.median);
    // The key sounds when it is pressed, whatever the offset.
    EXPECT_EQ(FirstLogTime(r, "90 3c"), 2000 + c.pressedLate);
  }
}

TEST(InputOffset, AutoPlayIsNotMovedByIt) {
  playrig::RigOptions o =
      Options(WriteScript("offset_auto", Script(kHeader, std::string(kSound) + "o3 r1 c4 d4 e4")),
              kModeAutoPlay);
  o.settings.inputOffset = -300;
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.state.greatCount, 3);
  EXPECT_EQ(r.state.hitErrors.count, 0);  // the play's own presses have no error
}

TEST(AudioOffset, SendsTheSongsMidiThatMuchEarlier) {
  // An automatic note (channel 2, note 0x40) at 2000 ms, one beat long, and a chip at 2500 ms
  // that the player presses on time: only the song's own sound moves.
  for (int32_t offset : {0, 120, -80, 300}) {
    SCOPED_TRACE(offset);
    playrig::RigOptions o = Options(WriteScript(
        "audio_offset", Script(kHeader, std::string(kSound) + "o3 r1 !a @2 v80 e4 !n c4")));
    o.settings.audioOffset = offset;
    Tap(&o, 2500, kKeyZ);
    const playrig::RigResult r = playrig::RunPlay(o);
    EXPECT_EQ(FirstLogTime(r, "91 40 4f"), 2000 - offset);
    EXPECT_EQ(FirstLogTime(r, "81 40"), 2500 - offset);
    EXPECT_EQ(FirstLogTime(r, "90 3c"), 2500);
    EXPECT_EQ(r.state.greatCount, 1);
  }
}

TEST(DisplayOffset, DrawsTheScreenAtTheTickThatMuchLater) {
  const std::string script =
      WriteScript("display_offset", Script(kHeader, std::string(kSound) + "o3 r1 c4 r1 d4"));
  TraceDrawer plain, ahead;
  playrig::RigOptions o = Options(script);
  o.drawer = &plain;
  playrig::RunPlay(o);
  o.drawer = &ahead;
  o.settings.displayOffset = 100;
  playrig::RunPlay(o);
  ASSERT_GT(plain.frames.size(), 3000u);
  ASSERT_EQ(ahead.frames.size(), plain.frames.size());
  // Frame k is drawn at song time k - 1000: with the offset, the tick of 100 ms later, which
  // at 120 BPM is 9.6 ticks on (so every chip is drawn that much scroll nearer its line).
  for (size_t k = 0; k + 100 < plain.frames.size(); k += 97) {
    const int32_t now = static_cast<int32_t>(k) - 1000;
    EXPECT_EQ(ahead.frames[k].tick, plain.frames[k + 100].tick) << "frame " << k;
    EXPECT_EQ(ahead.frames[k].tick, TickFromMs(0, 0, 120, now + 100));
  }
}

TEST(HitErrors, HistogramMedianSpreadAndFastSlowOfAScriptedPlay) {
  // c4 d4 e4 f4 at 2000, 2500, 3000, 3500 ms, pressed 120 early (GOOD, FAST), 20 early and
  // 30 late (GREAT), and 130 late (GOOD, SLOW); the default windows are 100 and 160 ms.
  TraceDrawer drawer;
  playrig::RigOptions o = Options(
      WriteScript("hit_errors", Script(kHeader, std::string(kSound) + "o3 r1 c4 d4 e4 f4")));
  o.drawer = &drawer;
  Tap(&o, 1880, kKeyZ);
  Tap(&o, 2480, kKeyX);
  Tap(&o, 3030, kKeyC);
  Tap(&o, 3630, kKeyV);
  const playrig::RigResult r = playrig::RunPlay(o);
  const HitErrorSummary& e = r.state.hitErrors;
  EXPECT_EQ(r.state.greatCount, 2);
  EXPECT_EQ(r.state.goodCount, 2);
  EXPECT_EQ(e.count, 4);
  EXPECT_EQ(e.median, 5);
  EXPECT_EQ(e.spread, 75);
  EXPECT_EQ(e.early, 2);
  EXPECT_EQ(e.late, 2);
  EXPECT_EQ(e.fast, 1);
  EXPECT_EQ(e.slow, 1);
  EXPECT_EQ(e.windowMs, 160);
  // 32 bins of 10 ms from -160.
  for (int32_t b = 0; b < kHitHistogramBins; ++b) {
    const int32_t expected = b == 4 || b == 14 || b == 19 || b == 29 ? 1 : 0;
    EXPECT_EQ(e.bins[b], expected) << "bin " << b;
  }
  // The light of octave 3 says FAST after the first GOOD and SLOW after the last.
  ASSERT_GT(drawer.frames.size(), 4700u);
  EXPECT_EQ(drawer.frames[1000 + 1885].lightTiming3, kTimingFast);
  EXPECT_EQ(drawer.frames[1000 + 2485].lightTiming3, 0);  // a GREAT says neither
  EXPECT_EQ(drawer.frames[1000 + 3635].lightTiming3, kTimingSlow);
  EXPECT_NE(playrig::FormatResult(r).find("history="), std::string::npos);
  EXPECT_NE(playrig::FormatResult(r).find(
                "\nhit_errors=4\nhit_median=5\nhit_spread=75\nearly=2\nlate=2\nfast=1\nslow=1\n"),
            std::string::npos);
}

}  // namespace
}  // namespace koravi::playtest
