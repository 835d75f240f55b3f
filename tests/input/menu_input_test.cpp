// ReadMenuInput: every row of the menu table on each device, with its rule (push: first
// frame only; repeat: frame 1 and again at held frame 32), and the gating by the settings.
#include <gtest/gtest.h>

#include <string>

#include "input/input_fixture.h"

namespace koravi {
namespace {

using testing::InputRig;
namespace dik = platform::dik;

// Selects how Activate interprets a row's code. The two controllers are separate entries because
// they sit on different joysticks.
enum class Dev { kKeyboard, kMidiNote, kMidiBend, kKm1Button, kKm2Button };
enum class Rule { kPush, kRepeat };

struct Row {
  const char* name;
  Dev device;
  int code;  // key code, MIDI note, bend value, or joystick button
  Rule rule;
  // A pointer to member lets one loop check whichever flag the row names.
  bool MenuInput::*flag;
};

// Joystick buttons of the KM roles in the normal layout.
constexpr int kStart = 20, kSelect = 13, kWheelUp = 26, kWheelDown = 27;
// KM key k -> button (13 and 20 skipped).
constexpr int KmKey(int k) { return k < 13 ? k : (k < 19 ? k + 1 : k + 2); }

// The note rows and the controller key rows follow one pattern: key k does what note 60 + k does,
// so key 11 and note 71 both decide. Bend values 16383 and 0 are the two ends of the 14-bit range.
const Row kRows[] = {
    {"key Up", Dev::kKeyboard, dik::kUp, Rule::kRepeat, &MenuInput::up},
    {"key Down", Dev::kKeyboard, dik::kDown, Rule::kRepeat, &MenuInput::down},
    {"key PageUp", Dev::kKeyboard, dik::kPrior, Rule::kRepeat, &MenuInput::pageUp},
    {"key PageDown", Dev::kKeyboard, dik::kNext, Rule::kRepeat, &MenuInput::pageDown},
    {"key Right", Dev::kKeyboard, dik::kRight, Rule::kRepeat, &MenuInput::right},
    {"key Left", Dev::kKeyboard, dik::kLeft, Rule::kRepeat, &MenuInput::left},
    {"key Return", Dev::kKeyboard, dik::kReturn, Rule::kPush, &MenuInput::decide},
    {"key Space", Dev::kKeyboard, dik::kSpace, Rule::kPush, &MenuInput::decide},
    {"key Escape", Dev::kKeyboard, dik::kEscape, Rule::kPush, &MenuInput::cancel},
    {"key 1", Dev::kKeyboard, dik::k1, Rule::kPush, &MenuInput::func1},
    {"key 2", Dev::kKeyboard, dik::k2, Rule::kPush, &MenuInput::func2},
    {"key 3", Dev::kKeyboard, dik::k3, Rule::kPush, &MenuInput::func3},
    {"note 60", Dev::kMidiNote, 60, Rule::kRepeat, &MenuInput::up},
    {"bend up", Dev::kMidiBend, 16383, Rule::kRepeat, &MenuInput::up},
    {"note 61", Dev::kMidiNote, 61, Rule::kRepeat, &MenuInput::pageUp},
    {"note 63", Dev::kMidiNote, 63, Rule::kRepeat, &MenuInput::pageDown},
    {"note 64", Dev::kMidiNote, 64, Rule::kRepeat, &MenuInput::down},
    {"bend down", Dev::kMidiBend, 0, Rule::kRepeat, &MenuInput::down},
    {"note 66", Dev::kMidiNote, 66, Rule::kPush, &MenuInput::func1},
    {"note 68", Dev::kMidiNote, 68, Rule::kPush, &MenuInput::func2},
    {"note 70", Dev::kMidiNote, 70, Rule::kPush, &MenuInput::func3},
    {"note 69", Dev::kMidiNote, 69, Rule::kPush, &MenuInput::cancel},
    {"note 71", Dev::kMidiNote, 71, Rule::kPush, &MenuInput::decide},
    {"km1 Start", Dev::kKm1Button, kStart, Rule::kPush, &MenuInput::decide},
    {"km1 Select", Dev::kKm1Button, kSelect, Rule::kPush, &MenuInput::cancel},
    {"km1 Wheel Up", Dev::kKm1Button, kWheelUp, Rule::kRepeat, &MenuInput::up},
    {"km1 Wheel Down", Dev::kKm1Button, kWheelDown, Rule::kRepeat, &MenuInput::down},
    {"km1 key 0", Dev::kKm1Button, KmKey(0), Rule::kRepeat, &MenuInput::up},
    {"km1 key 1", Dev::kKm1Button, KmKey(1), Rule::kRepeat, &MenuInput::pageUp},
    {"km1 key 3", Dev::kKm1Button, KmKey(3), Rule::kRepeat, &MenuInput::pageDown},
    {"km1 key 4", Dev::kKm1Button, KmKey(4), Rule::kRepeat, &MenuInput::down},
    {"km1 key 6", Dev::kKm1Button, KmKey(6), Rule::kPush, &MenuInput::func1},
    {"km1 key 8", Dev::kKm1Button, KmKey(8), Rule::kPush, &MenuInput::func2},
    {"km1 key 10", Dev::kKm1Button, KmKey(10), Rule::kPush, &MenuInput::func3},
    {"km1 key 11", Dev::kKm1Button, KmKey(11), Rule::kPush, &MenuInput::decide},
    {"km2 Start", Dev::kKm2Button, kStart, Rule::kPush, &MenuInput::decide},
    {"km2 Select", Dev::kKm2Button, kSelect, Rule::kPush, &MenuInput::cancel},
    {"km2 Wheel Down", Dev::kKm2Button, kWheelDown, Rule::kRepeat, &MenuInput::down},
    {"km2 key 1", Dev::kKm2Button, KmKey(1), Rule::kRepeat, &MenuInput::pageUp},
    {"km2 key 11", Dev::kKm2Button, KmKey(11), Rule::kPush, &MenuInput::decide},
};

// Presses the row's input and leaves it down; nothing here releases it, so the held count grows
// with the frames that follow. The devices see the change at the next Frame call.
void Activate(InputRig& rig, const Row& row) {
  switch (row.device) {
    case Dev::kKeyboard: rig.keyDevice.Press(static_cast<uint8_t>(row.code)); break;
    case Dev::kMidiNote: rig.NoteOn(row.code, 100); break;
    case Dev::kMidiBend: rig.Bend(row.code); break;
    case Dev::kKm1Button: rig.sticks.SetButton(rig.km1.JoystickId(), row.code, true); break;
    case Dev::kKm2Button: rig.sticks.SetButton(rig.km2.JoystickId(), row.code, true); break;
  }
}

// Plays one menu frame: enabled devices are polled once, which moves their held counts on by one.
// The result starts empty on each call because ReadMenuInput sets flags without clearing old ones.
MenuInput Frame(InputRig& rig) {
  InputDevices devices = rig.Devices();
  MenuInput menu;
  ReadMenuInput(devices, rig.settings, &menu);
  return menu;
}

// Adds the flags as 0 or 1, so a result of 1 beside the expected flag proves that no other command
// fired. A flag added to MenuInput must be added here too, or the tests will not notice it firing
// by mistake.
int FlagCount(const MenuInput& m) {
  return m.up + m.pageUp + m.down + m.pageDown + m.left + m.right + m.decide + m.cancel + m.func1 +
         m.func2 + m.func3;
}

TEST(ReadMenuInput, EveryTableRowSetsItsFlagByItsRule) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // A new rig for each row, since Activate leaves its input held.
    InputRig rig;
    ASSERT_EQ(rig.km1.JoystickId(), 0);
    ASSERT_EQ(rig.km2.JoystickId(), 1);
    // Held counts start at 1, and this frame with everything up brings them to 0. Without it the
    // press would be counted as 2 on its first frame and the repeat rows would fail.
    EXPECT_FALSE(Frame(rig).Any());
    Activate(rig, row);
    MenuInput first = Frame(rig);
    EXPECT_TRUE(first.*row.flag);
    EXPECT_EQ(FlagCount(first), 1);
    bool sawAgainAt32 = false, sawBetween = false;
    // The frame above was held frame 1. Frames 2 to 31 must stay silent under both rules; frame 32
    // tells them apart, as a repeat fires again there and a push does not.
    for (int held = 2; held <= 32; ++held) {
      // Read into a variable first, so the frame is always played; inside the || below it would be
      // skipped once sawBetween was true.
      const bool set = Frame(rig).*row.flag;
      if (held == 32)
        sawAgainAt32 = set;
      else
        sawBetween = sawBetween || set;
    }
    EXPECT_FALSE(sawBetween);
    EXPECT_EQ(sawAgainAt32, row.rule == Rule::kRepeat);
  }
}

TEST(ReadMenuInput, DisabledDevicesContributeNothing) {
  InputRig rig;
  rig.settings.midiInput = 0;
  rig.settings.kmController = 0;
  rig.NoteOn(71, 90);
  rig.sticks.SetButton(0, kStart, true);
  rig.sticks.SetButton(1, kSelect, true);
  EXPECT_FALSE(Frame(rig).Any());
  // Not polled while off: switching on later still finds the fresh presses.
  rig.settings.midiInput = 1;
  rig.settings.kmController = 1;
  // Decide comes from note 71 and from Start on the first controller, cancel from Select on the
  // second. A push compares the last two polls and does not need the held count to be 1, so it
  // works on this very first poll.
  MenuInput m = Frame(rig);
  EXPECT_TRUE(m.decide);
  EXPECT_TRUE(m.cancel);
}

// Whatever can fire a menu command reads as held while it is down, on the devices that are
// on; the bend position the MIDI keyboard keeps (centred at the start, or back to it) is a
// value, not something held.
TEST(AnyMenuDevicePressed, EveryCommandSourceCountsAndTheBendPositionDoesNot) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    InputRig rig;
    Frame(rig);
    EXPECT_FALSE(AnyMenuDevicePressed(rig.Devices(), rig.settings));
    Activate(rig, row);
    // Plays a frame so that the devices have polled the new press before the question is asked.
    Frame(rig);
    EXPECT_TRUE(AnyMenuDevicePressed(rig.Devices(), rig.settings));
  }
  InputRig rig;
  rig.Bend(16383);
  Frame(rig);
  // 8192 is the centre of the bend range, sent as low byte 0 and high byte 64. The wheel has moved
  // and come back, and that must not count as held.
  rig.Bend(8192);
  Frame(rig);
  EXPECT_FALSE(AnyMenuDevicePressed(rig.Devices(), rig.settings));
  rig.NoteOn(40, 90);
  rig.sticks.SetButton(1, 3, true);
  Frame(rig);
  // The settings are consulted at the call. Note 40 is still down but no longer counts, and the
  // answer rests on the second controller's button until that device is switched off as well.
  rig.settings.midiInput = 0;
  EXPECT_TRUE(AnyMenuDevicePressed(rig.Devices(), rig.settings));  // the controller's button
  rig.settings.kmController = 0;
  EXPECT_FALSE(AnyMenuDevicePressed(rig.Devices(), rig.settings));
}

TEST(ReadMenuInput, FlagsAreOnlySetNeverCleared) {
  InputRig rig;
  MenuInput menu;
  // Stands for a flag left from an earlier read. A caller that reuses a MenuInput has to clear it
  // itself, or old commands fire again.
  menu.func3 = true;
  InputDevices devices = rig.Devices();
  ReadMenuInput(devices, rig.settings, &menu);
  EXPECT_TRUE(menu.func3);
}

TEST(ReadMenuInput, SeveralDevicesInOneFrameAllCount) {
  InputRig rig;
  Frame(rig);
  rig.keyDevice.Press(dik::kLeft);
  // Velocity 1 is the lowest that still counts as a press; 0 would be a release.
  rig.NoteOn(60, 1);
  rig.sticks.SetButton(1, kSelect, true);
  MenuInput m = Frame(rig);
  EXPECT_TRUE(m.left);
  EXPECT_TRUE(m.up);
  EXPECT_TRUE(m.cancel);
  // One flag from each of the three devices and nothing more.
  EXPECT_EQ(FlagCount(m), 3);
}

TEST(ReadMenuInput, AFailedKeyboardReadGivesNoKeyboardCommands) {
  InputRig rig;
  // Escape stays down on the failing keyboard for the whole test, so a cancel can come from the
  // MIDI note alone.
  rig.keyDevice.Press(dik::kEscape);
  rig.keyDevice.SetFailing(true);
  rig.NoteOn(69, 50);
  MenuInput m = Frame(rig);
  EXPECT_TRUE(m.cancel);  // from MIDI
  EXPECT_EQ(FlagCount(m), 1);
  rig.NoteOff(69);
  Frame(rig);
  EXPECT_FALSE(Frame(rig).Any());
}

TEST(ReadMenuInput, MidiNoteReleasedByVelocityZeroStopsRepeating) {
  InputRig rig;
  Frame(rig);
  rig.NoteOn(64, 80);
  EXPECT_TRUE(Frame(rig).down);
  // In MIDI a note-on with velocity 0 is a note-off.
  rig.NoteOn(64, 0);
  // Forty frames run past held count 32, where a note still taken as held would fire again.
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(Frame(rig).down);
}

}  // namespace
}  // namespace koravi

namespace koravi {
namespace {

using testing::InputRig;

// Held counts of every device after five frames of a held key, then the scene-change reset.
struct HeldCounts {
  int keyboard, midi, km1, km2;
};
// Holds an input for down on all four devices, then resets as a scene change does. The counts are
// read straight after the reset, with no poll between, so they show what the reset itself left.
// Button 27 is Wheel Down.
HeldCounts HoldThenChangeScene(InputRig& rig) {
  rig.keyDevice.Press(platform::dik::kDown);
  rig.NoteOn(64, 90);
  rig.sticks.SetButton(0, 27, true);
  rig.sticks.SetButton(1, 27, true);
  // No frame with everything up comes first, so the counts climb from 1 to 6 and the reset to 1 is
  // visible.
  for (int i = 0; i < 5; ++i) Frame(rig);
  InputDevices d = rig.Devices();
  MarkAllHeldForScene(d, rig.settings);
  return {rig.keyboard.HeldCount(platform::dik::kDown), rig.midi.HeldCount(64),
          rig.km1.HeldCount(rig.km1.WheelDownCode()), rig.km2.HeldCount(rig.km2.WheelDownCode())};
}

TEST(SceneChange, EveryEnabledDeviceRestartsItsHeldCountsAtOne) {
  InputRig rig;
  const HeldCounts c = HoldThenChangeScene(rig);
  EXPECT_EQ(c.keyboard, 1);
  EXPECT_EQ(c.midi, 1);
  EXPECT_EQ(c.km1, 1);
  EXPECT_EQ(c.km2, 1);
  // The new scene sees no fresh press from the held keys; they repeat from count 32.
  EXPECT_FALSE(Frame(rig).Any());  // count 2
  // Starts at 1 for the frame just played at count 2. The loop adds the silent frames at counts 3
  // to 31, 29 of them, which gives 30; the frame that fires is not added, hence the + 1 below. The
  // limit of 60 ends the loop if no repeat comes.
  int frames = 1;
  while (!Frame(rig).down && frames < 60) ++frames;
  EXPECT_EQ(frames + 1, 31);  // the first repeat is at count 32, the 31st frame of the scene
  EXPECT_EQ(rig.keyboard.HeldCount(platform::dik::kDown), 32);
}

TEST(SceneChange, DisabledDevicesKeepTheirCounts) {
  InputRig rig;
  // Counts build up while the devices are on; then both settings are switched off.
  rig.keyDevice.Press(platform::dik::kDown);
  rig.NoteOn(64, 90);
  rig.sticks.SetButton(0, 27, true);
  for (int i = 0; i < 5; ++i) Frame(rig);
  rig.settings.midiInput = 0;
  rig.settings.kmController = 0;
  InputDevices d = rig.Devices();
  MarkAllHeldForScene(d, rig.settings);
  // The keyboard has no setting that turns it off, so it is reset even here.
  EXPECT_EQ(rig.keyboard.HeldCount(platform::dik::kDown), 1);
  EXPECT_EQ(rig.midi.HeldCount(64), 6);  // 1 at start, +5 frames
  EXPECT_EQ(rig.km1.HeldCount(rig.km1.WheelDownCode()), 6);
}

TEST(SceneChange, FindKmControllersBindsTheSecondAfterTheFirst) {
  InputRig rig;
  // A separate set of joysticks, so the two already in the rig play no part; the rig lends just
  // its keyboard and MIDI input.
  platform::VirtualJoystickSystem sticks;
  sticks.Add(8);
  sticks.Add(32);
  sticks.Add(32);
  KmController a{sticks}, b{sticks};
  InputDevices d{rig.keyboard, rig.midi, a, b};
  FindKmControllers(d);
  // Joystick 0 has 8 buttons and is passed over, so the controllers get 1 and 2.
  EXPECT_EQ(a.JoystickId(), 1);
  EXPECT_EQ(b.JoystickId(), 2);
  platform::VirtualJoystickSystem one;
  one.Add(32);
  KmController c{one}, e{one};
  InputDevices d2{rig.keyboard, rig.midi, c, e};
  FindKmControllers(d2);
  EXPECT_EQ(c.JoystickId(), 0);
  // With a single joystick that qualifies, the second controller stays unbound at -1 and does not
  // share the first one's device.
  EXPECT_EQ(e.JoystickId(), -1);
}

}  // namespace
}  // namespace koravi
