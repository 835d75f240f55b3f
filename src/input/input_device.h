// The device contract shared by the keyboard, the MIDI keyboard and the KM Controllers: 256
// one-byte entries per state buffer (current and previous), a held count per code and the
// menu repeat rule.
//
// Invariants:
//  - Update swaps the buffers, lets the device fill the new current one, then refreshes every
//    held count, whether the read succeeded or not (a failed read leaves an all-up state).
//  - Held counts are unsigned 8-bit and wrap from 255 to 0 while a code stays pressed.
//  - Codes outside 0..255 read as not pressed; no query reads out of bounds.
//  - Polling allocates nothing.
#pragma once
#include <array>
#include <cstdint>

namespace koravi {

class InputDevice {
 public:
  static constexpr int32_t kCodeCount = 256;
  static constexpr int32_t kRepeatDelay = 30;
  static constexpr int32_t kRepeatInterval = 2;

  virtual ~InputDevice() = default;

  // 0 = read; non-zero = nothing could be read (the device's own code says why).
  int32_t Update();

  bool IsPress(int32_t code) const;
  bool IsPush(int32_t code) const;
  // Held frames 1, then every interval once the count is past the delay: 1, 32, 34, ...
  bool IsRepeat(int32_t code) const;
  uint8_t HeldCount(int32_t code) const;
  // Whether any code other than a value code reads pressed now: while none does, nothing a
  // menu reads from held counts moves from frame to frame, so a loop may sleep until the
  // device changes.
  bool AnyPressed() const;
  // Every count becomes 1, so a key still held from the previous scene yields no fresh press.
  void SetAllHeld();

  // The raw entry of the current buffer (0 outside 0..255).
  uint8_t Entry(int32_t code) const;

 protected:
  // `pressMask`: the bits of an entry that make it read pressed (0x80 on the keyboard).
  explicit InputDevice(uint8_t pressMask = 0xFF);
  // Fills the new current buffer (it holds stale bytes on entry). Returns Update's result.
  virtual int32_t ReadState(uint8_t* current) = 0;
  // Runs after the held counts are refreshed (the KM Controller derives its layout here).
  virtual void AfterUpdate() {}
  // Codes whose entry holds a value, not a press (the MIDI keyboard's last bend position),
  // which read pressed for most values without anything being held.
  virtual bool IsValueCode(int32_t code) const { return false; }
  void ClearBuffers();

 private:
  using Buffer = std::array<uint8_t, kCodeCount>;
  bool Reads(const Buffer& buffer, int32_t code) const;

  uint8_t pressMask_;
  std::array<Buffer, 2> buffers_{};
  int32_t current_ = 0;
  std::array<uint8_t, kCodeCount> held_{};
};

}  // namespace koravi
