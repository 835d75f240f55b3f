// The calibration screen: pick the sound test (clicks through the chosen MIDI output) or the
// display test (a silent flash), tap any key, MIDI key or controller button on the beat, then
// read how steady the taps were and accept the offset they give (Return) or leave it (Escape).
// During a test the devices are polled about once a millisecond, as in a play, so a tap's time
// is its own and not the next frame's.
#include <cstdio>
#include <optional>
#include <string>

#include "input/keyboard_input.h"
#include "input/km_controller.h"
#include "input/midi_keyboard_input.h"
#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "platform/text.h"
#include "screens/calibration.h"
#include "screens/calibration_screen.h"
#include "screens/screen_frame.h"
#include "screens/screens.h"
#include "screens/screen_layouts.h"

namespace koravi {
namespace {

constexpr const CalibrationLayout& kLayout = kCalibrationLayout;

// The high half of the status byte is the command (9 note on, 8 note off) and the low half the
// channel counted from 0, so 9 there is channel 10.
constexpr uint32_t kClickOn = 0x99, kClickOff = 0x89;  // channel 10: percussion
constexpr uint32_t kClickNote = 76, kAccentNote = 77;  // hi and low wood block
constexpr uint32_t kClickVelocity = 110, kAccentVelocity = 127;
constexpr int32_t kClickLengthMs = 60;
constexpr const char* kStar = "\x81\x9A";  // "★"

// The order is fixed: Run takes index 0 as the sound test, 1 as the display test and 2 as the way
// out, and DrawMenu and the cursor limit count on three items.
constexpr const char* kItems[] = {"SOUND TEST", "DISPLAY TEST", "BACK"};

platform::TextStyle LineStyle(uint32_t color) {
  platform::TextStyle style = kLayout.line;
  style.color = color;
  return style;
}

std::string Signed(int32_t ms) { return (ms > 0 ? "+" : "") + std::to_string(ms) + " ms"; }

// Any new press on an enabled device: a PC key, a MIDI key, a controller button.
bool AnyNewPress(InputDevices& in, const Settings& s) {
  // One flag gathers all devices, so presses on two of them in the same poll make one tap; a press
  // already found does not keep the later devices from being updated.
  bool pressed = false;
  if (in.keyboard.Update() == 0) {
    for (int32_t code = 1; code < 256; ++code) {
      // Escape is left out because RunTest reads it as the request to stop, which must not count
      // as a tap too.
      if (code != platform::dik::kEscape && in.keyboard.IsPush(code)) pressed = true;
    }
  }
  if (s.midiInput == 1 && in.midi.Update() == 0) {
    for (int32_t note = 0; note < 128; ++note) pressed = pressed || in.midi.IsPush(note);
  }
  if (s.kmController == 1) {
    for (KmController* km : {&in.km1, &in.km2}) {
      if (!km->IsOpened() || km->Update() != 0) continue;
      for (int32_t b = 0; b < km->ButtonCount(); ++b) pressed = pressed || km->IsPush(b);
    }
  }
  return pressed;
}

// Run shows the menu and starts a test; RunTest times it in a loop of its own instead of using
// ScreenFrame, and hands the finished run back for ShowVerdict to present and, on Return, write to
// the session's settings. DrawMenu and DrawVerdict are public for the functions below that draw a
// single page.
class CalibrationScreen {
 public:
  explicit CalibrationScreen(GameContext& ctx) : ctx_(ctx) {}
  void Run();
  void DrawVerdict(const CalibrationRun& run, bool applied);
  void DrawMenu();

 private:
  // The test itself; nothing when the window closed or Escape ended it.
  std::optional<CalibrationRun> RunTest(CalibrationTest test);
  bool ShowVerdict(const CalibrationRun& run);  // false: the window closed
  void DrawTest(const CalibrationRun& run, int64_t now, int32_t taps);
  void Line(int32_t line, const std::string& text, uint32_t color = kLayout.line.color);

  platform::Plane& Back() { return ctx_.services.platform.display().BackBuffer(); }

  GameContext& ctx_;
  // Index into kItems, 0 to 2. It keeps its place across tests but starts at 0 with each new
  // object.
  int32_t cursor_ = 0;
};

void CalibrationScreen::Line(int32_t line, const std::string& text, uint32_t color) {
  ctx_.services.platform.text().Draw(
      Back(), kLayout.textX, kLayout.textTop + kLayout.lineHeight * line, text, LineStyle(color));
}

void CalibrationScreen::DrawMenu() {
  platform::TextRenderer& text = ctx_.services.platform.text();
  text.Draw(Back(), kLayout.titleX, kLayout.titleY, "CALIBRATE", kLayout.title);
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t y = kLayout.itemsTop + kLayout.itemHeight * i;
    if (i == cursor_) text.Draw(Back(), kLayout.itemsX - kLayout.starGap, y, kStar, kLayout.item);
    text.Draw(Back(), kLayout.itemsX, y, kItems[i], kLayout.item);
  }
  const Settings& s = ctx_.session.settings;
  const int32_t top = kLayout.menuNotesLine;
  // Short lines, each ending left of the background's keyboard strip.
  Line(top, "Tap any key or pad on every beat, 24 beats;");
  Line(top + 1, "the first 4 are a count-in.");
  Line(top + 2, "SOUND TEST clicks through the MIDI output");
  Line(top + 3, "and sets the input offset; DISPLAY TEST");
  Line(top + 4, "flashes a mark without sound and sets the");
  Line(top + 5, "display offset.");
  Line(top + 6,
       "now: input " + Signed(s.inputOffset) + "   audio " + Signed(s.audioOffset) + "   display " +
           Signed(s.displayOffset),
       kLayout.offsetsColor);
}

void CalibrationScreen::DrawTest(const CalibrationRun& run, int64_t now, int32_t taps) {
  platform::TextRenderer& text = ctx_.services.platform.text();
  const bool sound = run.Test() == CalibrationTest::kSound;
  text.Draw(Back(), kLayout.titleX, kLayout.titleY, sound ? "SOUND TEST" : "DISPLAY TEST",
            kLayout.title);
  const int32_t beats = run.BeatsBy(now);
  char line[64];
  std::snprintf(line, sizeof line, "beat %d / %d   taps %d", beats, run.BeatCount(), taps);
  text.Draw(Back(), kLayout.beatX, kLayout.beatY, line, kLayout.line);
  Line(0, sound ? "Tap on each click." : "Tap when the mark lights.");
  // beats counts those already begun, so the text changes on the fifth beat, the first counted
  // one. The 4 matches BeatTrack's default countInBeats.
  Line(1, beats <= 4 ? "Count-in..." : "Keep going.");
  Line(2, "Escape stops.");
  const int32_t half = kLayout.markSize / 2;
  const platform::Rect box{kLayout.markX - half, kLayout.markY - half, kLayout.markX + half,
                           kLayout.markY + half};
  // The beat just begun has index beats - 1; testing beats > 0 keeps the mark dark before the
  // first beat, when that index would be -1.
  const bool lit = beats > 0 && now - run.BeatMs(beats - 1) < kLayout.flashMs;
  // The sound test shows the beat too, dimly, so the count is easy to follow.
  Back().FillRect(box, lit ? (sound ? kLayout.markLitDim : kLayout.markLit) : kLayout.markUnlit);
}

void CalibrationScreen::DrawVerdict(const CalibrationRun& run, bool applied) {
  const TapVerdict v = run.Verdict();
  const bool sound = run.Test() == CalibrationTest::kSound;
  ctx_.services.platform.text().Draw(Back(), kLayout.titleX, kLayout.titleY,
                                     sound ? "SOUND TEST" : "DISPLAY TEST", kLayout.title);
  Line(0, std::to_string(v.stats.count) + " of " + std::to_string(v.taps) + " taps used");
  Line(1, "(" + std::to_string(v.discarded) + " more than " + std::to_string(kTapDiscardMs) +
              " ms off their beat)");
  Line(2, "median " + Signed(v.stats.median) + ", spread " + std::to_string(v.stats.spread) +
              " ms: " + SteadinessText(v.steadiness));
  const Settings& s = ctx_.session.settings;
  const char* what = sound ? "input offset" : "display offset";
  // Once the offset is applied this already reads the new value, so it serves both "set to" and
  // "keep it at".
  const int32_t current = sound ? s.inputOffset : s.displayOffset;
  if (applied) {
    Line(4, std::string(what) + " set to " + Signed(current), kLayout.setColor);
    Line(5, "Return or Escape: back");
  } else if (!v.usable) {
    Line(4,
         v.stats.count < kMinGoodTaps
             ? "Too few good taps (" + std::to_string(kMinGoodTaps) + " are needed)."
             : std::string("Too unsteady to set an offset from."),
         kLayout.unusableColor);
    Line(5, "Nothing was changed. Return: back");
  } else {
    Line(4, "Return: set the " + std::string(what) + " to " + Signed(run.ProposedOffset(s)),
         kLayout.offsetsColor);
    Line(5, "Escape: keep it at " + Signed(current));
  }
}

std::optional<CalibrationRun> CalibrationScreen::RunTest(CalibrationTest test) {
  platform::Platform& p = ctx_.services.platform;
  MidiOut& out = *ctx_.services.midiOut;
  const Settings& s = ctx_.session.settings;
  const bool sound = test == CalibrationTest::kSound;
  // Only the sound test opens the output. A failure does not end the test: it goes on with the dim
  // mark still showing the beat.
  if (sound && !BeginPlayOutput(out, s, 0) && out.FirstFailureOf(s.midiOutDevice))
    p.errorLog().Write("MIDI output " + std::to_string(s.midiOutDevice) + " (" +
                       out.PortName(s.midiOutDevice) + ") cannot be opened");
  InputDevices in = ctx_.services.Inputs();
  // A key still down from choosing the test is no tap.
  AnyNewPress(in, s);
  CalibrationRun run(test, BeatTrack{}, p.clock().NowMs());
  // clicked is the number of beats already handled, in the silent test too. taps counts the
  // presses seen, count-in included, so the number on screen can be higher than the one in the
  // verdict.
  int32_t clicked = 0, taps = 0;
  // When the sounding click is to be ended; -1 while none is waiting for its note-off.
  int64_t clickOffAt = -1;
  bool stopped = false;
  DeviceWatch* devices = ctx_.services.deviceWatch.get();
  for (;;) {
    if (devices) devices->Poll();
    if (!p.app().PumpMessages()) {
      stopped = true;
      break;
    }
    const int64_t now = p.clock().NowMs();
    if (AnyNewPress(in, s)) {
      run.Tap(now);
      ++taps;
    }
    // Reads the state fetched by the keyboard Update inside AnyNewPress, so it has to come after
    // that call.
    if (in.keyboard.IsPush(platform::dik::kEscape)) {
      stopped = true;
      break;
    }
    const int32_t beats = run.BeatsBy(now);
    // Comparing counts keeps a beat from being lost when a pass comes late: if beats goes from 3
    // to 5, two clicks are sent.
    while (clicked < beats) {
      if (sound && s.midiOutput) {
        // Beats 0, 4, 8 and so on are accented, which marks the start of the count-in and, four
        // beats later, the first counted beat.
        const bool accent = clicked % 4 == 0;
        // The message is packed with the status in the lowest byte, then the note, then the
        // velocity: an accent is 0x7F4D99.
        out.SendShort(kClickOn | (accent ? kAccentNote : kClickNote) << 8 |
                      (accent ? kAccentVelocity : kClickVelocity) << 16);
        clickOffAt = now + kClickLengthMs;
      }
      ++clicked;
    }
    if (clickOffAt >= 0 && now >= clickOffAt) {
      // Both notes are ended because which of them was struck is not kept.
      out.SendShort(kClickOff | kClickNote << 8);
      out.SendShort(kClickOff | kAccentNote << 8);
      clickOffAt = -1;
    }
    if (run.Done(now)) break;
    // Drawing is done only when a frame is due; the other passes wait briefly, so the devices are
    // polled between frames without the loop spinning.
    if (p.display().PresentDue()) {
      Back().Clear(0);
      Back().Blt(0, 0, ctx_.assets.images[kImageMenuBack]);
      DrawTest(run, now, taps);
      if (devices) devices->DrawNotices(Back());
      p.display().Present();
    } else if (!p.app().WaitForInput(1)) {
      p.clock().SleepMs(1);
    }
  }
  // Finished and stopped runs both pass here, so the output begun above is ended either way.
  if (sound) EndPlayOutput(out, s);
  if (stopped) return std::nullopt;
  return run;
}

bool CalibrationScreen::ShowVerdict(const CalibrationRun& run) {
  ScreenFrame frame(ctx_);
  bool applied = false;
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in)) return false;
    if (in.cancel) return true;
    if (in.decide) {
      // With a usable verdict the first Return applies the offset and stays on the page to show
      // it, and the next one leaves. With an unusable one the first Return leaves.
      if (applied || !run.Verdict().usable) return true;
      applied = run.Apply(&ctx_.session.settings);
    }
    frame.DrawBackground(kImageMenuBack);
    DrawVerdict(run, applied);
    frame.Show();
  }
}

void CalibrationScreen::Run() {
  ScreenFrame frame(ctx_);
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in) || in.cancel) return;
    if (in.up && cursor_ > 0) --cursor_;
    if (in.down && cursor_ < 2) ++cursor_;
    if (in.decide) {
      if (cursor_ == 2) return;
      const std::optional<CalibrationRun> run =
          RunTest(cursor_ == 0 ? CalibrationTest::kSound : CalibrationTest::kDisplay);
      // RunTest gives no run both for Escape and for a closed window. This check tells them apart:
      // a closed window leaves the screen, Escape goes back to the menu.
      if (!ctx_.services.platform.app().IsRunning()) return;
      if (run && !ShowVerdict(*run)) return;
      continue;
    }
    frame.DrawBackground(kImageMenuBack);
    DrawMenu();
    frame.Show();
  }
}

}  // namespace

void DrawCalibrationMenu(GameContext& ctx) {
  platform::Plane& back = ctx.services.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx.assets.images[kImageMenuBack]);
  CalibrationScreen(ctx).DrawMenu();
}

// Nothing is applied here: when `applied` is true the settings must already hold the offset, since
// the "set to" line reads it from them. Presenting the back buffer is left to the caller.
void DrawCalibrationVerdict(GameContext& ctx, const CalibrationRun& run, bool applied) {
  platform::Plane& back = ctx.services.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx.assets.images[kImageMenuBack]);
  CalibrationScreen(ctx).DrawVerdict(run, applied);
}

// The result is -1 however the screen was left, a closed window included.
int32_t RunCalibration(GameContext& ctx) {
  CalibrationScreen screen(ctx);
  screen.Run();
  return -1;
}

}  // namespace koravi
