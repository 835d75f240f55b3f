// KeyboardInput: DirectInput-style key states from the platform keyboard.
#include "input/keyboard_input.h"

#include <cstring>

namespace koravi {

KeyboardInput::KeyboardInput(platform::KeyboardDevice& device)
    : InputDevice(0x80), device_(&device) {}

int32_t KeyboardInput::ReadState(uint8_t* current) {
  if (device_->Read(current) || device_->Read(current)) return 0;
  std::memset(current, 0, kCodeCount);
  return 1;
}

}  // namespace koravi
