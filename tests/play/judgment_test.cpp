// Judgment through whole plays: one script, scripted key presses, and the counts, gauge and
// score the play ends with. Chips sit at 2000 ms (tick 192 at 120 BPM) after a 1000 ms
// lead-in; key Z plays slot 42 (octave 3 c), X slot 44, C slot 46.
#include <gtest/gtest.h>

#include "play_fixture.h"

namespace koravi::playtest {
namespace {

constexpr const char* kHeader = "#bpm 120\n#blank 1000\n";
constexpr const char* kSound = "\"all\"[@1 v100]\n";

struct KeyLine {
  int64_t ms;
  int32_t code;
  bool down;
};

struct JudgeCase {
  const char* name;
  const char* body;  // after the key definition
  std::vector<KeyLine> keys;
  int32_t fastMiss;
  int32_t great, good, miss, judged, gauge, score;
  int32_t difficult = 2;
};

playrig::RigResult RunCase(const JudgeCase& c) {
  playrig::RigOptions o =
      Options(WriteScript(c.name, Script(kHeader, std::string(kSound) + c.body)));
  o.settings.fastMiss = c.fastMiss;
  o.settings.difficult = static_cast<Difficulty>(c.difficult);
  for (const KeyLine& k : c.keys) Key(&o, k.ms, k.code, k.down);
  return playrig::RunPlay(o);
}

// One chip, N = 1: GREAT fills the gauge (60300 gain), GOOD adds 15075, MISS takes 3000.
const JudgeCase kWindowCases[] = {
    {"great_90_early",
     "o3 r1 c4",
     {{1910, kKeyZ, true}, {1950, kKeyZ, false}},
     1,
     1,
     0,
     0,
     1,
     100000,
     1000000},
    {"good_100_early",
     "o3 r1 c4",
     {{1900, kKeyZ, true}, {1950, kKeyZ, false}},
     1,
     0,
     1,
     0,
     1,
     55075,
     500000},
    {"good_120_early",
     "o3 r1 c4",
     {{1880, kKeyZ, true}, {1950, kKeyZ, false}},
     1,
     0,
     1,
     0,
     1,
     55075,
     500000},
    {"good_159_early",
     "o3 r1 c4",
     {{1841, kKeyZ, true}, {1900, kKeyZ, false}},
     1,
     0,
     1,
     0,
     1,
     55075,
     500000},
    // 160 ms early is not taken; without Fast Miss the chip expires after its window.
    {"early_160_no_fast_miss",
     "o3 r1 c4",
     {{1840, kKeyZ, true}, {1900, kKeyZ, false}},
     0,
     0,
     0,
     1,
     1,
     37000,
     0},
    // ... and a press in time afterwards still hits it.
    {"early_160_then_on_time",
     "o3 r1 c4",
     {{1840, kKeyZ, true}, {1900, kKeyZ, false}, {2000, kKeyZ, true}, {2050, kKeyZ, false}},
     0,
     1,
     0,
     0,
     1,
     100000,
     1000000},
    // With Fast Miss the early press misses at once and the chip swallows the next press.
    {"early_160_fast_miss",
     "o3 r1 c4",
     {{1840, kKeyZ, true}, {1900, kKeyZ, false}, {2000, kKeyZ, true}, {2050, kKeyZ, false}},
     1,
     0,
     0,
     1,
     1,
     37000,
     0},
    {"great_90_late",
     "o3 r1 c4",
     {{2090, kKeyZ, true}, {2120, kKeyZ, false}},
     1,
     1,
     0,
     0,
     1,
     100000,
     1000000},
    {"good_100_late",
     "o3 r1 c4",
     {{2100, kKeyZ, true}, {2120, kKeyZ, false}},
     1,
     0,
     1,
     0,
     1,
     55075,
     500000},
    {"late_160_missed",
     "o3 r1 c4",
     {{2160, kKeyZ, true}, {2200, kKeyZ, false}},
     1,
     0,
     0,
     1,
     1,
     37000,
     0},
    {"no_press_missed", "o3 r1 c4", {}, 1, 0, 0, 1, 1, 37000, 0},
    {"wrong_key_missed",
     "o3 r1 c4",
     {{2000, kKeyX, true}, {2050, kKeyX, false}},
     1,
     0,
     0,
     1,
     1,
     37000,
     0},
    // Two chips of one lane 50 ms apart (at 120 BPM, 4.8 ticks: l40 = 4 ticks = 41 ms): one
    // press judges only the earlier one.
    {"one_press_two_chips",
     "o3 r1 c40 c4",
     {{2000, kKeyZ, true}, {2300, kKeyZ, false}},
     1,
     1,
     0,
     1,
     2,
     67300,
     500000},
};

// Long and ilong chips of two beats (1000 ms), from 2000 to 3000 ms.
const JudgeCase kHoldCases[] = {
    {"long_released_at_end",
     "o3 r1 c2[!long]",
     {{2000, kKeyZ, true}, {3000, kKeyZ, false}},
     1,
     1,
     0,
     0,
     1,
     100000,
     1000000},
    {"long_released_120_early",
     "o3 r1 c2[!long]",
     {{2000, kKeyZ, true}, {2880, kKeyZ, false}},
     1,
     0,
     1,
     0,
     1,
     55075,
     500000},
    {"long_released_200_early",
     "o3 r1 c2[!long]",
     {{2000, kKeyZ, true}, {2800, kKeyZ, false}},
     1,
     0,
     0,
     1,
     1,
     37000,
     0},
    {"long_never_released", "o3 r1 c2[!long]", {{2000, kKeyZ, true}}, 1, 0, 0, 1, 1, 37000, 0},
    // A GOOD press stays GOOD even with a perfect release.
    {"long_good_press_good",
     "o3 r1 c2[!long]",
     {{1880, kKeyZ, true}, {3000, kKeyZ, false}},
     1,
     0,
     1,
     0,
     1,
     55075,
     500000},
    {"ilong_held_past_end",
     "o3 r1 c2[!ilong]",
     {{2000, kKeyZ, true}, {3500, kKeyZ, false}},
     1,
     1,
     0,
     0,
     1,
     100000,
     1000000},
    {"ilong_released_1_early",
     "o3 r1 c2[!ilong]",
     {{2000, kKeyZ, true}, {2999, kKeyZ, false}},
     1,
     0,
     0,
     1,
     1,
     37000,
     0},
    {"ilong_good_press_held",
     "o3 r1 c2[!ilong]",
     {{1880, kKeyZ, true}, {3500, kKeyZ, false}},
     1,
     0,
     1,
     0,
     1,
     55075,
     500000},
};

// Secret chips are not counted in N and never miss, but a hit counts (the score can pass
// 1,000,000).
const JudgeCase kSecretCases[] = {
    {"secret_not_hit", "o3 r1 c4[!secret]", {}, 1, 0, 0, 0, 0, 40000, 0},
    {"secret_early_fast_miss_uncounted",
     "o3 r1 c4[!secret]",
     {{1800, kKeyZ, true}, {1850, kKeyZ, false}},
     1,
     0,
     0,
     0,
     0,
     40000,
     0},
    {"secret_and_normal_hit",
     "o3 r1 (c4 d4[!secret])4",
     {{2000, kKeyZ, true}, {2000, kKeyX, true}, {2050, kKeyZ, false}, {2050, kKeyX, false}},
     1,
     2,
     0,
     0,
     2,
     100000,
     2000000},
};

// The gauge floors: SuddenDeath from 40000 leaves 10000, then 0; on Normal, at 10000 a miss
// takes 600 (3000 / 5).
const JudgeCase kGaugeCases[] = {
    {"sudden_death_two_misses", "o3 r1 c4 d4", {}, 1, 0, 0, 2, 2, 0, 0, 5},
    {"sudden_death_one_miss", "o3 r1 c4", {}, 1, 0, 0, 1, 1, 10000, 0, 5},
    {"normal_floor_then_fifth", "o3 r1 l16 c c c c c c c c c c c", {}, 1, 0, 0, 11, 11, 9400, 0},
    {"very_hard_floor", "o3 r1 l16 c c c c c c c c", {}, 1, 0, 0, 8, 8, 10000 - 1000 * 2, 0, 4},
};

void ExpectCase(const JudgeCase& c) {
  SCOPED_TRACE(c.name);
  const playrig::RigResult r = RunCase(c);
  ASSERT_EQ(r.compileOutcome, 0) << r.compileErrors;
  EXPECT_EQ(r.ended, "song");
  EXPECT_EQ(r.state.greatCount, c.great);
  EXPECT_EQ(r.state.goodCount, c.good);
  EXPECT_EQ(r.state.missCount, c.miss);
  EXPECT_EQ(r.state.judgedCount, c.judged);
  EXPECT_EQ(r.state.gauge, c.gauge);
  EXPECT_EQ(r.state.score, c.score);
}

TEST(Judgment, WindowBoundaries) {
  for (const JudgeCase& c : kWindowCases) ExpectCase(c);
}
TEST(Judgment, LongAndIlongHolds) {
  for (const JudgeCase& c : kHoldCases) ExpectCase(c);
}
TEST(Judgment, SecretChips) {
  for (const JudgeCase& c : kSecretCases) ExpectCase(c);
}
TEST(Judgment, GaugeFloors) {
  for (const JudgeCase& c : kGaugeCases) ExpectCase(c);
}

// GREAT, GREAT, MISS, GREAT, GOOD, GREAT over six chips (N = 6): (1 + 2 x 4) x 40000 / 6 x 10
// = 600000, max great combo 2 -> 33333, max combo 3 -> 50000.
TEST(Judgment, ScoreFormulaWithMaxCombos) {
  JudgeCase c{"score_combos", "o3 r1 l4 c c c c c c", {}, 1, 4, 1, 1, 6, 0, 683333};
  const int64_t hits[] = {2000, 2500, -1, 3500, 4100, 4500};
  for (int64_t t : hits) {
    if (t < 0) continue;
    c.keys.push_back({t, kKeyZ, true});
    c.keys.push_back({t + 100, kKeyZ, false});
  }
  const playrig::RigResult r = RunCase(c);
  EXPECT_EQ(r.state.maxGreatCombo, 2);
  EXPECT_EQ(r.state.maxCombo, 3);
  EXPECT_EQ(r.state.score, 683333);
  // 40000 + 10300 x 2 = 60600, - 3000 = 57600, + 10300 = 67900, + 2575, + 10300 = 80775
  EXPECT_EQ(r.state.gauge, 80775);
}

// With N = 3 the great gain is 20300 and the good gain 5075.
TEST(Judgment, GainsFollowTheChipCount) {
  JudgeCase c{
      "gains_n3",
      "o3 r1 l4 c c c",
      {{2000, kKeyZ, true}, {2050, kKeyZ, false}, {2380, kKeyZ, true}, {2450, kKeyZ, false}},
      1,
      1,
      1,
      1,
      3,
      40000 + 20300 + 5075 - 3000,
      0};
  const playrig::RigResult r = RunCase(c);
  EXPECT_EQ(r.state.gauge, 62375);
  EXPECT_EQ(r.state.greatCount, 1);
  EXPECT_EQ(r.state.goodCount, 1);
}

// GREAT, MISS, GOOD, GREAT over four chips: each judgment writes the entry at judged x 100 / 4
// and fills the empty entries below it.
TEST(Judgment, HistoryFillsDownToTheLastEntry) {
  JudgeCase c{"history",
              "o3 r1 l4 c c c c",
              {{2000, kKeyZ, true},
               {2050, kKeyZ, false},
               {2880, kKeyZ, true},
               {2950, kKeyZ, false},
               {3500, kKeyZ, true},
               {3550, kKeyZ, false}},
              1,
              2,
              1,
              1,
              4,
              0,
              0};
  const playrig::RigResult r = RunCase(c);
  for (int i = 0; i < 100; ++i) {
    const int expected = i <= 25 ? 8 : i <= 50 ? 2 : i <= 75 ? 4 : 8;
    EXPECT_EQ(r.state.judgmentHistory[i], expected) << i;
  }
}

// Flash and judge light take the skin's times and count down by the frame time; a MISS
// lights the octave's judge light but does not flash the key; a wheel lights the group the
// skin gives it.
TEST(Judgment, FlashesAndLights) {
  playrig::RigOptions o =
      Options(WriteScript("flash", Script(kHeader, std::string(kSound) + "o3 r1 c4 c4 r4 wl-")));
  Tap(&o, 2000, kKeyZ);
  Tap(&o, 2380, kKeyZ);
  Tap(&o, 3500, kKeyDown);
  TraceDrawer drawer;
  o.drawer = &drawer;
  playrig::RunPlay(o);
  auto at = [&](int t) { return drawer.frames.at(static_cast<size_t>(t + 1000)); };
  EXPECT_EQ(at(1999).flash42, 0);
  EXPECT_EQ(at(2000).flash42, 200);  // GREAT flash of key c
  EXPECT_EQ(at(2001).flash42, 199);
  EXPECT_EQ(at(2000).light3, 300);
  EXPECT_EQ(at(2000).lightKind3, 0);
  EXPECT_EQ(at(2380).flash42, 150);  // GOOD
  EXPECT_EQ(at(2380).flashKind42, 1);
  EXPECT_EQ(at(2380).lightKind3, 1);
  EXPECT_EQ(at(3500).flash101, 200);  // the left wheel's GREAT flash
  EXPECT_EQ(at(3500).light2, 300);    // the skin's group for the left wheel
  // Fast Miss on a press 200 ms early: the light, no flash.
  playrig::RigOptions m =
      Options(WriteScript("flash_miss", Script(kHeader, std::string(kSound) + "o3 r1 c4")));
  Tap(&m, 1800, kKeyZ);
  TraceDrawer missDrawer;
  m.drawer = &missDrawer;
  playrig::RunPlay(m);
  const DrawnFrame& f = missDrawer.frames.at(2800);
  EXPECT_EQ(f.missCount, 1);
  EXPECT_EQ(f.light3, 300);
  EXPECT_EQ(f.lightKind3, 2);
  EXPECT_EQ(f.flash42, 0);
}

}  // namespace
}  // namespace koravi::playtest
