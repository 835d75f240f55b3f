// The real MIDI ports: output port −1 is the built-in synthesizer ("MIDI Mapper"), system
// ports (ALSA sequencer or JACK, listed through RtMidi) follow as 0..n−1 by name; input ports
// are the system's MIDI inputs with a callback on RtMidi's thread. On JACK the output goes
// through a port of our own (JackMidiOutput), which holds messages back until its connection
// is in force and lets go only once they are out, so nothing sent right after an open or
// right before a close is lost.
//
// RtMidi throws when the machine has no MIDI system (no ALSA sequencer): that is caught and
// logged once, and the system then offers no ports; nothing here throws out. What RtMidi,
// alsa-lib and libjack would print on the terminal about a missing system is kept off it;
// each distinct report is one ErrorLog line instead.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/error_log.h"
#include "platform/input_devices.h"
#include "platform/midi/fluid_synth.h"
#include "platform/midi/jack_midi_out.h"
#include "platform/midi_out.h"

class RtMidiIn;
class RtMidiOut;

namespace koravi::platform {

class SystemMidiOutputPorts final : public MidiOutputPorts {
 public:
  static constexpr const char* kMapperName = "MIDI Mapper";
  // `synth` (may be null) serves port −1. `log` may be null.
  SystemMidiOutputPorts(FluidSynthesizer* synth, ErrorLog* log);
  ~SystemMidiOutputPorts() override;

  int32_t Count() override;
  std::string Name(int32_t port) override;
  bool Open(int32_t port) override;
  bool IsOpen() const override { return openPort_ != kClosed; }
  void Reset() override;
  void Close() override;
  bool SendShort(uint32_t message) override;
  bool SendLong(const uint8_t* bytes, size_t size) override;

 private:
  static constexpr int32_t kClosed = -2;
  bool EnsureClient();
  bool OpenJack(int32_t port);

  FluidSynthesizer* synth_;
  ErrorLog* log_;
  std::unique_ptr<RtMidiOut> client_;     // lists system ports, opens ALSA ones
  std::unique_ptr<JackMidiOutput> jack_;  // made at the first open of a JACK port
  bool clientFailed_ = false;
  bool viaJack_ = false;  // the open port is a connection of jack_
  int32_t openPort_ = kClosed;
};

class SystemMidiInputPorts final : public MidiInputPorts {
 public:
  explicit SystemMidiInputPorts(ErrorLog* log);
  ~SystemMidiInputPorts() override;

  int32_t Count() override;
  std::string Name(int32_t port) override;
  int32_t Open(int32_t port, MidiInCallback callback, void* user) override;
  void Close(int32_t handle) override;
  // Called on the port's thread after each message has been handed on, so that a loop
  // sleeping until its next input wakes for a MIDI note as it does for a key. Ports opened
  // later call it; may be null.
  void SetWake(void (*wake)()) { wake_ = wake; }

  struct Connection;  // one opened port and its callback target

 private:
  bool EnsureClient();

  ErrorLog* log_;
  std::unique_ptr<RtMidiIn> client_;
  bool clientFailed_ = false;
  void (*wake_)() = nullptr;
  std::vector<std::unique_ptr<Connection>> connections_;
};

// The MIDI side of the real platform in one piece: the synthesizer attached to the sound
// device at its current rate, the output ports (−1 = the synthesizer) and the input ports.
struct SystemMidi {
  SystemMidi(SoundDevice& sound, ErrorLog& log);
  ~SystemMidi();
  SystemMidi(const SystemMidi&) = delete;
  SystemMidi& operator=(const SystemMidi&) = delete;

  SoundDevice& sound;
  FluidSynthesizer synth;
  SystemMidiOutputPorts out;
  SystemMidiInputPorts in;
};

}  // namespace koravi::platform
