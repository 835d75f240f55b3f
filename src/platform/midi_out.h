// MIDI output ports. Port -1 is the built-in synthesizer (the "MIDI Mapper"); real system
// ports follow as 0..Count()-1. Messages go out at once; the game schedules them itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace koravi::platform {

class MidiOutputPorts {
 public:
  virtual ~MidiOutputPorts() = default;
  virtual int32_t Count() = 0;                 // system ports, not counting -1
  virtual std::string Name(int32_t port) = 0;  // product name; -1 gives the mapper's name
  virtual bool Open(int32_t port) = 0;         // closes whatever was open first
  virtual bool IsOpen() const = 0;
  virtual void Reset() = 0;  // all notes off on every channel
  virtual void Close() = 0;
  // status | data1 << 8 | data2 << 16; false when closed or refused
  virtual bool SendShort(uint32_t message) = 0;
  virtual bool SendLong(const uint8_t* bytes, size_t size) = 0;  // a whole F0 ... buffer
};

}  // namespace koravi::platform
