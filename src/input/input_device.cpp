// InputDevice: buffer swap, held counts and the repeat rule.
#include "input/input_device.h"

namespace koravi {

namespace {
bool InRange(int32_t code) { return code >= 0 && code < InputDevice::kCodeCount; }
}  // namespace

// Counts start at 1, so a key already down at the first poll counts 2 and does not fire as a
// repeat.
InputDevice::InputDevice(uint8_t pressMask) : pressMask_(pressMask) { held_.fill(1); }

int32_t InputDevice::Update() {
  // The index flips between 0 and 1, which keeps the last state in the other buffer for IsPush.
  current_ ^= 1;
  const int32_t result = ReadState(buffers_[current_].data());
  const Buffer& now = buffers_[current_];
  for (int32_t code = 0; code < kCodeCount; ++code) {
    uint8_t& held = held_[code];
    // The cast wraps 255 to 0. A code held that long reaches 1 again on the next poll, so IsRepeat
    // fires and then waits out the delay anew.
    held = Reads(now, code) ? static_cast<uint8_t>(held + 1) : 0;
  }
  AfterUpdate();
  return result;
}

bool InputDevice::Reads(const Buffer& buffer, int32_t code) const {
  return (buffer[code] & pressMask_) != 0;
}

bool InputDevice::IsPress(int32_t code) const {
  return InRange(code) && Reads(buffers_[current_], code);
}

bool InputDevice::IsPush(int32_t code) const {
  return InRange(code) && Reads(buffers_[current_], code) && !Reads(buffers_[current_ ^ 1], code);
}

bool InputDevice::IsRepeat(int32_t code) const {
  if (!InRange(code)) return false;
  const int32_t held = held_[code];
  // With a delay of 30 and an interval of 2, count 31 leaves remainder 1 and stays silent, while
  // 32 leaves 0 and fires.
  return held == 1 || (held > kRepeatDelay && (held - kRepeatDelay) % kRepeatInterval == 0);
}

uint8_t InputDevice::HeldCount(int32_t code) const { return InRange(code) ? held_[code] : 0; }

bool InputDevice::AnyPressed() const {
  const Buffer& now = buffers_[current_];
  for (int32_t code = 0; code < kCodeCount; ++code) {
    if (Reads(now, code) && !IsValueCode(code)) return true;
  }
  return false;
}

void InputDevice::SetAllHeld() { held_.fill(1); }

uint8_t InputDevice::Entry(int32_t code) const {
  return InRange(code) ? buffers_[current_][code] : 0;
}

// Both buffers are emptied, so neither IsPress nor IsPush sees old state; held counts stay until
// the next Update.
void InputDevice::ClearBuffers() {
  for (Buffer& b : buffers_) b.fill(0);
}

}  // namespace koravi
