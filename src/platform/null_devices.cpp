// The optional devices of a machine that has none. They hold no state, so one instance of
// each serves every platform view.
#include "platform/platform.h"

namespace koravi::platform {
namespace {

class NullJoysticks final : public JoystickSystem {
 public:
  int32_t Count() override { return 0; }
  bool Caps(int32_t, JoystickCaps*) override { return false; }
  bool Read(int32_t, JoystickPosition*) override { return false; }
  std::string Name(int32_t) override { return ""; }
  int64_t Connection(int32_t) override { return -1; }
};

class NullMidiInputPorts final : public MidiInputPorts {
 public:
  int32_t Count() override { return 0; }
  std::string Name(int32_t) override { return ""; }
  // Reports failure with -1 and drops the callback and its context, so the callback is never
  // called.
  int32_t Open(int32_t, MidiInCallback, void*) override { return -1; }
  void Close(int32_t) override {}
};

class NullMidiOutputPorts final : public MidiOutputPorts {
 public:
  int32_t Count() override { return 0; }
  std::string Name(int32_t) override { return ""; }
  bool Open(int32_t) override { return false; }
  bool IsOpen() const override { return false; }
  void Reset() override {}
  void Close() override {}
  // Gives the same answer as a closed port.
  bool SendShort(uint32_t) override { return false; }
  bool SendLong(const uint8_t*, size_t) override { return false; }
};

}  // namespace

JoystickSystem& NoJoysticks() {
  // Built on the first call, which C++ makes thread-safe, and alive until the program exits;
  // callers must not delete it.
  static NullJoysticks none;
  return none;
}
MidiInputPorts& NoMidiInputPorts() {
  static NullMidiInputPorts none;
  return none;
}
MidiOutputPorts& NoMidiOutputPorts() {
  static NullMidiOutputPorts none;
  return none;
}

}  // namespace koravi::platform
