// KmController: joystick open with axis thresholds, the per-frame read into codes, the two
// button layouts and the search for a qualifying joystick.
#include "input/km_controller.h"

#include <array>
#include <cstring>

namespace koravi {

namespace {
// Button of KM key k in the normal layout; buttons 13 and 20 (Select, Start) are skipped.
constexpr std::array<int32_t, KmController::kKeyCount> kKeyButtons = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25};
constexpr int32_t kSelectButton = 13, kStartButton = 20, kWheelUpButton = 26, kWheelDownButton = 27;
constexpr int32_t kShiftOffset = 6;   // the shifted layout moves every role this many buttons
constexpr int32_t kShiftButtons = 6;  // buttons 0..5 all down select the shifted layout
constexpr int32_t kReadableButtons = 32;

// (single + 2 doubled) / 3, without overflow for full 32-bit ranges.
uint32_t Third(uint32_t single, uint32_t doubled) {
  return static_cast<uint32_t>((static_cast<uint64_t>(single) + 2ull * doubled) / 3);
}
}  // namespace

KmController::KmController(platform::JoystickSystem& joysticks) : joysticks_(joysticks) {}

int32_t KmController::Open(int32_t joystickId) {
  opened_ = false;
  id_ = -1;
  if (joysticks_.Count() <= 0 || joystickId == -1) return 1;
  platform::JoystickCaps caps;
  if (!joysticks_.Caps(joystickId, &caps)) return 2;
  xLow_ = Third(caps.xMax, caps.xMin);
  xHigh_ = Third(caps.xMin, caps.xMax);
  yLow_ = Third(caps.yMax, caps.yMin);
  yHigh_ = Third(caps.yMin, caps.yMax);
  platform::JoystickPosition pos;
  if (!joysticks_.Read(joystickId, &pos)) return 2;
  if (!joysticks_.Caps(joystickId, &caps)) return 2;
  buttons_ = caps.buttons;
  id_ = joystickId;
  opened_ = true;
  lost_ = false;
  name_ = joysticks_.Name(joystickId);
  connection_ = joysticks_.Connection(joystickId);
  shifted_ = false;
  ClearBuffers();
  return 0;
}

void KmController::CloseDevice() {
  opened_ = false;
  lost_ = false;
  name_.clear();
  connection_ = -1;
  id_ = -1;
  shifted_ = false;
  ClearBuffers();
}

int32_t KmController::FindKmController(int32_t after) {
  const int32_t n = joysticks_.Count();
  for (int32_t id = after + 1; id < n; ++id) {
    if (id < 0) continue;
    if (Open(id) == 0 && buttons_ >= kMinButtons) {
      Open(id);
      return id;
    }
  }
  CloseDevice();
  return -1;
}

// A device unplugged before the bound one moves it down the list: the id follows it.
bool KmController::FollowConnection() {
  if (joysticks_.Connection(id_) == connection_) return true;
  const int32_t n = joysticks_.Count();
  for (int32_t id = 0; id < n; ++id) {
    if (joysticks_.Connection(id) != connection_) continue;
    id_ = id;
    return true;
  }
  return false;
}

void KmController::Recheck(int64_t taken, std::vector<DeviceChange>* changes) {
  if (opened_ && !FollowConnection()) {
    const int32_t was = id_;
    const std::string name = name_;
    CloseDevice();
    lost_ = true;
    name_ = name;
    changes->push_back({DeviceChangeKind::kLost, was, name_});
  }
  if (!lost_) return;
  const std::string name = name_;
  const int32_t n = joysticks_.Count();
  for (int32_t id = 0; id < n; ++id) {
    const int64_t connection = joysticks_.Connection(id);
    if (connection == taken || joysticks_.Name(id) != name) continue;
    if (Open(id) == 0 && buttons_ >= kMinButtons) {
      changes->push_back({DeviceChangeKind::kBack, id, name_});
      return;
    }
  }
  CloseDevice();
  lost_ = true;
  name_ = name;
}

int32_t KmController::ReadState(uint8_t* current) {
  std::memset(current, 0, kCodeCount);
  if (!opened_) return 1;
  // The bound device is gone (a rescan will say so): nothing of another one is read.
  if (!FollowConnection()) return 2;
  platform::JoystickPosition pos;
  if (!joysticks_.Read(id_, &pos)) return 2;
  // The axes are 16-bit unsigned values, as the multimedia joystick model reports them.
  const uint32_t x = pos.x & 0xFFFF, y = pos.y & 0xFFFF;
  current[kCodeStickUp] = y < yLow_;
  current[kCodeStickDown] = y > yHigh_;
  current[kCodeStickLeft] = x < xLow_;
  current[kCodeStickRight] = x > xHigh_;
  const int32_t readable = buttons_ < kReadableButtons ? buttons_ : kReadableButtons;
  for (int32_t b = 0; b < readable; ++b) current[kCodeButton0 + b] = (pos.buttons >> b) & 1;
  return 0;
}

void KmController::AfterUpdate() {
  bool all = true;
  for (int32_t b = 0; b < kShiftButtons; ++b) all = all && IsPress(kCodeButton0 + b);
  shifted_ = all;
}

int32_t KmController::RoleCode(int32_t normalButton) const {
  return kCodeButton0 + normalButton + (shifted_ ? kShiftOffset : 0);
}

int32_t KmController::KeyCode(int32_t k) const {
  if (k < 0 || k >= kKeyCount) return -1;
  return RoleCode(kKeyButtons[static_cast<size_t>(k)]);
}

bool KmController::IsKeyPress(int32_t k) const {
  return k >= 0 && k < kKeyCount && IsPress(KeyCode(k));
}
bool KmController::IsKeyPush(int32_t k) const {
  return k >= 0 && k < kKeyCount && IsPush(KeyCode(k));
}
bool KmController::IsKeyRepeat(int32_t k) const {
  return k >= 0 && k < kKeyCount && IsRepeat(KeyCode(k));
}

int32_t KmController::SelectCode() const { return RoleCode(kSelectButton); }
int32_t KmController::StartCode() const { return RoleCode(kStartButton); }
int32_t KmController::WheelUpCode() const { return RoleCode(kWheelUpButton); }
int32_t KmController::WheelDownCode() const { return RoleCode(kWheelDownButton); }

}  // namespace koravi
