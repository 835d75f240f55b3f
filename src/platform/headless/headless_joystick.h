// A virtual JoystickSystem in plain C++: joysticks that a test adds and drives (axes in the
// unsigned 16-bit model, up to 64 buttons), with reads or capability queries that can be made
// to fail.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/input_devices.h"

namespace koravi::platform {

class VirtualJoystickSystem final : public JoystickSystem {
 public:
  // Returns the new joystick's id.
  int32_t Add(int32_t buttons, JoystickCaps caps = {});
  void SetAxes(int32_t id, uint32_t x, uint32_t y);
  void SetButton(int32_t id, int32_t button, bool down);
  void ReleaseAllButtons(int32_t id);
  void SetFailingRead(int32_t id, bool failing);
  void SetFailingCaps(int32_t id, bool failing);

  int32_t Count() override { return static_cast<int32_t>(sticks_.size()); }
  bool Caps(int32_t id, JoystickCaps* caps) override;
  bool Read(int32_t id, JoystickPosition* pos) override;
  int32_t ReadCount(int32_t id) const;

 private:
  struct Stick {
    JoystickCaps caps;
    JoystickPosition pos;
    bool failRead = false, failCaps = false;
    int32_t reads = 0;
  };
  Stick* Find(int32_t id);
  std::vector<Stick> sticks_;
};

}  // namespace koravi::platform
