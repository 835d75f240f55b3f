// The unified input: the four devices the game polls, the eleven menu commands read from all
// of them (ReadMenuInput) and the per-frame note-slot sampling of a play (SamplePlayKeys).
// The settings are read where they are used, so a change on the options screen acts at once.
#pragma once
#include <cstdint>

#include "settings/settings.h"
#include "input/keyboard_input.h"
#include "input/km_controller.h"
#include "input/midi_keyboard_input.h"

namespace koravi {

// The devices, owned elsewhere (GameContext) and passed down by reference.
struct InputDevices {
  KeyboardInput& keyboard;
  MidiKeyboardInput& midi;
  KmController& km1;
  KmController& km2;
};

// The eleven menu commands. The caller clears them before each call; ReadMenuInput only sets.
struct MenuInput {
  bool up = false;
  bool pageUp = false;
  bool down = false;
  bool pageDown = false;
  bool left = false;
  bool right = false;
  bool decide = false;
  bool cancel = false;
  bool func1 = false;
  bool func2 = false;
  bool func3 = false;
  void Clear() { *this = MenuInput{}; }
  bool Any() const;
};

// Polls each enabled device once (MIDI when `MIDI Input` is on, both controllers when `KM
// Controller` is on, then the keyboard) and sets the commands they give.
void ReadMenuInput(InputDevices& devices, const Settings& settings, MenuInput* menu);

// Whether anything reads pressed on the devices ReadMenuInput polls (as of their last
// update). While nothing does, a menu frame's input cannot change until a device reports
// something new, so a screen showing an unchanging picture may sleep until then.
bool AnyMenuDevicePressed(const InputDevices& devices, const Settings& settings);

constexpr int32_t kPlaySlotCount = 128;
constexpr int32_t kNoOwnVelocity = 128;  // keyboard and KM keys: the hit carries no velocity

// What one frame of play input hands to the lanes: per note slot, pressed and its velocity
// (1..127 from a MIDI key, kNoOwnVelocity otherwise). Unpressed slots have velocity 0.
struct PlayKeys {
  bool pressed[kPlaySlotCount];
  int32_t velocity[kPlaySlotCount];
};

constexpr int32_t kPlayContinue = 0;
constexpr int32_t kPlayAbort = -1;
constexpr int32_t kMaxHeldMidiNotes = 12;  // more held at once aborts the play

// Polls the enabled devices once and fills `keys` (cleared first). Returns kPlayAbort when
// Escape is pushed, Select is pushed on a controller (with `KM Controller` on), or more than
// 12 MIDI notes are held; else kPlayContinue.
int32_t SamplePlayKeys(InputDevices& devices, const Settings& settings, PlayKeys* keys);

// Before each scene: held counts of the keyboard, of the MIDI input (with `MIDI Input` on)
// and of both controllers (with `KM Controller` on) become 1.
void MarkAllHeldForScene(InputDevices& devices, const Settings& settings);

// Start-up binding: controller 1 searches from −1, controller 2 from controller 1's id.
void FindKmControllers(InputDevices& devices);

}  // namespace koravi
