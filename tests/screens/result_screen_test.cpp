// The result screen on the headless platform: what it stores and when, the count-up, the
// banners and graphs as pixels, and the input rules once the count-up is done.
//
// The test images encode in every pixel where it came from (image, x, y), so a probe of the
// frame says exactly which piece of which image was drawn there.
#include "screens/result_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_joystick.h"
#include "platform/headless/headless_midi.h"
#include "platform/headless/headless_platform.h"
#include "platform/input_devices.h"
#include "records/day_number.h"
#include "screens/screen_layouts.h"
#include "settings/option_file_bytes.h"

namespace koravi {
namespace {

namespace dik = platform::dik;
using platform::Plane;

constexpr uint32_t kObjectsTag = 0x800000;
constexpr uint32_t kLettersTag = 0x400000;
constexpr uint32_t kBackColour = 0x123456;  // no tag bit: never mistaken for a piece
const int32_t kToday = DayNumber(4, 2);
constexpr const ResultLayout& kR = kResultLayout;

Plane EncodedPlane(int32_t w, int32_t h, uint32_t tag) {
  Plane p;
  p.Create(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p.SetPixel(x, y, tag | static_cast<uint32_t>(y) << 10 | x);
  return p;
}

struct Source {
  char image = ' ';  // 'o' result parts, 'l' labels, 'b' background, '?' other
  int32_t x = 0, y = 0;
  bool operator==(const Source& o) const { return image == o.image && x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& os, const Source& s) {
  return os << s.image << "(" << s.x << ", " << s.y << ")";
}

Source SourceAt(const Plane& frame, int32_t x, int32_t y) {
  const uint32_t p = frame.Pixel(x, y);
  if (p == kBackColour) return {'b', 0, 0};
  const int32_t sx = static_cast<int32_t>(p & 0x3FF), sy = static_cast<int32_t>(p >> 10 & 0x3FF);
  if (p & kObjectsTag) return {'o', sx, sy};
  if (p & kLettersTag) return {'l', sx, sy};
  return {'?', 0, 0};
}

// The seven cells of a "%7d" number at (x, y): digits as drawn, a blank where none is.
std::string NumberAt(const Plane& frame, int32_t x, int32_t y) {
  std::string text;
  for (int32_t i = 0; i < 7; ++i) {
    const Source s = SourceAt(frame, x + 16 * i + 8, y + 10);
    const bool digit =
        s.image == 'l' && s.x >= 80 && s.x < 160 && (s.y < 20 || (s.y >= 32 && s.y < 52));
    text += digit ? static_cast<char>('0' + (s.x - 80) / 16 + (s.y >= 32 ? 5 : 0)) : ' ';
  }
  return text;
}

PlayState State(int32_t gauge, int32_t score, int32_t great = 0) {
  PlayState s{};
  s.gauge = gauge;
  s.score = score;
  s.greatCount = great;
  s.goodCount = 12;
  s.missCount = 3;
  s.maxCombo = 40;
  s.maxGreatCombo = 30;
  return s;
}

PlayRequest Request(int32_t mode = kModeNormal, int32_t tempo = 100) {
  PlayRequest r;
  r.mode = mode;
  r.tempoPercent = tempo;
  return r;
}

class ResultScreenTest : public ::testing::Test {
 protected:
  ResultScreenTest()
      : midiPorts({"keys"}),
        keyboard(hp.keyboard),
        midi(midiPorts),
        km1(joysticks),
        km2(joysticks),
        objects(EncodedPlane(640, 480, kObjectsTag)),
        letters(EncodedPlane(160, 200, kLettersTag)) {
    SetDefaultSettings(&settings);
    settings.sleep = 0;
    objects.SetColorKey(0);
    back.Create(640, 480);
    back.Clear(kBackColour);
    back.SetColorKey(0);
    joysticks.Add(40);
    km1.FindKmController(-1);
    midi.OpenAll();
    hp.app.SetPumpHook([this] { OnPump(); });
    ReleaseEverything();
  }
  ~ResultScreenTest() override { hp.app.SetPumpHook(nullptr); }

  ResultScreen Screen() {
    const FrameParts frame{hp.app, hp.display, *clock, InputDevices{keyboard, midi, km1, km2},
                           settings};
    return ResultScreen({frame, objects, back, letters, book, hp.keyboard, &text}, "Song",
                        "song.pms");
  }
  // Shows the result; `at[n]` runs after the n-th present, frames listed in `keep` are kept.
  // Past `limit` presents the window closes (the screen then leaves with 0).
  // Presents count from the start of this Show. Unless `keepDevices`, every device starts
  // up, as after a play with nothing held.
  AfterResult Show(const PlayState& state, const PlayRequest& request, bool keepDevices = false,
                   int64_t limit = 400) {
    EXPECT_TRUE(hp.app.IsRunning());
    if (!keepDevices) ReleaseEverything();
    limit_ = limit;
    base_ = hp.display.PresentCount();
    kept.clear();
    ResultScreen screen = Screen();
    return screen.ShowResult(state, request);
  }
  void OnPump() {
    const int64_t n = Presents();
    if (keep.count(n)) kept[n] = hp.display.LastFrame();
    if (auto it = at.find(n); it != at.end()) it->second();
    if (n >= limit_) hp.app.RequestQuit();
  }
  int64_t Presents() const { return hp.display.PresentCount() - base_; }
  // Every device up and read once, as after a play with nothing held.
  void ReleaseEverything() {
    hp.keyboard.ReleaseAll();
    joysticks.ReleaseAllButtons(0);
    for (int32_t note = 0; note < 128; ++note) midiPorts.Send(0, 0x80 | note << 8);
    keyboard.Update();
    midi.Update();
    km1.Update();
  }

  platform::HeadlessPlatform hp{"/dev/null"};
  platform::ScriptedMidiInputPorts midiPorts;
  platform::VirtualJoystickSystem joysticks;
  KeyboardInput keyboard;
  MidiKeyboardInput midi;
  KmController km1, km2;
  Settings settings{};
  Plane objects, letters, back;
  ClearRecords clearRecords;
  PlayHistory history;
  ClearRecordBook book{clearRecords, history, [] { return kToday; }};
  platform::Clock* clock = &hp.clock;  // the frame's pause goes here
  // Remembers every line written, and draws it with the headless box glyphs.
  struct Lines final : platform::TextRenderer {
    explicit Lines(platform::TextRenderer& to) : inner(to) {}
    void Draw(Plane& dst, int32_t x, int32_t y, std::string_view sjis,
              const platform::TextStyle& style) override {
      lines.emplace_back(sjis);
      spans.push_back({x, x + inner.Measure(sjis, style).width});
      inner.Draw(dst, x, y, sjis, style);
    }
    platform::TextSize Measure(std::string_view sjis, const platform::TextStyle& style) override {
      return inner.Measure(sjis, style);
    }
    platform::TextRenderer& inner;
    std::vector<std::string> lines;
    std::vector<std::pair<int32_t, int32_t>> spans;  // of each line: its left and right edge
  } text{hp.text};
  std::map<int64_t, std::function<void()>> at;
  std::map<int64_t, bool> keep;
  std::map<int64_t, Plane> kept;
  int64_t limit_ = 400;
  int64_t base_ = 0;

  void Keep(int64_t frame) { keep[frame] = true; }
  void TapAfter(int64_t frame, uint8_t code) {
    at[frame] = [this, code] { hp.keyboard.Tap(code); };
  }
};

// The clear line, the banner of the ending and what a storable play counts.
TEST_F(ResultScreenTest, ClearAtSeventyThousandAndNotBelow) {
  struct Case {
    int32_t gauge;
    const char* what;
    int32_t bannerTop;  // in the result parts
    int32_t clears;
  };
  const Case cases[] = {
      {70000, "cleared", 310, 1}, {100000, "cleared", 310, 1}, {69999, "failed", 365, 0},
      {0, "failed", 365, 0},      {-1, "aborted", 420, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gauge);
    clearRecords.Clear();
    Keep(99);
    Keep(100);
    TapAfter(100, dik::kReturn);
    EXPECT_EQ(Show(State(c.gauge, 500000), Request()), AfterResult::kSongMenu);
    EXPECT_EQ(SourceAt(kept[100], kR.bannerX + 5, kR.bannerY + 20),
              (Source{'o', 5, c.bannerTop + 20}))
        << c.what;
    EXPECT_EQ(SourceAt(kept[99], kR.bannerX + 5, kR.bannerY + 20).image,
              'b');  // no banner before frame 100
    const ClearRecord* r = clearRecords.Find("Song", "song.pms");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->clearCount, c.clears);
    EXPECT_EQ(r->playCount, c.gauge >= 0 ? 1 : 0);
  }
}

// Only NORMAL at tempo 100 % that was not aborted is stored; the others are shown only.
TEST_F(ResultScreenTest, StoresOnlyNormalAtFullTempoNotAborted) {
  struct Case {
    int32_t mode, tempo, gauge;
    bool stored;
  };
  const Case cases[] = {
      {kModeNormal, 100, 80000, true},    {kModeNormal, 100, 10000, true},
      {kModeNormal, 90, 80000, false},    {kModeNormal, 110, 80000, false},
      {kModeAutoPlay, 100, 80000, false}, {kModeNormal, 100, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "mode " << c.mode << " tempo " << c.tempo << " gauge " << c.gauge);
    clearRecords.Clear();
    history.Clear();
    Keep(100);
    TapAfter(100, dik::kReturn);
    Show(State(c.gauge, 600000, 341), Request(c.mode, c.tempo));
    const ClearRecord* r = clearRecords.Find("Song", "song.pms");
    ASSERT_NE(r, nullptr);  // found or created either way
    EXPECT_EQ(r->playCount, c.stored ? 1 : 0);
    EXPECT_EQ(r->bestScore, c.stored ? 600000 : 0);
    EXPECT_EQ(history.Entries().size(), c.stored ? 1u : 0u);
    // Shown all the same, and the new record mark only for a storable play.
    EXPECT_EQ(NumberAt(kept[100], kR.nowX, kR.rows[0].numberY), "    341");
    EXPECT_EQ(SourceAt(kept[100], kR.newRecordX + 10, kR.newRecordY + 10) == (Source{'l', 10, 186}),
              c.stored);
  }
}

// The screen says when a play does not reach the records on disk, and why; a play that does
// gets no line. The line is drawn whole from the first frame, without covering a number, in
// the band between the heading's right end and the judgment column.
TEST_F(ResultScreenTest, SaysWhyAPlayIsNotStored) {
  struct Case {
    int32_t mode, tempo, gauge;
    bool scoreSave;
    const char* line;  // "" for none
  };
  const Case cases[] = {
      {kModeNormal, 100, 80000, true, ""},
      {kModeAutoPlay, 100, 80000, true, "Not stored: AUTO PLAY never counts for the records"},
      {kModeNormal, 150, 80000, true, "Not stored: tempo 150 %; only plays at 100 % count"},
      {kModeNormal, 50, 80000, true, "Not stored: tempo 50 %; only plays at 100 % count"},
      {kModeNormal, 100, -1, true, "Not stored: the play was ended before the song"},
      {kModeNormal, 100, 80000, false, "Score Save is Off: no record is written to disk"},
      {kModeView, 100, 80000, true, "Not stored: only NORMAL plays count for the records"},
      {kModeAutoPlay, 150, 80000, false, "Not stored: AUTO PLAY never counts for the records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " tempo " << c.tempo << " gauge "
                                      << c.gauge << " save " << c.scoreSave);
    settings.scoreSave = c.scoreSave ? 1 : 0;
    text.lines.clear();
    text.spans.clear();
    Keep(100);
    TapAfter(100, dik::kReturn);
    Show(State(c.gauge, 600000, 341), Request(c.mode, c.tempo));
    const int32_t drawn =
        static_cast<int32_t>(std::count(text.lines.begin(), text.lines.end(), std::string(c.line)));
    EXPECT_EQ(drawn, *c.line ? 100 : 0);  // once in every frame drawn
    EXPECT_EQ(text.lines.size(), static_cast<size_t>(drawn));
    for (const auto& [left, right] : text.spans) {
      EXPECT_GE(left, kR.notStoredMinLeft);
      EXPECT_LE(right, kR.notStoredRight);
    }
    EXPECT_EQ(NumberAt(kept[100], kR.nowX, kR.rows[0].numberY), "    341");
  }
}

TEST_F(ResultScreenTest, StoringFillsTheRecordAndTheHistory) {
  ClearRecord& r = clearRecords.FindOrCreate("Song", "song.pms");
  r.playCount = 4;
  r.clearCount = 2;
  r.bestScore = 100;
  r.lastDate = DayNumber(1, 1);
  r.reserved10 = 9;
  PlayState s = State(75000, 812345, 200);
  TapAfter(100, dik::kReturn);
  Show(s, Request());
  EXPECT_EQ(r.playCount, 5);
  EXPECT_EQ(r.clearCount, 3);
  EXPECT_EQ(r.bestScore, 812345);
  EXPECT_EQ(r.bestGreat, 200);
  EXPECT_EQ(r.bestGood, 12);
  EXPECT_EQ(r.bestMiss, 3);
  EXPECT_EQ(r.bestMaxCombo, 40);
  EXPECT_EQ(r.bestMaxGreatCombo, 30);
  EXPECT_EQ(r.lastDate, kToday);
  EXPECT_EQ(r.reserved10, 9);
  ASSERT_EQ(history.Entries().size(), 1u);
  EXPECT_EQ(history.Entries()[0].title, "Song");
  EXPECT_EQ(history.Entries()[0].date, kToday);
}

// Counts from a file at the top of the int32 range stay there instead of overflowing.
TEST_F(ResultScreenTest, CountsAtTheTopOfTheRangeStayThere) {
  ClearRecord& r = clearRecords.FindOrCreate("Song", "song.pms");
  r.playCount = 2147483647;
  r.clearCount = 2147483646;
  StoreResult(MakePlayResult(State(80000, 1), Request()), "Song", kToday, &r, &history);
  EXPECT_EQ(r.playCount, 2147483647);
  EXPECT_EQ(r.clearCount, 2147483647);
  StoreResult(MakePlayResult(State(80000, 1), Request()), "Song", kToday, &r, &history);
  EXPECT_EQ(r.clearCount, 2147483647);
}

// A tie does not replace the best nor move lastDate and shows no new record; one point more
// does. A failed play can still set a new best.
TEST_F(ResultScreenTest, TiesDoNotReplaceTheBest) {
  for (int32_t score : {500000, 500001}) {
    SCOPED_TRACE(score);
    clearRecords.Clear();
    ClearRecord& r = clearRecords.FindOrCreate("Song", "song.pms");
    r.bestScore = 500000;
    r.bestGreat = 77;
    r.lastDate = DayNumber(3, 1);
    Keep(100);
    TapAfter(100, dik::kSpace);
    Show(State(50000, score, 300), Request());
    const bool better = score > 500000;
    EXPECT_EQ(r.playCount, 1);
    EXPECT_EQ(r.clearCount, 0);
    EXPECT_EQ(r.bestScore, score);
    EXPECT_EQ(r.bestGreat, better ? 300 : 77);
    EXPECT_EQ(r.lastDate, better ? kToday : DayNumber(3, 1));
    EXPECT_EQ(SourceAt(kept[100], kR.newRecordX + 10, kR.newRecordY + 10),
              better ? (Source{'l', 10, 186}) : (Source{'b', 0, 0}));
  }
}

// Every number counts up as value x frame / 100, the play's and the stored best alike.
TEST_F(ResultScreenTest, NumbersCountUpOverAHundredFrames) {
  ClearRecord& r = clearRecords.FindOrCreate("Song", "song.pms");
  r.bestGreat = 999;
  r.bestScore = 2147483647;  // from a file: counts up without overflowing
  for (int64_t f : {1, 50, 99, 100}) Keep(f);
  TapAfter(100, dik::kReturn);
  Show(State(80000, 1000000, 341), Request(kModeAutoPlay));
  EXPECT_EQ(NumberAt(kept[1], kR.nowX, kR.rows[0].numberY), "      3");
  EXPECT_EQ(NumberAt(kept[50], kR.nowX, kR.rows[0].numberY), "    170");
  EXPECT_EQ(NumberAt(kept[50], kR.bestX, kR.rows[0].numberY), "    499");
  EXPECT_EQ(NumberAt(kept[99], kR.nowX, kR.rows[0].numberY), "    337");
  EXPECT_EQ(NumberAt(kept[100], kR.nowX, kR.rows[0].numberY), "    341");
  EXPECT_EQ(NumberAt(kept[100], kR.nowX, kR.rows[1].numberY), "     12");
  EXPECT_EQ(NumberAt(kept[100], kR.nowX, kR.rows[2].numberY), "      3");
  EXPECT_EQ(NumberAt(kept[100], kR.nowX, kR.rows[3].numberY), "     30");
  EXPECT_EQ(NumberAt(kept[100], kR.nowX, kR.rows[4].numberY), "     40");
  EXPECT_EQ(NumberAt(kept[100], kR.nowX, kR.rows[5].numberY), "1000000");
  EXPECT_EQ(NumberAt(kept[50], kR.bestX, kR.rows[5].numberY),
            "1073741");  // the first seven of 1073741823
  // Labels and the best heading.
  EXPECT_EQ(SourceAt(kept[1], kR.labelX, kR.rows[3].labelY), (Source{'l', 0, 96}));
  EXPECT_EQ(SourceAt(kept[1], kR.labelX, kR.rows[4].labelY), (Source{'l', 0, 128}));
  EXPECT_EQ(SourceAt(kept[1], kR.bestHeadingX, kR.bestHeadingY), (Source{'l', 0, 144}));
}

// Column k: a bar of h = gauge % / 2 above y 150 from band 0 (70 % up), 1 or 2 (below 10 %,
// and at least 1 pixel), its reflection below; the judgment marks stack up from y 436.
TEST_F(ResultScreenTest, GaugeGraphAndJudgmentColumnGrowWithTheCountUp) {
  PlayState s = State(80000, 0);
  const int32_t percents[] = {0, 9, 10, 69, 70, 100};
  for (int32_t k = 0; k < 6; ++k) s.gaugeHistory[k] = percents[k];
  s.judgmentHistory[0] = kJudgeGreat;
  s.judgmentHistory[1] = kJudgeGood;
  s.judgmentHistory[2] = kJudgeMiss;
  s.judgmentHistory[3] = 1;  // skipped: no mark
  Keep(3);
  Keep(99);  // before the banner covers the graph
  TapAfter(100, dik::kReturn);
  Show(s, Request());
  struct Column {
    int32_t h, band;
  };
  const Column columns[] = {{1, 2}, {4, 2}, {5, 1}, {34, 1}, {35, 0}, {50, 0}};
  const Plane& f = kept[99];
  for (int32_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const int32_t x = kR.graphLeft + kR.graphColumnWidth * k, h = columns[k].h,
                  band = columns[k].band;
    const int32_t base = kR.graphBase;
    EXPECT_EQ(SourceAt(f, x, base - h), (Source{'o', 4 * k, 100 * band}));  // the bar's top
    EXPECT_EQ(SourceAt(f, x + 3, base - 1), (Source{'o', 4 * k + 3, 100 * band + h - 1}));
    EXPECT_EQ(SourceAt(f, x, base - h - 1).image, 'b');
    EXPECT_EQ(SourceAt(f, x, base), (Source{'o', 4 * k, 100 * band + 100 - h}));  // reflection
    EXPECT_EQ(SourceAt(f, x, base + h - 1), (Source{'o', 4 * k, 100 * band + 99}));
  }
  EXPECT_EQ(SourceAt(f, kR.marksX, kR.markBottom), (Source{'o', 572, 0}));
  EXPECT_EQ(SourceAt(f, kR.marksX, kR.markBottom - 4), (Source{'o', 588, 4}));
  EXPECT_EQ(SourceAt(f, kR.marksX + 11, kR.markBottom - 5), (Source{'o', 615, 11}));
  EXPECT_EQ(SourceAt(f, kR.marksX, kR.markBottom - 12),
            (Source{'o', 620, 384}));  // no mark: the column frame
  // Frame 3 has drawn three columns.
  EXPECT_EQ(SourceAt(kept[3], 128, 149).image, 'o');
  EXPECT_EQ(SourceAt(kept[3], 132, 149).image, 'b');
  EXPECT_EQ(SourceAt(kept[3], kR.marksX, kR.markBottom + 1), (Source{'o', 572, 1}));
  EXPECT_EQ(SourceAt(kept[3], kR.marksX, kR.markBottom - 16),
            (Source{'o', 620, 380}));  // k = 4: not yet
}

// After the count-up: Escape goes to the music select, Return and Space to the song menu,
// the MIDI keyboard's notes and the controllers' Start to the song menu, Select to the
// music select. Presses during the count-up do nothing.
TEST_F(ResultScreenTest, EscapeVersusReturnAndSpace) {
  settings.midiInput = 1;
  settings.kmController = 1;
  const int32_t start = km1.StartCode() - KmController::kCodeButton0;
  const int32_t select = km1.SelectCode() - KmController::kCodeButton0;
  struct Case {
    const char* what;
    std::function<void()> press;
    AfterResult answer;
  };
  const Case cases[] = {
      {"Escape", [&] { hp.keyboard.Tap(dik::kEscape); }, AfterResult::kMusicSelect},
      {"Return", [&] { hp.keyboard.Tap(dik::kReturn); }, AfterResult::kSongMenu},
      {"Space", [&] { hp.keyboard.Tap(dik::kSpace); }, AfterResult::kSongMenu},
      {"MIDI note 0", [&] { midiPorts.Send(0, 0x90 | 0 << 8 | 100 << 16); },
       AfterResult::kSongMenu},
      {"KM Start", [&] { joysticks.SetButton(0, start, true); }, AfterResult::kSongMenu},
      {"KM Select", [&] { joysticks.SetButton(0, select, true); }, AfterResult::kMusicSelect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    at.clear();
    at[10] = c.press;  // during the count-up: ignored
    at[11] = [&] {     // let go without reading anything (a keyboard tap lets go by itself)
      joysticks.ReleaseAllButtons(0);
      midiPorts.Send(0, 0x80);
    };
    at[120] = c.press;
    EXPECT_EQ(Show(State(80000, 0), Request()), c.answer);
    EXPECT_EQ(Presents(), 120);  // it left in the frame after the press
  }
}

// A key still held from the play: its held count carries on from the play's last frame
// (the count-up reads nothing), so it acts at once only when that next count is a repeat.
TEST_F(ResultScreenTest, ReturnHeldFromThePlayFollowsTheRepeatRule) {
  struct Case {
    int32_t heldFramesInPlay;
    int64_t leavesAfter;  // presents
  };
  const Case cases[] = {
      {57, 100},  // 58: a repeat at the first read
      {56, 101},  // 57: none; 58 next frame
      {1, 130},   // 2: none until 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heldFramesInPlay);
    at.clear();
    ReleaseEverything();
    hp.keyboard.Press(dik::kReturn);
    for (int32_t i = 0; i < c.heldFramesInPlay; ++i) keyboard.Update();
    ASSERT_EQ(keyboard.HeldCount(dik::kReturn), c.heldFramesInPlay);
    EXPECT_EQ(Show(State(80000, 0), Request(), true), AfterResult::kSongMenu);
    EXPECT_EQ(Presents(), c.leavesAfter);
  }
  hp.keyboard.ReleaseAll();
}

// A clock that keeps every pause the frame asks for.
class SleepLog final : public platform::Clock {
 public:
  int64_t NowMs() const override { return 0; }
  void SleepMs(int32_t ms) override { sleeps.push_back(ms); }
  std::vector<int32_t> sleeps;
};

// The screen runs the frame every screen runs: after each present the `Sleep` pause as the
// menus take it (0..5 ms; a damaged value counts as 1), never the raw setting.
TEST_F(ResultScreenTest, PausesAfterEachPresentAsEveryScreenDoes) {
  struct Case {
    int32_t sleep, pause;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {5, 5}, {6, 1}, {2000000000, 1}, {-3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sleep);
    // As option.dat holds it.
    settings.sleep = testing::SettingsFromFile(testing::OptionFileWith({{536, c.sleep}})).sleep;
    SleepLog log;
    clock = &log;
    TapAfter(100, dik::kReturn);
    EXPECT_EQ(Show(State(80000, 0), Request()), AfterResult::kSongMenu);
    ASSERT_EQ(Presents(), 100);
    EXPECT_EQ(log.sleeps, std::vector<int32_t>(c.pause == 0 ? 0 : 100, c.pause));
    clock = &hp.clock;
  }
}

// A play cut short by the window closing is no result: nothing shown, nothing stored.
TEST_F(ResultScreenTest, APlayEndedByClosingTheWindowIsNotCounted) {
  hp.app.RequestQuit();
  ResultScreen screen = Screen();
  EXPECT_EQ(screen.ShowResult(State(90000, 4000), Request()), AfterResult::kSongMenu);
  EXPECT_EQ(hp.display.PresentCount(), 0);
  EXPECT_EQ(clearRecords.Find("Song", "song.pms"), nullptr);
  EXPECT_TRUE(history.Entries().empty());
}

// A window closed on the result screen leaves with 0 and still stores the play.
TEST_F(ResultScreenTest, ClosingTheWindowLeavesWithZeroAndStores) {
  at[30] = [this] { hp.app.RequestQuit(); };
  EXPECT_EQ(Show(State(80000, 4000), Request()), AfterResult::kSongMenu);
  EXPECT_EQ(Presents(), 30);
  EXPECT_EQ(clearRecords.Find("Song", "song.pms")->playCount, 1);
  EXPECT_EQ(history.Entries().size(), 1u);
}

}  // namespace
}  // namespace koravi
