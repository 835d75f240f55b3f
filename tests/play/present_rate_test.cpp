// The playing loops against a display that is due for a present only once every 16 ms (a
// 60 Hz screen): between presents a key sounds within a millisecond of its press instead of
// at the next frame, every frame is still drawn and presented when it is due, and the
// judgments come out as on a display that shows every pass. With a display that tells when it
// is due and an application whose wait ends at a key, the loop sleeps between frames instead
// of passing once a millisecond: it wakes for the key, the display and what the song has due.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/input.h"
#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "platform/headless/headless_midi.h"
#include "platform/headless/headless_platform.h"
#include "play/play.h"
#include "play_fixture.h"
#include "script/compiler.h"
#include "settings/settings.h"

namespace koravi::playtest {
namespace {

constexpr int64_t kRefreshMs = 16;

// Real time for the play: the loop's one-millisecond sleep moves it, and so does a present
// (drawing and showing a frame costs time); each move applies the input that has come due.
class SteppingClock final : public platform::Clock {
 public:
  int64_t NowMs() const override { return now_; }
  void SleepMs(int32_t ms) override { Advance(ms); }
  void Advance(int64_t ms) {
    now_ += ms;
    if (onAdvance) onAdvance();
  }
  std::function<void()> onAdvance;

 private:
  int64_t now_ = 0;
};

// What a present costs the play's thread: copying the frame out (`copyMs`, done in
// PreparePresent when the play asks for it first) and then the window system's present
// (`showMs`).
struct PresentCost {
  int64_t copyMs = 0;
  int64_t showMs = 1;
};

// Due once the refresh period since the last present is over; `tells`: it also says how
// long until then.
class RefreshDisplay final : public platform::Display {
 public:
  RefreshDisplay(platform::HeadlessDisplay& inner, SteppingClock& clock, bool tells,
                 PresentCost cost)
      : inner_(inner), clock_(clock), tells_(tells), cost_(cost) {}
  int32_t MsUntilPresentDue() const override {
    if (!tells_ || PresentDue()) return 0;
    return static_cast<int32_t>(lastPresent_ + kRefreshMs - clock_.NowMs());
  }
  platform::Plane& BackBuffer() override { return inner_.BackBuffer(); }
  bool SetMode(bool fullScreen, int32_t bits) override { return inner_.SetMode(fullScreen, bits); }
  bool IsFullScreen() const override { return inner_.IsFullScreen(); }
  bool PresentDue() const override { return clock_.NowMs() >= lastPresent_ + kRefreshMs; }
  void PreparePresent() override {
    Spend(cost_.copyMs);
    prepared_ = true;
  }
  // As a real display does, a present made early waits for the refresh.
  void Present() override {
    if (!prepared_) Spend(cost_.copyMs);
    prepared_ = false;
    if (!PresentDue()) clock_.Advance(lastPresent_ + kRefreshMs - clock_.NowMs());
    presentTimes.push_back(clock_.NowMs());
    lastPresent_ = clock_.NowMs();
    inner_.Present();
    Spend(cost_.showMs);
  }
  std::vector<int64_t> presentTimes;

 private:
  platform::HeadlessDisplay& inner_;
  SteppingClock& clock_;
  bool tells_;
  // A millisecond at a time: keys come in during the work, not only at its end.
  void Spend(int64_t ms) {
    for (int64_t i = 0; i < ms; ++i) clock_.Advance(1);
  }
  PresentCost cost_;
  bool prepared_ = false;
  int64_t lastPresent_ = -kRefreshMs;
};

// A window system's message pump: its wait lets the clock run until the time is up or a key
// came (the clock's move applies the keys), and counts how often the loop waited. As SDL's,
// a key that came since the last pump is still queued and ends a wait at once.
class WakingApplication final : public platform::Application {
 public:
  WakingApplication(platform::Application& inner, SteppingClock& clock, const size_t& keysApplied)
      : inner_(inner), clock_(clock), keysApplied_(keysApplied) {}
  void SetTitle(std::string_view sjis) override { inner_.SetTitle(sjis); }
  bool PumpMessages() override {
    pumped_ = keysApplied_;
    return inner_.PumpMessages();
  }
  bool IsRunning() const override { return inner_.IsRunning(); }
  void RequestQuit() override { inner_.RequestQuit(); }
  bool WaitForInput(int32_t ms) override {
    ++waits;
    for (int32_t i = 0; i < ms && keysApplied_ == pumped_; ++i) clock_.Advance(1);
    return true;
  }
  int64_t waits = 0;

 private:
  platform::Application& inner_;
  SteppingClock& clock_;
  const size_t& keysApplied_;
  size_t pumped_ = 0;  // keys applied as of the last pump
};

struct Press {
  int64_t ms;  // song time
  int32_t code;
  bool down;
};

struct Outcome {
  std::vector<std::string> midiLog;
  std::vector<int64_t> presentTimes;
  PlayState state{};
  int64_t waits = 0;  // with `sleeping`: how often the loop waited
};

// One NORMAL play of `script` on the headless devices with the refresh display; presses at
// song times (the clock starts at minus the lead-in). `sleeping`: the display tells when it
// is due and a key ends the loop's wait. `afterFrameMs`: the `Sleep` setting, when not the
// default.
Outcome RunAt60Hz(const std::string& script, const std::vector<Press>& presses,
                  bool sleeping = false, int32_t afterFrameMs = -1, PresentCost cost = {}) {
  platform::HeadlessPlatform hp("/dev/null");
  SteppingClock clock;
  RefreshDisplay display(hp.display, clock, sleeping, cost);
  hp.display.KeepLastFrame(false);
  int64_t leadIn = 0;
  platform::RecordingMidiOutputPorts ports([&] { return clock.NowMs() - leadIn; });
  platform::Platform view = hp.View();
  view.Use(clock);
  view.Use(display);
  view.Use(ports);
  size_t next = 0;
  WakingApplication app(hp.app, clock, next);
  if (sleeping) view.Use(app);
  clock.onAdvance = [&] {
    while (next < presses.size() && presses[next].ms <= clock.NowMs() - leadIn) {
      if (presses[next].down)
        hp.keyboard.Press(static_cast<uint8_t>(presses[next].code));
      else
        hp.keyboard.Release(static_cast<uint8_t>(presses[next].code));
      ++next;
    }
  };

  Settings settings{};
  SetDefaultSettings(&settings);
  if (afterFrameMs >= 0) settings.sleep = afterFrameMs;
  CompiledSong song;
  SongHeader header;
  ScriptErrors errors;
  CompileContext compile{header, errors, ChoiceIndex(settings.difficult), &view.sound()};
  Outcome outcome;
  if (CompileScriptFile(script, settings.midiDelay, &song, compile) != kCompileOk) {
    ADD_FAILURE() << errors.text;
    return outcome;
  }
  leadIn = header.blank;
  KeyboardInput keyboard(view.keyboard());
  MidiKeyboardInput midiIn(view.midiIn());
  KmController km1(view.joysticks()), km2(view.joysticks());
  MidiOut out(view.midiOut());
  MidiEventQueue queue(out, settings, view.sound());
  PlayRequest request;
  ResetPlayRequest(&request);
  PlayDrawer drawer;
  PlayContext ctx{settings, view,          InputDevices{keyboard, midiIn, km1, km2},
                  out,      queue,         header,
                  request,  outcome.state, drawer,
                  nullptr};
  StartPlay(ctx, song, kModeNormal, 100);
  outcome.midiLog = ports.Lines();
  outcome.presentTimes = display.presentTimes;
  outcome.waits = app.waits;
  return outcome;
}

// Chips at 2000 ms and 3000 ms on Z (slot 42, note 0x3c); the song ends at 4000 ms.
std::string TwoChipSong() {
  return WriteScript("present_rate",
                     Script("#bpm 120\n#blank 1000\n", "\"all\"[@1 v100]\nm2 !n o3 l4 c r c r\n"));
}

// Presses that land just after a present: at the frame rate they would wait for the next one.
const std::vector<Press> kPresses = {
    {1201, kKeyZ, true},  {1231, kKeyZ, false}, {2003, kKeyZ, true},
    {2033, kKeyZ, false}, {2999, kKeyZ, true},  {3029, kKeyZ, false},
};

std::vector<int64_t> NoteOnTimes(const Outcome& o) {
  std::vector<int64_t> noteOns;
  for (const std::string& line : o.midiLog)
    if (line.find(" 90 3c ") != std::string::npos) noteOns.push_back(std::stoll(line));
  return noteOns;
}

// Each down press of `presses` (taken in pairs, down then up) sounded within `ms`.
void ExpectEachPressWithin(const Outcome& o, const std::vector<Press>& presses, int64_t ms) {
  const std::vector<int64_t> noteOns = NoteOnTimes(o);
  ASSERT_EQ(noteOns.size(), presses.size() / 2);
  for (size_t i = 0; i < noteOns.size(); ++i) {
    EXPECT_GE(noteOns[i], presses[2 * i].ms);
    EXPECT_LE(noteOns[i], presses[2 * i].ms + ms) << "press at " << presses[2 * i].ms;
  }
}

void ExpectEachPressWithinAMillisecond(const Outcome& o, const std::vector<Press>& presses) {
  ExpectEachPressWithin(o, presses, 1);
}

// What both kinds of loop must do: each key sounds within a millisecond, the chips are
// judged as pressed, and frames come one per refresh period.
void ExpectKeysOnTimeAndFramesAtTheRefreshRate(const Outcome& o) {
  ExpectEachPressWithinAMillisecond(o, kPresses);
  EXPECT_EQ(o.state.greatCount, 2);
  EXPECT_EQ(o.state.missCount, 0);
  // Frames: one per refresh period, never closer, none skipped for long.
  ASSERT_GT(o.presentTimes.size(), 200u);  // 5 s of play
  for (size_t i = 1; i < o.presentTimes.size(); ++i) {
    const int64_t gap = o.presentTimes[i] - o.presentTimes[i - 1];
    EXPECT_GE(gap, kRefreshMs);
    EXPECT_LE(gap, kRefreshMs + 1);
  }
}

TEST(PresentRate, AKeySoundsWithinAMillisecondWhileFramesComeAtTheRefreshRate) {
  ExpectKeysOnTimeAndFramesAtTheRefreshRate(RunAt60Hz(TwoChipSong(), kPresses));
}

// About 5 s of play with two chips and six key changes: a loop passing once a millisecond
// would wait some 5000 times; one that sleeps until something is due waits about once per
// frame, plus once for each key, event and chip moment.
TEST(PresentRate, BetweenFramesTheLoopSleepsUntilAKeyTheDisplayOrTheSongHasSomethingDue) {
  const Outcome o = RunAt60Hz(TwoChipSong(), kPresses, true);
  ExpectKeysOnTimeAndFramesAtTheRefreshRate(o);
  EXPECT_LT(o.waits, static_cast<int64_t>(o.presentTimes.size()) * 2 + 40);
}

// Presses 41 ms apart (41 has no common factor with a frame period of 16 to 31 ms), two
// for each millisecond of the refresh period, so that some fall into each part of a frame.
std::vector<Press> PressesAcrossTheFrame() {
  std::vector<Press> presses;
  for (int64_t k = 0; k < 2 * kRefreshMs; ++k) {
    presses.push_back({1100 + 41 * k, kKeyZ, true});
    presses.push_back({1100 + 41 * k + 20, kKeyZ, false});
  }
  return presses;
}

// A `Sleep` of 5 ms after each frame: with an application whose wait ends at a key, the
// sleep ends there too and no press waits it out.
TEST(PresentRate, TheSleepAfterAFrameEndsAtAKey) {
  const std::vector<Press> presses = PressesAcrossTheFrame();
  const Outcome o = RunAt60Hz(TwoChipSong(), presses, true, 5);
  ExpectEachPressWithinAMillisecond(o, presses);
}

// A present whose copy takes 3 ms and whose show takes 4: a press during the copy sounds
// when the copy is done, before the show, so that no press waits for both (7 ms).
TEST(PresentRate, APressDuringTheFramesCopySoundsBeforeItIsShown) {
  const std::vector<Press> presses = PressesAcrossTheFrame();
  ExpectEachPressWithin(RunAt60Hz(TwoChipSong(), presses, true, 0, {3, 4}), presses, 4);
}

}  // namespace
}  // namespace koravi::playtest
