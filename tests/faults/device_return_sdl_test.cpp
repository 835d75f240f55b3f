// The devices that go and come back (device_return_scenario.h) with the KM Controller on
// SDL's joystick API: a virtual SDL joystick detached and attached again.
#include <SDL.h>
#include <gtest/gtest.h>

#include "faults/device_return_scenario.h"
#include "platform/sdl/joystick_sdl.h"

namespace koravi {
namespace {

class SdlStick final : public testing::PluggableStick {
 public:
  SdlStick() { Plug(); }
  ~SdlStick() override { Unplug(); }
  platform::JoystickSystem& System() override { return sticks_; }
  void Plug() override {
    if (Id() < 0) SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 32, 0);
  }
  void Unplug() override {
    if (Id() >= 0) SDL_JoystickDetachVirtual(Id());
  }
  int32_t Id() override {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickIsVirtual(i)) return i;
    }
    return -1;
  }
  std::string Name() override {
    const char* name = SDL_JoystickNameForIndex(Id());
    return name ? name : "";
  }
  bool Ok() { return sticks_.IsAvailable() && Id() >= 0; }

 private:
  platform::SdlJoystickSystem sticks_;
};

TEST(DeviceReturnSdl, OnTheMenuAndInAPlayEachLossAndReturnIsOneLineAndANotice) {
  SdlStick stick;
  ASSERT_TRUE(stick.Ok()) << SDL_GetError();
  testing::DeviceReturnScenario(stick).Run();
}

}  // namespace
}  // namespace koravi
