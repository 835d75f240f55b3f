// A device found gone or back by a rescan of the system's devices, as the input devices
// report it to whoever tells the player.
#pragma once
#include <cstdint>
#include <string>

namespace koravi {

enum class DeviceChangeKind {
  kLost,  // it was in use and is no longer there
  kBack,  // it was lost and has been opened again
  kNew,   // a port that was never there before, opened because all ports are in use
};

struct DeviceChange {
  DeviceChangeKind kind = DeviceChangeKind::kLost;
  int32_t index = -1;  // its port or joystick id: where it was (lost) or is now (back, new)
  std::string name;    // as the system names it
};

}  // namespace koravi
