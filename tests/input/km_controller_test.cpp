// KmController on the virtual joystick system: the search for a 32-button device, axis
// thresholds, codes, both layouts and read failures.
#include <gtest/gtest.h>

#include "input/km_controller.h"
#include "platform/platform.h"
#include "platform/headless/headless_joystick.h"

namespace koravi {
namespace {

using platform::JoystickCaps;
using platform::VirtualJoystickSystem;

// The argument is the id after which the search starts, so -1 begins at joystick 0. With 12, 32,
// 31 and 40 buttons at ids 0 to 3, the first search gives 1, the one after 1 passes over the 31
// buttons and gives 3, and the one after 3 finds nothing.
TEST(FindKmController, SkipsJoysticksWithFewerThan32Buttons) {
  VirtualJoystickSystem sticks;
  sticks.Add(12);  // a gamepad
  sticks.Add(32);
  sticks.Add(31);
  sticks.Add(40);
  KmController km1{sticks}, km2{sticks}, km3{sticks};
  EXPECT_EQ(km1.FindKmController(-1), 1);
  EXPECT_TRUE(km1.IsOpened());
  EXPECT_EQ(km1.ButtonCount(), 32);
  EXPECT_EQ(km2.FindKmController(1), 3);
  EXPECT_EQ(km3.FindKmController(3), -1);
  EXPECT_FALSE(km3.IsOpened());
  // Result 1 means that no device is open; a failed read of an open one gives 2.
  EXPECT_EQ(km3.Update(), 1);
}

TEST(FindKmController, NoJoysticksOrNoSystemLeavesItClosed) {
  VirtualJoystickSystem none;
  KmController km{none};
  EXPECT_EQ(km.FindKmController(-1), -1);
  EXPECT_EQ(km.Open(0), 1);
  KmController nosys{platform::NoJoysticks()};
  EXPECT_EQ(nosys.FindKmController(-1), -1);
  EXPECT_EQ(nosys.Update(), 1);
}

TEST(FindKmController, AJoystickWhoseCapsFailIsSkipped) {
  VirtualJoystickSystem sticks;
  sticks.Add(32);
  sticks.Add(32);
  sticks.SetFailingCaps(0, true);
  KmController km{sticks};
  EXPECT_EQ(km.FindKmController(-1), 1);
  // Opening a joystick whose caps fail gives 2, and it also drops joystick 1, which the search had
  // opened. The id goes back to -1.
  EXPECT_EQ(km.Open(0), 2);
  EXPECT_FALSE(km.IsOpened());
  EXPECT_EQ(km.JoystickId(), -1);
  EXPECT_EQ(km.Open(-1), 1);
  EXPECT_EQ(km.Update(), 1);
}

TEST(KmController, ThresholdsAreThirdsOfTheAxisRangeAndDirectionsAreStrict) {
  VirtualJoystickSystem sticks;
  JoystickCaps caps;
  caps.xMin = 0, caps.xMax = 65535, caps.yMin = 300, caps.yMax = 900;
  sticks.Add(32, caps);
  KmController km{sticks};
  ASSERT_EQ(km.FindKmController(-1), 0);
  // Each threshold is the minimum plus one or two thirds of the range. For x that is 65535 / 3 =
  // 21845 and twice that, 43690; for y the range is 600, giving 300 + 200 = 500 and 300 + 400 =
  // 700.
  EXPECT_EQ(km.XLow(), 21845u);
  EXPECT_EQ(km.XHigh(), 43690u);
  EXPECT_EQ(km.YLow(), 500u);
  EXPECT_EQ(km.YHigh(), 700u);
  // A value on a threshold is still neutral: x = 21845 is not left, but 21844 is. The last case
  // lies beyond the axis maximum and still reads as right.
  const struct {
    uint32_t x, y;
    bool up, down, left, right;
  } cases[] = {
      {32768, 600, false, false, false, false}, {21845, 500, false, false, false, false},
      {21844, 499, true, false, true, false},   {43690, 700, false, false, false, false},
      {43691, 701, false, true, false, true},   {0x1FFFF, 600, false, false, false, true},
  };
  for (auto c : cases) {
    sticks.SetAxes(0, c.x, c.y);
    ASSERT_EQ(km.Update(), 0);
    EXPECT_EQ(km.IsPress(KmController::kCodeStickUp), c.up) << c.x << "," << c.y;
    EXPECT_EQ(km.IsPress(KmController::kCodeStickDown), c.down) << c.x << "," << c.y;
    EXPECT_EQ(km.IsPress(KmController::kCodeStickLeft), c.left) << c.x << "," << c.y;
    EXPECT_EQ(km.IsPress(KmController::kCodeStickRight), c.right) << c.x << "," << c.y;
  }
}

TEST(KmController, ButtonsFillCodesFourOnwardsOnlyBelowTheReportedCountAndBelow32) {
  VirtualJoystickSystem sticks;
  sticks.Add(34);
  KmController km{sticks};
  km.FindKmController(-1);
  for (int b = 0; b < 34; ++b) sticks.SetButton(0, b, b >= 6);  // keep 0..5 up: normal layout
  km.Update();
  EXPECT_FALSE(km.IsPress(4 + 5));
  EXPECT_TRUE(km.IsPress(4 + 6));
  EXPECT_TRUE(km.IsPress(4 + 31));
  // Button 32 is down and within the 34 reported, yet it does not read, because only buttons 0 to
  // 31 are taken.
  EXPECT_FALSE(km.IsPress(4 + 32));
  EXPECT_FALSE(km.IsPress(4 + 33));
}

TEST(KmController, OnlyTheReportedButtonsBelow32ReadEvenWhenTheMaskHasMoreBits) {
  // Devices of 4 buttons or fewer are read through the basic position (a small mask); larger
  // ones through the extended one. Either way a bit past the reported count never reads.
  for (int32_t buttons : {0, 3, 4, 5, 12, 31, 32, 40}) {
    SCOPED_TRACE(buttons);
    VirtualJoystickSystem sticks;
    sticks.Add(buttons);
    // Sets all 64 buttons whatever the device reports, so the mask has bits past the reported
    // count.
    for (int b = 0; b < 64; ++b) sticks.SetButton(0, b, true);
    KmController km{sticks};
    // Opened by id, since the search would pass over the devices with fewer than 32 buttons.
    ASSERT_EQ(km.Open(0), 0);
    ASSERT_EQ(km.Update(), 0);
    // With 3 buttons codes 4 to 6 read pressed; with 40 the limit of 32 applies and codes 4 to 35
    // do.
    const int32_t readable = buttons < 32 ? buttons : 32;
    for (int code = KmController::kCodeButton0; code < 256; ++code) {
      EXPECT_EQ(km.IsPress(code), code < KmController::kCodeButton0 + readable) << code;
    }
  }
}

TEST(KmController, NormalLayoutRoles) {
  VirtualJoystickSystem sticks;
  sticks.Add(32);
  KmController km{sticks};
  km.FindKmController(-1);
  // The keys take the buttons in order but leave out 13 and 20, which are Select and Start. Key 13
  // is therefore button 14, and key 19 is button 21.
  const int keyButtons[24] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                              12, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25};
  for (int k = 0; k < 24; ++k) {
    // Only one button is down at a time, so each key can be checked against all the others and the
    // shifted layout never sets in.
    sticks.ReleaseAllButtons(0);
    sticks.SetButton(0, keyButtons[k], true);
    km.Update();
    for (int j = 0; j < 24; ++j)
      EXPECT_EQ(km.IsKeyPress(j), j == k) << "button " << keyButtons[k] << " key " << j;
  }
  EXPECT_EQ(km.SelectCode(), 4 + 13);
  EXPECT_EQ(km.StartCode(), 4 + 20);
  EXPECT_EQ(km.WheelUpCode(), 4 + 26);
  EXPECT_EQ(km.WheelDownCode(), 4 + 27);
  EXPECT_FALSE(km.IsKeyPress(-1));
  EXPECT_FALSE(km.IsKeyPress(24));
  EXPECT_EQ(km.KeyCode(24), -1);
}

TEST(KmController, ShiftedLayoutWhenButtonsZeroToFiveAreAllDown) {
  VirtualJoystickSystem sticks;
  sticks.Add(32);
  KmController km{sticks};
  km.FindKmController(-1);
  // Five of the six buttons are not enough to shift the layout.
  for (int b = 0; b < 5; ++b) sticks.SetButton(0, b, true);
  km.Update();
  EXPECT_FALSE(km.IsShifted());
  sticks.SetButton(0, 5, true);
  km.Update();
  EXPECT_TRUE(km.IsShifted());
  // The shifted layout adds 6 to each button of the normal one: key 13 goes from 14 to 20, Select
  // from 13 to 19 and Start from 20 to 26.
  EXPECT_EQ(km.KeyCode(0), 4 + 6);
  EXPECT_EQ(km.KeyCode(13), 4 + 20);
  EXPECT_EQ(km.SelectCode(), 4 + 19);
  EXPECT_EQ(km.StartCode(), 4 + 26);
  // 26 + 6 and 27 + 6 give buttons 32 and 33, past the last one that is read, so the wheels can't
  // be pressed in this layout.
  EXPECT_EQ(km.WheelUpCode(), 4 + 32);
  EXPECT_EQ(km.WheelDownCode(), 4 + 33);
  sticks.SetButton(0, 26, true);  // Start in the shifted layout
  sticks.SetButton(0, 31, true);
  km.Update();
  EXPECT_TRUE(km.IsPush(km.StartCode()));
  EXPECT_FALSE(km.IsPress(km.WheelUpCode()));
  EXPECT_FALSE(km.IsPress(km.WheelDownCode()));
  EXPECT_TRUE(km.IsKeyPress(23));  // key 23: button 25 + 6 = 31
  // One of the six coming up is enough to return to the normal layout at the next update.
  sticks.SetButton(0, 2, false);
  km.Update();
  EXPECT_FALSE(km.IsShifted());
}

TEST(KmController, AReadErrorGivesResult2AndAnAllUpState) {
  VirtualJoystickSystem sticks;
  sticks.Add(32);
  KmController km{sticks};
  km.FindKmController(-1);
  sticks.SetButton(0, 7, true);
  km.Update();
  ASSERT_TRUE(km.IsKeyPress(7));
  sticks.SetFailingRead(0, true);
  // The button is still down on the stick, but a failed read must not leave its key sounding, so
  // the state goes to all up.
  EXPECT_EQ(km.Update(), 2);
  EXPECT_FALSE(km.IsKeyPress(7));
  EXPECT_EQ(km.HeldCount(km.KeyCode(7)), 0);
}

TEST(KmController, KeyRepeatAndPushFollowTheDeviceRule) {
  VirtualJoystickSystem sticks;
  sticks.Add(32);
  KmController km{sticks};
  km.FindKmController(-1);
  // An update with all buttons up brings the held counts to 0, so that the press below starts at
  // count 1 and gives a push and a first repeat.
  km.Update();
  sticks.SetButton(0, 4, true);
  int repeats = 0, pushes = 0;
  for (int frame = 1; frame <= 34; ++frame) {
    km.Update();
    repeats += km.IsKeyRepeat(4);
    pushes += km.IsKeyPush(4);
  }
  EXPECT_EQ(repeats, 3);  // frames 1, 32, 34
  EXPECT_EQ(pushes, 1);
}

}  // namespace
}  // namespace koravi
