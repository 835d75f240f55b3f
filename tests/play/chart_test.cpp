// The chart apart from the play: a play only reads the compiled song, keeps its per-chip marks
// in arrays of its own, rewinds by resetting those arrays, and so any number of plays of one
// chart give what a play of a fresh compile gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "play/chip_states.h"
#include "play_fixture.h"
#include "script/compiler.h"

namespace koravi::playtest {
namespace {

constexpr int32_t kLeadIn = 1000;
constexpr const char* kHeader = "#bpm 120\n#blank 1000\n";

// Every kind of event a play acts on: sound set-up, a tempo change, normal, long, ilong,
// secret and wheel chips, an automatic note and a MIDI message.
constexpr const char* kEveryKind =
    "\"all\"[@1 v100] \"w\"[@2 v90] $midi(b0 07 64)\n"
    "o3 l4 c d e c[!long] d2[!ilong] e !s g !n a b c d !a @3 f !n g t150 c c wl wr wl+ c e g\n";

struct Chart {
  CompiledSong song;
  SongHeader header{};
};

std::unique_ptr<Chart> Compile(const std::string& name, const std::string& body) {
  auto chart = std::make_unique<Chart>();
  Settings settings{};
  SetDefaultSettings(&settings);
  ScriptErrors errors;
  CompileContext compile{chart->header, errors, ChoiceIndex(settings.difficult), nullptr};
  const int32_t outcome = CompileScriptFile(WriteScript(name, Script(kHeader, body)),
                                            settings.midiDelay, &chart->song, compile);
  EXPECT_EQ(outcome, kCompileOk) << errors.text;
  return chart;
}

// Everything a play could have changed in the chart, one line per event plus the song's own.
std::vector<std::string> Snapshot(const CompiledSong& song) {
  std::vector<std::string> lines;
  char text[kDescribeSize];
  char line[kDescribeSize + 96];
  for (const SongEvent* e : song.Events()) {
    e->Describe(text);
    const int32_t number = e->type == kEventChip ? static_cast<const ChipEvent*>(e)->number : -1;
    std::snprintf(line, sizeof(line), "%d %d %d %d %d %d|%s", e->order, e->type, e->tick, e->ms,
                  e->EndTick(), number, text);
    lines.push_back(line);
  }
  std::snprintf(line, sizeof(line), "song %d %d %d %d %d", song.musicTimeMs, song.endTick,
                song.eventCount, song.chipCount, song.ChipTotal());
  lines.push_back(line);
  return lines;
}

playrig::RigOptions ChartOptions(const Chart& chart, int32_t mode) {
  playrig::RigOptions o = Options("", mode);
  o.chart = &chart.song;
  o.chartHeader = &chart.header;
  o.useSynth = false;
  return o;
}

// The play's marks as the drawer is handed them in each frame, kept around the first rewind
// (the first frame whose tick is below the one before).
class MarksDrawer final : public PlayDrawer {
 public:
  void DrawPlayScreen(const CompiledSong&, const PlayState&, const ChipStates& chips, int32_t*,
                      int32_t tick) override {
    if (rewound) return;
    if (tick < lastTick) {
      rewound = true;
      after = chips;
      return;
    }
    before = chips;
    lastTick = tick;
  }
  bool rewound = false;
  int32_t lastTick = INT32_MIN;
  ChipStates before, after;
};

TEST(ChipStates, SizedForTheChartWithEveryChipPendingAndUndrawn) {
  const auto chart = Compile("chart_size", "o3 l4 c d !s e !n c[!long] wl");
  ChipStates chips;
  chips.SizeFor(chart->song);
  ASSERT_EQ(chips.Count(), 5);  // the secret chip has its marks too
  for (int32_t n = 0; n < chips.Count(); ++n) {
    EXPECT_EQ(chips.drawn[n], 0);
    EXPECT_EQ(chips.judgment[n], kJudgePending);
    EXPECT_EQ(chips.pendingHold[n], 0);
    EXPECT_EQ(chips.holdMark[n], 0);
    EXPECT_EQ(chart->song.Chips()[n]->number, n);
  }
}

// Chips before the rewind point keep every mark; from it on they are pending and drawn again
// without a pending hold; no hold mark changes anywhere.
TEST(ChipStates, RewindResetsExactlyTheChipsFromTheRewindPoint) {
  constexpr int32_t kCount = 5;
  for (int32_t first : {-3, 0, 2, 4, kCount, kCount + 3}) {
    ChipStates chips;
    for (int32_t n = 0; n < kCount; ++n) {
      chips.drawn.push_back(0);
      chips.judgment.push_back(n % 2 ? kJudgeGreat : kJudgeHolding);
      chips.pendingHold.push_back(kJudgeGood);
      chips.holdMark.push_back(100 + n);
      chips.hitError.push_back(-10 * n);
    }
    const ChipStates was = chips;
    chips.RewindFrom(first);
    for (int32_t n = 0; n < kCount; ++n) {
      const bool reset = n >= first;
      EXPECT_EQ(chips.drawn[n], reset ? 1 : was.drawn[n]) << first << " " << n;
      EXPECT_EQ(chips.judgment[n], reset ? kJudgePending : was.judgment[n]) << first << " " << n;
      EXPECT_EQ(chips.pendingHold[n], reset ? 0 : was.pendingHold[n]) << first << " " << n;
      EXPECT_EQ(chips.holdMark[n], was.holdMark[n]) << first << " " << n;
      EXPECT_EQ(chips.hitError[n], reset ? kNoHitError : was.hitError[n]) << first << " " << n;
    }
  }
}

// One chart through a play of every mode, the SPARTA one with a rewind and the VIEW MODE one
// with a jump: afterwards the chart is as the compile left it, event by event.
TEST(ChartAndPlay, PlaysOfEveryModeLeaveTheChartAsCompiled) {
  const auto chart = Compile("chart_const", kEveryKind);
  const std::vector<std::string> compiled = Snapshot(chart->song);
  const int32_t chips = chart->song.chipCount;
  ASSERT_GT(chips, 10);

  playrig::RigOptions autoPlay = ChartOptions(*chart, kModeAutoPlay);
  const playrig::RigResult a = playrig::RunPlay(autoPlay);
  EXPECT_EQ(a.ended, "song");
  EXPECT_EQ(a.state.greatCount, chips);
  EXPECT_EQ(Snapshot(chart->song), compiled) << "after AUTO PLAY";

  playrig::RigOptions normal = ChartOptions(*chart, kModeNormal);
  for (int64_t t = 0; t < 3000; t += 500) Tap(&normal, t, kKeyZ);
  const playrig::RigResult n = playrig::RunPlay(normal);
  EXPECT_GT(n.state.greatCount, 0);
  EXPECT_GT(n.state.missCount, 0);
  EXPECT_EQ(Snapshot(chart->song), compiled) << "after NORMAL";

  playrig::RigOptions sparta = ChartOptions(*chart, kModeSparta);
  MarksDrawer marks;
  sparta.drawer = &marks;
  sparta.limitMs = 9000;
  playrig::RunPlay(sparta);
  EXPECT_TRUE(marks.rewound);
  EXPECT_EQ(Snapshot(chart->song), compiled) << "after SPARTA";

  playrig::RigOptions view = ChartOptions(*chart, kModeView);
  Tap(&view, -900, kKeyRight);  // one measure on
  Tap(&view, -800, kKeySpace);
  Tap(&view, 1000, kKeySpace);
  Tap(&view, 1200, kKeyEscape);
  const playrig::RigResult v = playrig::RunPlay(view);
  EXPECT_EQ(v.ended, "leave");
  EXPECT_FALSE(LogLines(v, "90").empty()) << "the chips after the jump sound for the player";
  EXPECT_EQ(Snapshot(chart->song), compiled) << "after VIEW MODE";

  playrig::RigOptions lesson = ChartOptions(*chart, kModeLesson);
  lesson.limitMs = 3000;
  playrig::RunPlay(lesson);
  EXPECT_EQ(Snapshot(chart->song), compiled) << "after LESSON";
}

// Chips every beat; the player hits those up to tick 576. The long chip at tick 624 goes by
// unpressed (its hold mark becomes its own tick) and misses at tick 639: the song restarts
// with the ten chips before tick 447 played for the player and hidden, and every chip from
// there on pending and drawn again; the hold mark stays.
TEST(ChartAndPlay, SpartaRewindResetsThePlaysMarksFromTheResumePoint) {
  const auto chart = Compile("chart_rewind",
                             "\"all\"[@1 v100]\n"
                             "o3 l4 c c c c c c c c c c c c c c[!long] c c c c c");
  playrig::RigOptions o = ChartOptions(*chart, kModeSparta);
  for (int64_t t = 0; t <= 6000; t += 500) Tap(&o, t, kKeyZ, 100);
  o.limitMs = 9000;
  MarksDrawer marks;
  o.drawer = &marks;
  playrig::RunPlay(o);
  ASSERT_TRUE(marks.rewound);
  const ChipStates& b = marks.before;
  const ChipStates& a = marks.after;
  ASSERT_EQ(b.Count(), 19);
  ASSERT_EQ(a.Count(), 19);
  for (int32_t n = 0; n < 19; ++n) {
    const bool hit = n < 13;
    EXPECT_EQ(b.judgment[n], hit ? kJudgeGreat : n == 13 ? kJudgeMiss : kJudgePending) << n;
    EXPECT_EQ(b.drawn[n], hit ? 0 : 1) << n;
    const bool played = n < 10;
    EXPECT_EQ(a.judgment[n], played ? kJudgePlayed : kJudgePending) << n;
    EXPECT_EQ(a.drawn[n], played ? 0 : 1) << n;
    EXPECT_EQ(a.pendingHold[n], 0) << n;
    EXPECT_EQ(a.holdMark[n], b.holdMark[n]) << n;
  }
  EXPECT_EQ(b.holdMark[13], 624);
}

// A play that is not the first of its chart starts from nothing the first one left: both give
// what a play of a fresh compile gives, down to every MIDI message and its time.
TEST(ChartAndPlay, ASecondPlayOfOneChartEqualsTheFirst) {
  const auto chart = Compile("chart_again", kEveryKind);
  for (int32_t mode : {kModeNormal, kModeAutoPlay, kModeSparta}) {
    playrig::RigOptions o = ChartOptions(*chart, mode);
    for (int64_t t = 0; t < 4000; t += 250) Tap(&o, t, kKeyZ + (t / 250) % 3);
    o.limitMs = 12000;
    const playrig::RigResult first = playrig::RunPlay(o);
    const playrig::RigResult second = playrig::RunPlay(o);
    playrig::RigOptions fresh = o;
    fresh.chart = nullptr;
    fresh.chartHeader = nullptr;
    fresh.scriptPath = WriteScript("chart_again", Script(kHeader, kEveryKind));
    const playrig::RigResult own = playrig::RunPlay(fresh);
    EXPECT_FALSE(first.midiLog.empty()) << mode;
    EXPECT_EQ(FormatResult(second), FormatResult(first)) << mode;
    EXPECT_EQ(second.midiLog, first.midiLog) << mode;
    EXPECT_EQ(FormatResult(own), FormatResult(first)) << mode;
    EXPECT_EQ(own.midiLog, first.midiLog) << mode;
  }
}

// Two plays read one chart at the same time, each on its own thread and devices: each gives
// what it gives alone.
TEST(ChartAndPlay, TwoPlaysAtOnceShareOneChart) {
  const auto chart = Compile("chart_shared", kEveryKind);
  playrig::RigOptions player = ChartOptions(*chart, kModeNormal);
  for (int64_t t = 0; t < 4000; t += 300) Tap(&player, t, kKeyX);
  const playrig::RigOptions automatic = ChartOptions(*chart, kModeAutoPlay);
  const playrig::RigResult playerAlone = playrig::RunPlay(player);
  const playrig::RigResult automaticAlone = playrig::RunPlay(automatic);
  playrig::RigResult playerShared, automaticShared;
  std::thread other([&] { automaticShared = playrig::RunPlay(automatic); });
  playerShared = playrig::RunPlay(player);
  other.join();
  EXPECT_EQ(FormatResult(playerShared), FormatResult(playerAlone));
  EXPECT_EQ(playerShared.midiLog, playerAlone.midiLog);
  EXPECT_EQ(FormatResult(automaticShared), FormatResult(automaticAlone));
  EXPECT_EQ(automaticShared.midiLog, automaticAlone.midiLog);
  EXPECT_NE(FormatResult(playerAlone), FormatResult(automaticAlone));
}

}  // namespace
}  // namespace koravi::playtest
