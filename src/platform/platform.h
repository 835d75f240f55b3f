// Every platform service the game uses, gathered in one view that the entry point builds
// (real backends: SDL2, SDL2_ttf, RtMidi, FluidSynth) or a test builds (headless backends).
// The game receives it by reference; nothing in the game reaches a service any other way.
//
// Invariant: every accessor returns a live service. The required ones are given when the
// view is made; the optional devices (joysticks, MIDI input and output ports) start as null
// backends that report no device, so no caller ever checks for null. A backend plugged in
// later (Use) must outlive every object that was handed the view.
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

// The optional devices when the machine has none: no joystick, no MIDI input port, and no
// MIDI output port (the mapper refuses to open, every send reports false).
JoystickSystem& NoJoysticks();
MidiInputPorts& NoMidiInputPorts();
MidiOutputPorts& NoMidiOutputPorts();

class Platform {
 public:
  Platform(Application& app, Display& display, TextRenderer& text, SoundDevice& sound,
           KeyboardDevice& keyboard, Clock& clock, ErrorLog& errorLog)
      : app_(&app),
        display_(&display),
        text_(&text),
        sound_(&sound),
        keyboard_(&keyboard),
        clock_(&clock),
        errorLog_(&errorLog) {}

  Application& app() const { return *app_; }
  Display& display() const { return *display_; }
  TextRenderer& text() const { return *text_; }
  SoundDevice& sound() const { return *sound_; }
  KeyboardDevice& keyboard() const { return *keyboard_; }
  Clock& clock() const { return *clock_; }
  ErrorLog& errorLog() const { return *errorLog_; }
  JoystickSystem& joysticks() const { return *joysticks_; }
  MidiInputPorts& midiIn() const { return *midiIn_; }
  MidiOutputPorts& midiOut() const { return *midiOut_; }

  // Puts another backend in place of one service (a device found after start-up, or a test's
  // own renderer or clock).
  void Use(Application& s) { app_ = &s; }
  void Use(Display& s) { display_ = &s; }
  void Use(TextRenderer& s) { text_ = &s; }
  void Use(SoundDevice& s) { sound_ = &s; }
  void Use(KeyboardDevice& s) { keyboard_ = &s; }
  void Use(Clock& s) { clock_ = &s; }
  void Use(ErrorLog& s) { errorLog_ = &s; }
  void Use(JoystickSystem& s) { joysticks_ = &s; }
  void Use(MidiInputPorts& s) { midiIn_ = &s; }
  void Use(MidiOutputPorts& s) { midiOut_ = &s; }

 private:
  Application* app_;
  Display* display_;
  TextRenderer* text_;
  SoundDevice* sound_;
  KeyboardDevice* keyboard_;
  Clock* clock_;
  ErrorLog* errorLog_;
  JoystickSystem* joysticks_ = &NoJoysticks();
  MidiInputPorts* midiIn_ = &NoMidiInputPorts();
  MidiOutputPorts* midiOut_ = &NoMidiOutputPorts();
};

}  // namespace koravi::platform
