// A virtual JoystickSystem in plain C++: joysticks that a test adds and drives (axes in the
// unsigned 16-bit model, up to 64 buttons), with reads or capability queries that can be made
// to fail, and that can be unplugged (Remove) and plugged again (Add) as a real one is.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input_devices.h"

namespace koravi::platform {

class VirtualJoystickSystem final : public JoystickSystem {
 public:
  // Plugs a joystick in at the end of the list; returns its id.
  int32_t Add(int32_t buttons, JoystickCaps caps = {}, std::string name = "Virtual Joystick");
  // Unplugs joystick `id`: the ones after it move down one id, as on a real system.
  void Remove(int32_t id);
  void SetAxes(int32_t id, uint32_t x, uint32_t y);
  void SetButton(int32_t id, int32_t button, bool down);
  void ReleaseAllButtons(int32_t id);
  void SetFailingRead(int32_t id, bool failing);
  void SetFailingCaps(int32_t id, bool failing);

  int32_t Count() override { return static_cast<int32_t>(sticks_.size()); }
  bool Caps(int32_t id, JoystickCaps* caps) override;
  bool Read(int32_t id, JoystickPosition* pos) override;
  std::string Name(int32_t id) override;
  int64_t Connection(int32_t id) override;
  int32_t ReadCount(int32_t id) const;

 private:
  struct Stick {
    JoystickCaps caps;
    JoystickPosition pos;
    bool failRead = false, failCaps = false;
    int32_t reads = 0;
    std::string name;
    int64_t connection = 0;
  };
  Stick* Find(int32_t id);
  std::vector<Stick> sticks_;
  int64_t connections_ = 0;
};

}  // namespace koravi::platform
