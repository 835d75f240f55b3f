// The devices that go and come back (device_return_scenario.h) with the KM Controller on the
// virtual joystick system.
#include <gtest/gtest.h>

#include "faults/device_return_scenario.h"
#include "platform/headless/headless_joystick.h"

namespace koravi {
namespace {

class VirtualStick final : public testing::PluggableStick {
 public:
  VirtualStick() { Plug(); }
  platform::JoystickSystem& System() override { return sticks_; }
  void Plug() override { sticks_.Add(32, {}, "KM-24"); }
  void Unplug() override { sticks_.Remove(0); }
  int32_t Id() override { return 0; }
  std::string Name() override { return "KM-24"; }

 private:
  platform::VirtualJoystickSystem sticks_;
};

TEST(DeviceReturn, OnTheMenuAndInAPlayEachLossAndReturnIsOneLineAndANotice) {
  VirtualStick stick;
  testing::DeviceReturnScenario(stick).Run();
}

}  // namespace
}  // namespace koravi
