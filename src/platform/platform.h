// Every platform service the game uses, gathered in one context that the entry point builds
// (real backends: SDL2, SDL2_ttf, RtMidi, FluidSynth) or a test builds (headless backends).
// The game receives it by reference; nothing in the game reaches a service any other way.
#pragma once
#include <memory>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/error_log.h"
#include "platform/input_devices.h"
#include "platform/midi_out.h"
#include "platform/text.h"

namespace koravi::platform {

struct Platform {
  Application* app = nullptr;
  Display* display = nullptr;
  TextRenderer* text = nullptr;
  SoundDevice* sound = nullptr;
  KeyboardDevice* keyboard = nullptr;
  JoystickSystem* joysticks = nullptr;
  MidiInputPorts* midiIn = nullptr;
  MidiOutputPorts* midiOut = nullptr;
  Clock* clock = nullptr;
  ErrorLog* errorLog = nullptr;
};

}  // namespace koravi::platform
