// Raw input devices as the game models them: the keyboard by DirectInput key code, joysticks
// by the old multimedia joystick model (unsigned axes, a button mask), and MIDI input ports
// that deliver short messages to a callback on their own thread.
#pragma once
#include <cstdint>
#include <string>

namespace koravi::platform {

// DirectInput key codes (DIK numbering) used by name in the game; the full table from the
// platform's scancodes lives in the keyboard backend.
namespace dik {
constexpr uint8_t kEscape = 0x01, k1 = 0x02, k2 = 0x03, k3 = 0x04, kReturn = 0x1C, kLControl = 0x1D,
                  kLShift = 0x2A, kRShift = 0x36, kSpace = 0x39, kF4 = 0x3E, kRControl = 0x9D,
                  kUp = 0xC8, kPrior = 0xC9, kLeft = 0xCB, kRight = 0xCD, kDown = 0xD0,
                  kNext = 0xD1;
}  // namespace dik

class KeyboardDevice {
 public:
  virtual ~KeyboardDevice() = default;
  // Fills state[code] with 0x80 for every key down (DirectInput style), 0 otherwise.
  // A key that went down and up since the last read still reads down once, so a quick tap
  // between two polls is never lost. Returns false when nothing could be read.
  virtual bool Read(uint8_t state[256]) = 0;
};

struct JoystickCaps {
  uint32_t xMin = 0, xMax = 65535, yMin = 0, yMax = 65535;
  int32_t buttons = 0;
};

struct JoystickPosition {
  uint32_t x = 32767, y = 32767;  // 0..65535
  uint64_t buttons = 0;           // bit b = button b down
};

class JoystickSystem {
 public:
  virtual ~JoystickSystem() = default;
  // Joystick ids are 0..Count()-1. Ids are positions in the system's list, so a device
  // unplugged moves the ones after it down; Count() is where a plugged device is found.
  virtual int32_t Count() = 0;
  virtual bool Caps(int32_t id, JoystickCaps* caps) = 0;
  virtual bool Read(int32_t id, JoystickPosition* pos) = 0;
  // The product name of the device at `id` ("" when there is none there).
  virtual std::string Name(int32_t id) = 0;
  // A number for the connection of the device at `id`: the same while it stays plugged in,
  // never the same for another connection; -1 when there is no device at `id`.
  virtual int64_t Connection(int32_t id) = 0;
};

// The name of our own MIDI client: its ports show in the system's lists too, and the game
// never connects to itself.
constexpr const char* kMidiClientName = "KORAVI STAGE";

// MIDI input ports. The callback runs on the port's own thread with each short message
// packed as status | data1 << 8 | data2 << 16.
using MidiInCallback = void (*)(void* user, uint32_t message);

class MidiInputPorts {
 public:
  virtual ~MidiInputPorts() = default;
  virtual int32_t Count() = 0;
  virtual std::string Name(int32_t port) = 0;
  // Opens and starts one port; returns a handle >= 0, or -1 when it could not be opened.
  virtual int32_t Open(int32_t port, MidiInCallback callback, void* user) = 0;
  virtual void Close(int32_t handle) = 0;  // stops, resets and closes
};

}  // namespace koravi::platform
