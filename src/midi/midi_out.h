// The game's MIDI output: one port wrapper (MidiOut) over the platform's ports, the reset
// messages a song asks for, and the short-message packing. Port index −1 is the mapper,
// which on this system is the built-in synthesizer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/midi_out.h"

namespace koravi {

constexpr int32_t kMidiMapper = -1;
constexpr size_t kMidiPortNameMax = 31;

class MidiOut {
 public:
  explicit MidiOut(platform::MidiOutputPorts& ports);
  ~MidiOut();
  MidiOut(const MidiOut&) = delete;
  MidiOut& operator=(const MidiOut&) = delete;

  // Already open on `index`: true at once. Otherwise closes the open port first (resetting
  // it) and opens `index`; false (and closed) when the system refused.
  [[nodiscard]] bool Open(int32_t index);
  // False when nothing is open; else resets the port, then closes it.
  bool Close();
  bool IsOpen() const { return open_; }
  int32_t PortIndex() const { return index_; }  // meaningful while open

  // The open port went away (unplugged): its connection is let go without a reset, since
  // nothing listens any more, and until Resume what is sent is dropped (false, and not
  // counted as refused: the loss has been noticed already). IsOpen stays true.
  void Suspend();
  bool IsSuspended() const { return open_ && !connected_; }
  // The port came back as `index`: opened there again. False (still suspended) when the
  // system refused. The caller sends what the device needs to sound as before.
  bool Resume(int32_t index);

  bool SendShort(uint32_t message);                   // false when closed or refused
  bool SendLong(const uint8_t* buffer, size_t size);  // a whole F0 ... buffer
  // Wraps `body` as a system-exclusive buffer (0xF0 followed by the body) and sends it.
  bool SendSystemExclusive(const uint8_t* body, size_t size);

  // The loudness of every channel as a per cent of what the song asks: each channel's
  // expression (controller 11) goes out as the song's value (127 until the song sends one)
  // scaled by the level. Setting it sends at once the channels whose scaled value changed; a
  // controller 11 sent while it is below 100 goes out scaled and is kept as the song's value,
  // so that 100 again gives each channel the song's own expression. A port opened anew
  // starts at 100 with every channel's expression at 127 (what a reset gives).
  void SetExpressionLevel(int32_t percent);
  int32_t ExpressionLevel() const { return level_; }

  // Messages the open port refused since it was opened: a port that went away while in use.
  int64_t RefusedSends() const { return refusedSends_; }
  // True the first time a failure of port `index` is to be reported, false after that until
  // a port opens again: a missing port is one ErrorLog line, not one per play.
  bool FirstFailureOf(int32_t index);
  // A reported port is back: its next failure is to be reported again.
  void ClearFailureReport() { failureReported_ = false; }

  // Product name of output port i (at most 31 characters); "" for an unknown port.
  std::string PortName(int32_t port) const;
  int32_t PortCount() const;

 private:
  uint8_t ScaledExpression(size_t channel) const;
  bool Send(uint32_t message);

  platform::MidiOutputPorts* ports_;
  bool open_ = false;
  bool connected_ = false;  // the platform's port is open (false while suspended)
  int32_t index_ = kMidiMapper;
  int64_t refusedSends_ = 0;
  int32_t level_ = 100;
  std::array<uint8_t, 16> songExpression_{};  // the song's controller 11 per channel
  std::array<uint8_t, 16> sentExpression_{};  // what the port was last sent
  bool failureReported_ = false;
  int32_t reportedIndex_ = kMidiMapper;
};

// Reset kinds stored by the song header.
enum ResetKind : int32_t {
  kResetNone = 0,
  kResetGS = 1,
  kResetGM = 2,
  kResetGM2 = 3,
  kResetXG = 4,
  kResetKindCount = 5
};

// The complete message of a reset kind; empty for kResetNone and any unknown kind.
std::vector<uint8_t> ResetMessage(int32_t kind);
// Sends the reset of kinds 1..4 as one long message; any other kind sends nothing.
void SendReset(MidiOut& out, int32_t kind);

// status | data1 << 8 | data2 << 16, each data byte masked to 7 bits.
constexpr uint32_t PackShortMessage(uint32_t status, uint32_t data1, uint32_t data2) {
  return (status & 0xFF) | (data1 & 0x7F) << 8 | (data2 & 0x7F) << 16;
}
// A velocity of −1 (or any negative) or above 127 is sent as 127.
constexpr int32_t NoteVelocity(int32_t velocity) {
  return velocity < 0 || velocity > 127 ? 127 : velocity;
}
// Note on (0x90 + channel) or off (0x80 + channel). Channel 0..15, note 0..127.
constexpr uint32_t PackNoteMessage(bool on, int32_t channel, int32_t note, int32_t velocity) {
  return PackShortMessage((on ? 0x90u : 0x80u) + static_cast<uint32_t>(channel & 0x0F),
                          static_cast<uint32_t>(note),
                          static_cast<uint32_t>(NoteVelocity(velocity)));
}

}  // namespace koravi
