/*
 * Runs two live views of input devices, one for the controllers km1 and km2 and one for the MIDI
 * keyboard, both through the same frame loop. Each pass polls the PC keyboard for Escape, then the
 * screen's Draw polls its own device and paints the whole picture anew, so neither screen keeps
 * device state of its own between frames. The controller screen needs Enter before the loop,
 * because that is where the controllers are searched for; the MIDI screen has no such step. Each
 * Draw ends with help lines chosen from what was found.
 */
#include "screens/input_check_screens.h"

#include <cstdio>
#include <string>

#include "platform/input_devices.h"
#include "platform/text.h"
#include "screens/screen_frame.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"

namespace koravi {
namespace {

// Natural notes padded to two characters, so the columns line up.
constexpr const char* kNoteNames[12] = {"c ", "c+", "d ", "d+", "e ", "f ",
                                        "f+", "g ", "g+", "a ", "a+", "b "};
constexpr const InputCheckLayout& kLayout = kInputCheckLayout;
// The grid runs from note 24 to 24 + 12 * 7 - 1 = 107. Middle C, note 60, is (60 - 24) / 12 = 3
// rows down, the 4th row named in kMidiRows, so that text has to change along with this value.
constexpr int32_t kMidiCheckLowNote = 24;
constexpr int32_t kMidiCheckOctaves = 7;

constexpr const char* kKmHeading = "KM CONTROLLER CHECK";
constexpr const char* kKmReads = "A key shows 1 while it is held, and is lit; c+ is c sharp.";
constexpr const char* kKmNoneFound = "No KM Controller found: plug one in, then open this again.";
constexpr const char* kKmSecondNotFound = "KM Controller 2 not found: only one is plugged in.";
constexpr const char* kKmLeave = "Escape: back   KM Controller must be On in the options to play";
constexpr const char* kMidiHeading = "MIDI INPUT CHECK";
constexpr const char* kMidiReads = "A note shows how hard it is hit while held; c+ is c sharp.";
constexpr const char* kMidiRows =
    "Rows: the octaves from MIDI note 24 up; the 4th row is middle C.";
constexpr const char* kMidiNoPort = "No MIDI port found: connect a MIDI keyboard, open this again.";
constexpr const char* kMidiInputOff =
    "MIDI Input is Off in the options: plays ignore this keyboard.";
constexpr const char* kMidiLeave = "Escape: back to the menu";

// Has to run before the cell's text is drawn, or the filled box would cover it.
void LightCell(platform::Plane& back, int32_t x, int32_t y) {
  back.FillRect({x, y, x + kLayout.heldLightWidth, y + kLayout.heldLightHeight}, kLayout.heldLight);
}

platform::TextStyle CheckStyle() { return kLayout.text; }

// Cuts the result to 63 characters, as snprintf stops at the buffer's size and still ends the text
// with a null. The arguments go through C varargs, so they must be plain values that match the
// format, not std::string.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// The common frame of the keyboard-driven screens: Escape (after a good update) leaves.
template <typename Screen>
int32_t RunCheckScreen(GameContext& ctx, Screen& screen) {
  ScreenFrame frame(ctx);
  while (frame.Pump()) {
    // A nonzero result from Update skips the Escape test for this pass; the screen is still drawn
    // and the next pass tries again.
    if (ctx.services.keyboard->Update() == 0 &&
        ctx.services.keyboard->IsPush(platform::dik::kEscape))
      break;
    screen.Draw();
    frame.Show();
  }
  return 0;
}

}  // namespace

void KmControllerScreen::Enter() {
  InputDevices devices = ctx_.services.Inputs();
  FindKmControllers(devices);
}

void KmControllerScreen::DrawController(int32_t i, KmController& km) {
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  platform::TextRenderer& text = ctx_.services.platform.text();
  const platform::TextStyle style = CheckStyle();
  const int32_t y0 = kLayout.controllerBlock * i;
  // An id of -1 means no joystick is bound: the block is then one line of text, and the controller
  // is neither updated nor read.
  if (km.JoystickId() == -1) {
    text.Draw(back, 0, y0, "Can't find KM Controller.", style);
    return;
  }
  km.Update();
  for (int32_t c = 0; c < 12; ++c) {
    const int32_t x = kLayout.CellX(c);
    // Keys 0 to 11 go on the upper line and 12 to 23 on the lower one, so the c+ column (c = 1)
    // shows keys 1 and 13.
    if (km.IsKeyPress(c)) LightCell(back, x, y0);
    if (km.IsKeyPress(c + 12)) LightCell(back, x, y0 + kLayout.lineHeight);
    text.Draw(back, x, y0, Format("%s:%d", kNoteNames[c], km.IsKeyPress(c) ? 1 : 0), style);
    text.Draw(back, x, y0 + kLayout.lineHeight,
              Format("%s:%d", kNoteNames[c], km.IsKeyPress(c + 12) ? 1 : 0), style);
  }
  text.Draw(back, 0, y0 + 2 * kLayout.lineHeight,
            Format("START:%d SELECT:%d", km.IsPress(km.StartCode()) ? 1 : 0,
                   km.IsPress(km.SelectCode()) ? 1 : 0),
            style);
  text.Draw(back, 0, y0 + 3 * kLayout.lineHeight,
            Format("WHEEL UP:%d WHEEL DOWN:%d", km.IsPress(km.WheelUpCode()) ? 1 : 0,
                   km.IsPress(km.WheelDownCode()) ? 1 : 0),
            style);
}

void KmControllerScreen::Draw() {
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx_.assets.images[kImageMenuBack]);
  DrawController(0, *ctx_.services.km1);
  DrawController(1, *ctx_.services.km2);
  const bool first = ctx_.services.km1->JoystickId() != -1;
  const bool second = ctx_.services.km2->JoystickId() != -1;
  // Neither found gives the general message, a missing second one its own; otherwise the middle
  // help line is an empty string.
  const char* found = !first && !second ? kKmNoneFound : (!second ? kKmSecondNotFound : "");
  DrawHelpBlock(ctx_.services.platform.text(), back, kKmHeading, {kKmReads, found, kKmLeave});
}

void MidiInputCheckScreen::Draw() {
  MidiKeyboardInput& midi = *ctx_.services.midiKeyboard;
  midi.Update();
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx_.assets.images[kImageMenuBack]);
  platform::TextRenderer& text = ctx_.services.platform.text();
  const platform::TextStyle style = CheckStyle();
  for (int32_t r = 0; r < kMidiCheckOctaves; ++r) {
    for (int32_t c = 0; c < 12; ++c) {
      // Row 3, column 4 gives 24 + 36 + 4 = 64, the e above middle C.
      const int32_t note = kMidiCheckLowNote + 12 * r + c;
      if (midi.Entry(note) > 0) LightCell(back, kLayout.CellX(c), kLayout.LineY(r));
      text.Draw(back, kLayout.CellX(c), kLayout.LineY(r),
                Format("%s:%d", kNoteNames[c], static_cast<int>(midi.Entry(note))), style);
    }
  }
  // With no port open there is no wheel to read: the centre the state rests at would look
  // like a live reading.
  if (midi.OpenHandleCount() == 0) {
    text.Draw(back, 0, kLayout.pitchbendY, "Pitchbend: no MIDI input port is open", style);
  } else {
    // A pitch bend comes as two 7-bit halves, so the high one counts 128 times: 64 and 0 give
    // 8192, the centre, and 127 and 127 give 16383, the top.
    const int32_t bend =
        midi.Entry(MidiKeyboardInput::kBendHigh) * 128 + midi.Entry(MidiKeyboardInput::kBendLow);
    text.Draw(back, 0, kLayout.pitchbendY, Format("Pitchbend:%d ", static_cast<int>(bend)), style);
  }
  // A missing port is reported ahead of the switched-off option, since turning the option on would
  // not help without a port.
  const char* state = midi.SystemPortCount() == 0        ? kMidiNoPort
                      : !ctx_.session.settings.midiInput ? kMidiInputOff
                                                         : "";
  DrawHelpBlock(text, back, kMidiHeading, {kMidiReads, kMidiRows, state, kMidiLeave});
}

int32_t RunKmControllerSetUp(GameContext& ctx) {
  KmControllerScreen screen(ctx);
  // The search runs once, ahead of the loop, which is why the help text asks the player to open
  // the screen again after plugging a controller in.
  screen.Enter();
  return RunCheckScreen(ctx, screen);
}

int32_t RunInputTest(GameContext& ctx) {
  MidiInputCheckScreen screen(ctx);
  return RunCheckScreen(ctx, screen);
}

}  // namespace koravi
