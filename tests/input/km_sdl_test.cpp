// A KM Controller through the real SDL joystick API: virtual SDL joysticks (one gamepad that
// does not qualify, one with 32 buttons) found, read in both layouts, played on two octaves,
// with the wheels going where Primal Wheel and Second Wheel send them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "settings/settings.h"
#include "input/input.h"
#include "platform/headless/headless_midi.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/joystick_sdl.h"
#include "script/compiled_song.h"

namespace koravi {
namespace {

// Button numbers in the normal layout. Buttons 13 and 20 are therefore left out of the 24 piano
// keys, and in the shifted layout button 26 becomes Start.
constexpr int kStart = 20, kSelect = 13, kWheelUp = 26, kWheelDown = 27;

// Owns one virtual SDL joystick from attach to detach, so a test can press buttons on it while the
// controller under test reads it as a real device. SDL's joystick support must be running before
// one is built.
class VirtualSdlStick {
 public:
  VirtualSdlStick(int buttons, int axes = 2) {
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, 0);
    // A failed attach gives a negative index; the handle then stays null and Ok() reports it.
    if (index_ >= 0) handle_ = SDL_JoystickOpen(index_);
  }
  ~VirtualSdlStick() {
    // The handle is closed before the device behind it is detached.
    if (handle_) SDL_JoystickClose(handle_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  }
  bool Ok() const { return handle_ != nullptr; }
  int Index() const { return index_; }
  void Button(int b, bool down) { SDL_JoystickSetVirtualButton(handle_, b, down ? 1 : 0); }
  // Takes SDL's signed range, -32768 to 32767. The controller sees it shifted up by 32768, so 0
  // here is the centre, 32768 there.
  void Axis(int a, int16_t v) { SDL_JoystickSetVirtualAxis(handle_, a, v); }

 private:
  int index_ = -1;
  SDL_Joystick* handle_ = nullptr;
};

struct SdlRig : ::testing::Test {
  // A failed ASSERT here keeps the test body from running, so the tests can rely on both sticks
  // being open. No controller is bound yet; each test binds its own.
  void SetUp() override {
    ASSERT_TRUE(joysticks.IsAvailable()) << SDL_GetError();
    ASSERT_TRUE(pad.Ok()) << SDL_GetError();
    ASSERT_TRUE(km.Ok()) << SDL_GetError();
    settings.kmController = 1;
    settings.primalWheel = WheelLanes::kLeft;
    settings.secondWheel = WheelLanes::kRight;
    settings.midiInputBase = 24;
  }
  InputDevices Devices() { return InputDevices{keyboard, midi, km1, km2}; }
  // Plays one frame and lists the pressed slots in ascending order, which lets the tests compare
  // whole vectors. SamplePlayKeys polls the devices itself, so a button set just before the call
  // is already seen.
  std::vector<int> Pressed() {
    InputDevices d = Devices();
    PlayKeys keys;
    SamplePlayKeys(d, settings, &keys);
    std::vector<int> slots;
    for (int s = 0; s < kPlaySlotCount; ++s) {
      if (keys.pressed[s]) slots.push_back(s);
    }
    return slots;
  }

  // Declared before the sticks and the controllers, so it is built first and destroyed last; they
  // all depend on it.
  platform::SdlJoystickSystem joysticks;
  VirtualSdlStick pad{12};  // a gamepad: too few buttons
  VirtualSdlStick km{32};
  platform::ScriptedKeyboard keyDevice;
  platform::ScriptedMidiInputPorts midiPorts;
  KeyboardInput keyboard{keyDevice};
  MidiKeyboardInput midi{midiPorts};
  KmController km1{joysticks};
  KmController km2{joysticks};
  Settings settings{};
};

TEST_F(SdlRig, FindsTheJoystickWith32ButtonsAndNotTheGamepad) {
  InputDevices d = Devices();
  FindKmControllers(d);
  EXPECT_EQ(km1.JoystickId(), km.Index());
  EXPECT_EQ(km1.ButtonCount(), 32);
  EXPECT_EQ(km2.JoystickId(), -1);  // nothing qualifies after it
  // The stick's dead zone is the middle third of 0 to 65535: 65535 / 3 = 21845 and twice that is
  // 43690.
  EXPECT_EQ(km1.XLow(), 21845u);
  EXPECT_EQ(km1.XHigh(), 43690u);
}

TEST_F(SdlRig, ButtonsAndAxesAreReadThroughSdl) {
  // -1 starts the search at the first joystick; the id of an already bound one starts it after
  // that joystick.
  ASSERT_EQ(km1.FindKmController(-1), km.Index());
  // A poll with everything up comes first, so the next one has an earlier state against which
  // button 7 is a push.
  km1.Update();
  km.Button(7, true);
  km.Axis(0, -32768);  // x = 0: left
  km.Axis(1, 32767);   // y = 65535: down
  ASSERT_EQ(km1.Update(), 0);
  EXPECT_TRUE(km1.IsKeyPush(7));
  EXPECT_TRUE(km1.IsPress(KmController::kCodeStickLeft));
  EXPECT_TRUE(km1.IsPress(KmController::kCodeStickDown));
  EXPECT_FALSE(km1.IsPress(KmController::kCodeStickUp));
  // The centre reads as 32768, between 21845 and 43690, so no direction is pressed.
  km.Axis(0, 0);
  km.Axis(1, 0);
  km.Button(7, false);
  km1.Update();
  EXPECT_FALSE(km1.IsKeyPress(7));
  EXPECT_FALSE(km1.IsPress(KmController::kCodeStickLeft));
  EXPECT_FALSE(km1.IsPress(KmController::kCodeStickDown));
}

TEST_F(SdlRig, TwentyFourKeysOnTwoOctavesForEitherController) {
  ASSERT_EQ(km1.FindKmController(-1), km.Index());
  // Index is the piano key, value the joystick button. Skipping 13 and 20 makes key 13 button 14
  // and key 19 button 21.
  const int keyButtons[24] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                              12, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25};
  for (int k = 0; k < 24; ++k) {
    km.Button(keyButtons[k], true);
    // Semitone 36 is 3 * 12, so controller 1 covers octaves 3 and 4; controller 2 below starts at
    // 12, octave 1.
    EXPECT_EQ(Pressed(), std::vector<int>{SemitoneToSlot(36 + k)}) << "controller 1 key " << k;
    km.Button(keyButtons[k], false);
  }
  // The same device bound as controller 2 plays from octave 1.
  km1.CloseDevice();
  ASSERT_EQ(km2.FindKmController(-1), km.Index());
  // The first and last key of both octaves are enough here, since the loop above has checked the
  // whole button table.
  for (int k : {0, 11, 12, 23}) {
    km.Button(keyButtons[k], true);
    EXPECT_EQ(Pressed(), std::vector<int>{SemitoneToSlot(12 + k)}) << "controller 2 key " << k;
    km.Button(keyButtons[k], false);
  }
}

TEST_F(SdlRig, ShiftedLayoutMovesStartAndHidesTheWheels) {
  ASSERT_EQ(km1.FindKmController(-1), km.Index());
  // Buttons 0 to 5 held together switch the controller to the shifted layout at its next Update().
  for (int b = 0; b < 6; ++b) km.Button(b, true);
  km.Button(kWheelUp, true);
  km1.Update();
  EXPECT_TRUE(km1.IsShifted());
  EXPECT_FALSE(km1.IsPress(km1.WheelUpCode()));
  // Button codes start at 4, so button 26 has code 30.
  EXPECT_EQ(km1.StartCode(), 4 + 26);
  EXPECT_TRUE(km1.IsPress(km1.StartCode()));  // button 26 is Start when shifted
  // Button 26 stays down through the change of layout, so the same press now reads as the wheel
  // instead of Start.
  for (int b = 0; b < 6; ++b) km.Button(b, false);
  km1.Update();
  EXPECT_FALSE(km1.IsShifted());
  EXPECT_TRUE(km1.IsPress(km1.WheelUpCode()));
}

TEST_F(SdlRig, WheelsFollowPrimalWheelAndSecondWheel) {
  ASSERT_EQ(km1.FindKmController(-1), km.Index());
  km.Button(kWheelDown, true);
  EXPECT_EQ(Pressed(), std::vector<int>{kLeftWheelDown});
  // The setting is read at each sampling, so the button still held moves to the new lanes without
  // a new press.
  settings.primalWheel = WheelLanes::kBoth;
  EXPECT_EQ(Pressed(), (std::vector<int>{kLeftWheelDown, kRightWheelDown}));
  km.Button(kWheelDown, false);
  km.Button(kWheelUp, true);
  settings.primalWheel = WheelLanes::kRight;
  EXPECT_EQ(Pressed(), std::vector<int>{kRightWheelUp});
  km1.CloseDevice();
  ASSERT_EQ(km2.FindKmController(-1), km.Index());
  // Controller 2 takes its lanes from secondWheel; primalWheel, still kRight, has no effect on it.
  settings.secondWheel = WheelLanes::kLeft;
  EXPECT_EQ(Pressed(), std::vector<int>{kLeftWheelUp});
  settings.secondWheel = WheelLanes::kNone;
  EXPECT_TRUE(Pressed().empty());
}

TEST_F(SdlRig, StartAndSelectDriveTheMenu) {
  ASSERT_EQ(km1.FindKmController(-1), km.Index());
  InputDevices d = Devices();
  MenuInput menu;
  // This first read sees both buttons up, so the second finds them as fresh pushes.
  ReadMenuInput(d, settings, &menu);
  km.Button(kStart, true);
  km.Button(kSelect, true);
  menu.Clear();
  ReadMenuInput(d, settings, &menu);
  EXPECT_TRUE(menu.decide);
  EXPECT_TRUE(menu.cancel);
}

TEST_F(SdlRig, ADetachedJoystickStopsReading) {
  auto extra = std::make_unique<VirtualSdlStick>(40);
  ASSERT_TRUE(extra->Ok());
  const int id = extra->Index();
  // The search starts after the 32-button stick and so finds the extra one.
  ASSERT_EQ(km2.FindKmController(km.Index()), id);
  EXPECT_EQ(km2.Update(), 0);
  extra.reset();
  // Update() returns 0 for a good read and 2 once the joystick is gone.
  EXPECT_EQ(km2.Update(), 2);
}

}  // namespace
}  // namespace koravi
