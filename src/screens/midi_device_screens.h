// The two MIDI device screens: a list whose line 0 is the fixed entry ("MIDI Mapper", the
// built-in synthesizer, on the output side; "All Input" on the input side) and whose lines
// 1..n are the system's ports (at most 15 listed, names cut to 31 characters). The cursor
// starts on line 0 at every visit, whatever is stored. Decide stores line - 1 as the port
// index in `midiOutDevice` or `midiInDevice` (the input side also re-selects the MIDI input
// at once) and returns 0; Cancel changes nothing and returns 1. Around the list the screen
// says which side it sets, what the fixed line is, when no port was found, and marks the
// line in use.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/input.h"
#include "platform/plane.h"
#include "platform/text.h"
#include "screens/game_context.h"

namespace koravi {

constexpr int32_t kMidiDeviceListedPorts = 15;
constexpr int32_t kMidiDeviceChosen = 0, kMidiDeviceCancelled = 1;

enum class MidiDeviceSide { kOutput, kInput };

class MidiDeviceScreen {
 public:
  MidiDeviceScreen(GameContext& ctx, MidiDeviceSide side) : ctx_(ctx), side_(side) {}

  // Builds the list of lines from the system's ports; cursor on line 0.
  void Enter();
  // The list again from the system's ports now (one plugged in while the screen is up
  // shows); the cursor stays on its line, or the last one when the list got shorter.
  void Refresh();
  // Acts on one frame's commands; the screen's result once it is left.
  std::optional<int32_t> Act(const MenuInput& in);
  void Draw();

  const std::vector<std::string>& Lines() const { return lines_; }
  int32_t Cursor() const { return cursor_; }
  // The line of the port stored now (the one in use), marked on the screen; -1 when the
  // stored port is not listed.
  int32_t InUseLine() const;

 private:
  void ListPorts();
  void Choose();
  void DrawHelp(platform::TextRenderer& text, platform::Plane& back);

  GameContext& ctx_;
  MidiDeviceSide side_;
  std::vector<std::string> lines_;
  int32_t cursor_ = 0;
};

}  // namespace koravi
