// A full set of input devices on headless backends: a scripted keyboard, two scripted MIDI
// input ports and two virtual 32-button joysticks, bound the way the start-up binds them.
#pragma once
#include <functional>

#include "settings/settings.h"
#include "input/input.h"
#include "platform/headless/headless_joystick.h"
#include "platform/headless/headless_midi.h"
#include "platform/headless/headless_platform.h"

namespace koravi::testing {

inline Settings InputSettings() {
  Settings s{};
  s.midiInput = 1;
  s.kmController = 1;
  s.midiInputBase = 24;
  s.midiBender = WheelLanes::kBoth;
  s.primalWheel = WheelLanes::kLeft;
  s.secondWheel = WheelLanes::kRight;
  return s;
}

struct InputRig {
  InputRig() {
    km1.FindKmController(-1);
    km2.FindKmController(km1.JoystickId());
    midi.OpenAll();
  }
  InputDevices Devices() { return InputDevices{keyboard, midi, km1, km2}; }
  void NoteOn(int note, int velocity) { midiPorts.Send(0, 0x90u | note << 8 | velocity << 16); }
  void NoteOff(int note) { midiPorts.Send(0, 0x80u | note << 8 | 64u << 16); }
  void Bend(int value) { midiPorts.Send(0, 0xE0u | (value & 127) << 8 | (value >> 7) << 16); }

  platform::ScriptedKeyboard keyDevice;
  platform::ScriptedMidiInputPorts midiPorts{{"Port A", "Port B"}};
  platform::VirtualJoystickSystem sticks = [] {
    platform::VirtualJoystickSystem s;
    s.Add(32);
    s.Add(36);
    return s;
  }();
  KeyboardInput keyboard{keyDevice};
  MidiKeyboardInput midi{midiPorts};
  KmController km1{sticks};
  KmController km2{sticks};
  Settings settings = InputSettings();
};

}  // namespace koravi::testing
