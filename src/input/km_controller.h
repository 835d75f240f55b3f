// A KM Controller: a keyboard-shaped controller that the system presents as a joystick with
// at least 32 buttons. Codes 0..3 are the stick directions from the axis thresholds, code
// 4 + b is button b. Two layouts: when buttons 0..5 are all down the controller is read
// shifted for that frame (every role moves 6 buttons up, so the wheels land on buttons 32
// and 33, which always read up).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/device_change.h"
#include "input/input_device.h"
#include "platform/input_devices.h"

namespace koravi {

class KmController final : public InputDevice {
 public:
  static constexpr int32_t kKeyCount = 24;    // two octaves, c upwards
  static constexpr int32_t kMinButtons = 32;  // to qualify as a KM Controller
  static constexpr int32_t kCodeStickUp = 0, kCodeStickDown = 1, kCodeStickLeft = 2,
                           kCodeStickRight = 3, kCodeButton0 = 4;

  // `joysticks` may be null (no joystick system): the controller never opens.
  explicit KmController(platform::JoystickSystem& joysticks);

  // Tries ids after + 1 .. count − 1; the first that opens with at least 32 buttons is bound
  // and returned. Otherwise the controller is left closed and −1 is returned.
  int32_t FindKmController(int32_t after);
  // 0 opened; 1 no joysticks or id −1; 2 the system could not read the device. Any result
  // other than 0 leaves the controller closed with id −1.
  int32_t Open(int32_t joystickId);
  void CloseDevice();

  // Against the system's joysticks now: the bound device unplugged is let go (the
  // controller reads nothing, every key up); once lost, a joystick of the same name with at
  // least 32 buttons is bound again, except the connection `taken` (the other controller's).
  // Each change is appended to `changes`. It asks the system for its devices, so it is for
  // a rescan, not for every frame.
  void Recheck(int64_t taken, std::vector<DeviceChange>* changes);
  bool IsLost() const { return lost_; }
  const std::string& DeviceName() const { return name_; }
  int64_t ConnectionNumber() const { return opened_ ? connection_ : -1; }

  bool IsOpened() const { return opened_; }
  int32_t JoystickId() const { return id_; }
  int32_t ButtonCount() const { return buttons_; }
  bool IsShifted() const { return shifted_; }

  // KM key k = 0..23 in the current layout; false outside 0..23.
  bool IsKeyPress(int32_t k) const;
  bool IsKeyPush(int32_t k) const;
  bool IsKeyRepeat(int32_t k) const;
  int32_t KeyCode(int32_t k) const;  // -1 outside 0..23

  // Codes of the other roles in the current layout (query them with IsPress / IsPush).
  int32_t SelectCode() const;
  int32_t StartCode() const;
  int32_t WheelUpCode() const;
  int32_t WheelDownCode() const;

  // Axis thresholds computed at open (tests and the set-up screen show them).
  uint32_t XLow() const { return xLow_; }
  uint32_t XHigh() const { return xHigh_; }
  uint32_t YLow() const { return yLow_; }
  uint32_t YHigh() const { return yHigh_; }

 protected:
  // 0 read, 1 not opened, 2 read error (state all up).
  int32_t ReadState(uint8_t* current) override;
  void AfterUpdate() override;

 private:
  int32_t RoleCode(int32_t normalButton) const;
  bool FollowConnection();

  platform::JoystickSystem& joysticks_;
  bool shifted_ = false;
  int32_t id_ = -1;
  bool opened_ = false;
  int32_t buttons_ = 0;
  std::string name_;         // of the device bound (or lost)
  int64_t connection_ = -1;  // the bound device's connection number
  bool lost_ = false;        // the bound device was unplugged; waiting for it to return
  uint32_t xLow_ = 0, xHigh_ = 0, yLow_ = 0, yHigh_ = 0;
};

}  // namespace koravi
