// Joysticks on SDL2 in the old multimedia model the game reads: X and Y as unsigned 16-bit
// positions (SDL's −32768..32767 shifted up by 32768), up to 64 buttons as a bit mask.
// Joystick ids are SDL device indexes; each is opened on first use and reopened when the
// device behind an index changes (hot-plugging). Count() lets SDL look for devices plugged
// or unplugged since it last looked, so it is for a rescan, not for every frame.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input_devices.h"

namespace koravi::platform {

class SdlJoystickSystem final : public JoystickSystem {
 public:
  SdlJoystickSystem();  // initialises SDL's joystick subsystem (refcounted by SDL)
  ~SdlJoystickSystem() override;
  SdlJoystickSystem(const SdlJoystickSystem&) = delete;
  SdlJoystickSystem& operator=(const SdlJoystickSystem&) = delete;

  bool IsAvailable() const { return initialised_; }
  int32_t Count() override;
  bool Caps(int32_t id, JoystickCaps* caps) override;
  bool Read(int32_t id, JoystickPosition* pos) override;
  std::string Name(int32_t id) override;
  int64_t Connection(int32_t id) override;  // SDL's instance id

 private:
  SDL_Joystick* Get(int32_t id);
  struct Opened {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID instance = -1;
  };
  bool initialised_ = false;
  std::vector<Opened> opened_;
};

}  // namespace koravi::platform
