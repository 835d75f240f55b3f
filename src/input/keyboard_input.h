// The PC keyboard as an InputDevice, by DirectInput key code (the numbering the key
// assignment table stores). An entry reads pressed when its high bit is set.
#pragma once
#include "input/input_device.h"
#include "platform/input_devices.h"

namespace koravi {

class KeyboardInput final : public InputDevice {
 public:
  explicit KeyboardInput(platform::KeyboardDevice& device);

 protected:
  // A failed read is retried once (the backend re-acquires a lost device); if it fails
  // again the state is all up and the result is 1.
  int32_t ReadState(uint8_t* current) override;

 private:
  platform::KeyboardDevice* device_;
};

}  // namespace koravi
