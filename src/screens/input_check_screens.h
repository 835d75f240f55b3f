// The two input check screens, driven by the keyboard alone and left with Escape:
//  - the KM Controller screen searches for both controllers again on entry and shows, for
//    each, the live state of its 24 keys, Start, Select and the wheel buttons (in the layout
//    the controller is read in at the moment), or "Can't find KM Controller.";
//  - the MIDI input check shows the live velocity of MIDI notes 24..107 (seven octaves,
//    whatever `midiInputBase` holds) and the last pitch-bend value, polling the MIDI input
//    whether or not `MIDI Input` is on.
// Held keys are lit behind their texts; a heading and help lines at the foot say how to read
// the screen and, in plain words, what was not found.
#pragma once
#include <cstdint>

#include "screens/game_context.h"

namespace koravi {

class KmControllerScreen {
 public:
  explicit KmControllerScreen(GameContext& ctx) : ctx_(ctx) {}
  // Controller 1 searches from -1, controller 2 from the id controller 1 found.
  void Enter();
  // Updates each bound controller once and draws the frame.
  void Draw();

 private:
  void DrawController(int32_t i, KmController& km);
  GameContext& ctx_;
};

class MidiInputCheckScreen {
 public:
  explicit MidiInputCheckScreen(GameContext& ctx) : ctx_(ctx) {}
  // Updates the MIDI input once and draws the frame.
  void Draw();

 private:
  GameContext& ctx_;
};

}  // namespace koravi
