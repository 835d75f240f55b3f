/*
 * Lists the MIDI ports of one side, output or input, and stores the chosen one in the settings.
 * The list opens with a fixed line for port -1, so line n stands for port n - 1 throughout. Enter
 * has to fill the list before Act and Draw, which index it by the cursor. The loop reads the ports
 * again at intervals, so the list can follow devices that come and go while the screen is open.
 */
#include "screens/midi_device_screens.h"

#include <algorithm>

#include "midi/midi_out.h"
#include "platform/text.h"
#include "screens/screen_frame.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"

namespace koravi {
namespace {

constexpr const char* kOutputFixedLine = "MIDI Mapper";
constexpr const char* kInputFixedLine = "All Input";
constexpr const MidiDeviceLayout& kLayout = kMidiDeviceLayout;
constexpr int32_t kPageStep = 10;
platform::TextStyle LineStyle() { return kLayout.line; }

// The words around each side's list: its heading, its fixed line explained, what an empty
// list means, the keys; and the mark after the line of the port in use.
struct SideHelp {
  const char* heading;
  const char* fixedLine;
  const char* noPort;
  const char* keys;
  const char* otherSide;
};
constexpr SideHelp kOutputHelp = {
    "MIDI OUTPUT: where the music plays",
    "MIDI Mapper is the built-in synthesizer: it needs no device.",
    "No MIDI port found: the music plays through MIDI Mapper.",
    "Up/Down: choose   Return: use it   Escape: back",
    "The MIDI keyboard you play: hold Shift while choosing MIDI DEVICE.",
};
constexpr SideHelp kInputHelp = {
    "MIDI INPUT: the MIDI keyboard you play",
    "All Input takes every MIDI keyboard connected.",
    "No MIDI port found: connect a MIDI keyboard and come back.",
    "Up/Down: choose   Return: use it   Escape: back",
    "",
};
constexpr const char* kInUseMark = "<- in use";

// Holds the count between 0 and kMidiDeviceListedPorts: a negative one leaves just the fixed line,
// and a longer list is cut at the limit.
int32_t Listed(int32_t reported) { return std::clamp(reported, 0, kMidiDeviceListedPorts); }

}  // namespace

void MidiDeviceScreen::Enter() {
  ListPorts();
  cursor_ = 0;
}

void MidiDeviceScreen::Refresh() {
  ListPorts();
  cursor_ = std::clamp(cursor_, 0, static_cast<int32_t>(lines_.size()) - 1);
}

void MidiDeviceScreen::ListPorts() {
  // The fixed line goes in whether or not there are ports, so lines_ is never empty afterwards.
  // The clamps to size - 1 and the cursor's line in Draw rely on that.
  lines_.clear();
  if (side_ == MidiDeviceSide::kOutput) {
    lines_.emplace_back(kOutputFixedLine);
    const int32_t n = Listed(ctx_.services.midiOut->PortCount());
    for (int32_t port = 0; port < n; ++port)
      lines_.push_back(ctx_.services.midiOut->PortName(port));
  } else {
    lines_.emplace_back(kInputFixedLine);
    const int32_t n = Listed(ctx_.services.midiKeyboard->SystemPortCount());
    for (int32_t port = 0; port < n; ++port) {
      lines_.push_back(ctx_.services.midiKeyboard->PortName(port));
    }
  }
}

std::optional<int32_t> MidiDeviceScreen::Act(const MenuInput& in) {
  if (in.up) cursor_ -= 1;
  if (in.down) cursor_ += 1;
  if (in.pageUp) cursor_ -= kPageStep;
  if (in.pageDown) cursor_ += kPageStep;
  // The moves are added up first and bounded once, so a page down near the end lands on the last
  // line: 5 + 10 in a list of 8 gives 7.
  cursor_ = std::clamp(cursor_, 0, static_cast<int32_t>(lines_.size()) - 1);
  // Comes after the moves, so a move and a decide in one frame choose the line moved to.
  if (in.decide) {
    Choose();
    return kMidiDeviceChosen;
  }
  if (in.cancel) return kMidiDeviceCancelled;
  return std::nullopt;
}

// Line 0 is port -1: the mapper, or every input port.
void MidiDeviceScreen::Choose() {
  const int32_t port = cursor_ - 1;
  if (side_ == MidiDeviceSide::kOutput) {
    ctx_.session.settings.midiOutDevice = port;
  } else {
    ctx_.session.settings.midiInDevice = port;
    // The input side is switched over at once as well as stored; the output branch just stores the
    // number.
    ctx_.services.midiKeyboard->SelectPort(port);
  }
}

void MidiDeviceScreen::Draw() {
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx_.assets.images[kImageMenuBack]);
  platform::TextRenderer& text = ctx_.services.platform.text();
  platform::TextStyle style = LineStyle();
  for (size_t i = 0; i < lines_.size(); ++i) {
    text.Draw(back, 0, kLayout.lineHeight * static_cast<int32_t>(i), lines_[i], style);
  }
  // The cursor's line is drawn a second time over its plain copy, now with a filled background.
  style.opaque = true;
  style.background = kLayout.cursorBackground;
  text.Draw(back, 0, kLayout.lineHeight * cursor_, lines_[static_cast<size_t>(cursor_)], style);
  DrawHelp(text, back);
}

int32_t MidiDeviceScreen::InUseLine() const {
  const Settings& s = ctx_.session.settings;
  const int32_t line = (side_ == MidiDeviceSide::kOutput ? s.midiOutDevice : s.midiInDevice) + 1;
  return line >= 0 && line < static_cast<int32_t>(lines_.size()) ? line : -1;
}

void MidiDeviceScreen::DrawHelp(platform::TextRenderer& text, platform::Plane& back) {
  const SideHelp& help = side_ == MidiDeviceSide::kOutput ? kOutputHelp : kInputHelp;
  if (const int32_t line = InUseLine(); line >= 0) {
    // Measured in the style the line was drawn in, so that the mark lands just after its text.
    const int32_t x = text.Measure(lines_[static_cast<size_t>(line)], LineStyle()).width;
    text.Draw(back, x + kLayout.inUseGap, kLayout.lineHeight * line, kInUseMark, HelpTextStyle());
  }
  // A single line is the fixed one, so no port was listed.
  const bool noPort = lines_.size() == 1;
  DrawHelpBlock(text, back, help.heading,
                {help.fixedLine, noPort ? help.noPort : "", help.keys, help.otherSide});
}

namespace {

int32_t RunMidiDeviceScreen(GameContext& ctx, MidiDeviceSide side) {
  MidiDeviceScreen screen(ctx, side);
  screen.Enter();
  ScreenFrame frame(ctx);
  const platform::Clock& clock = ctx.services.platform.clock();
  int64_t listedAt = clock.NowMs();
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in)) return kMidiDeviceCancelled;  // the window closed: nothing chosen
    // Done before Act, so the cursor is back within the new list when a choice is made. The time
    // is read again after Refresh, so the time spent listing does not count towards the next
    // interval.
    if (clock.NowMs() - listedAt >= DeviceWatch::kRescanMs) {
      screen.Refresh();
      listedAt = clock.NowMs();
    }
    if (std::optional<int32_t> result = screen.Act(in)) return *result;
    screen.Draw();
    // Passes the time left until the next listing: 300 ms after the last one, that is kRescanMs -
    // 300.
    frame.Show(listedAt + DeviceWatch::kRescanMs - clock.NowMs());  // the list read again
  }
}

}  // namespace

int32_t RunMidiOutputDevice(GameContext& ctx) {
  return RunMidiDeviceScreen(ctx, MidiDeviceSide::kOutput);
}
int32_t RunMidiInputDevice(GameContext& ctx) {
  return RunMidiDeviceScreen(ctx, MidiDeviceSide::kInput);
}

}  // namespace koravi
