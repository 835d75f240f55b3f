// Fuzz target for option.dat: the input is the whole file. It is loaded, and then every
// reader of a settings value runs on what came in: the option rows, the colour depth, the
// menu commands and the play-key sampling over every device (with keys, MIDI notes, a bend
// and joystick buttons down), so a value no game ever wrote can send none of them outside a
// table. A settings file is outside input: anyone can hand the game a damaged one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "input/input.h"
#include "input/keyboard_input.h"
#include "input/km_controller.h"
#include "input/midi_keyboard_input.h"
#include "platform/headless/headless_joystick.h"
#include "platform/headless/headless_midi.h"
#include "platform/headless/headless_platform.h"
#include "settings/option_rows.h"
#include "settings/settings.h"

namespace {

const std::string& ScratchPath() {
  static const std::string path = "/tmp/koravi-fuzz-option-" + std::to_string(::getpid()) + ".dat";
  return path;
}

struct Devices {
  Devices() {
    sticks.Add(32);
    sticks.Add(32);
    km1.FindKmController(-1);
    km2.FindKmController(km1.JoystickId());
    midi.OpenAll();
  }
  koravi::platform::ScriptedKeyboard keyDevice;
  koravi::platform::ScriptedMidiInputPorts midiPorts{{"fuzz"}};
  koravi::platform::VirtualJoystickSystem sticks;
  koravi::KeyboardInput keyboard{keyDevice};
  koravi::MidiKeyboardInput midi{midiPorts};
  koravi::KmController km1{sticks};
  koravi::KmController km2{sticks};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  koravi::Settings s;
  koravi::LoadSettings(&s, ScratchPath());

  for (int32_t page = -1; page <= koravi::kOptionPageCount; ++page) {
    const koravi::OptionPage& p = koravi::GetOptionPage(page);
    for (int32_t row = 0; row < p.rowCount; ++row) (void)koravi::CurrentChoice(p.rows[row], s);
  }
  (void)koravi::ColorBits(s);

  static Devices d;  // devices are long-lived in the game too; each run presses anew
  for (int code = 0; code < 256; code += 3) d.keyDevice.Press(static_cast<uint8_t>(code));
  for (int note = 0; note < 128; note += 5) d.midiPorts.Send(0, 0x90u | note << 8 | 100u << 16);
  d.midiPorts.Send(0, 0xE0u | 0x7Fu << 16);
  for (int b = 0; b < 32; b += 2) d.sticks.SetButton(0, b, true);
  koravi::InputDevices devices{d.keyboard, d.midi, d.km1, d.km2};
  koravi::MenuInput menu{};
  koravi::ReadMenuInput(devices, s, &menu);
  koravi::PlayKeys keys{};
  (void)koravi::SamplePlayKeys(devices, s, &keys);
  d.keyDevice.ReleaseAll();
  for (int b = 0; b < 32; b += 2) d.sticks.SetButton(0, b, false);
  return 0;
}
