// MIDI input ports and KM Controllers unplugged and plugged in again, on the headless
// backends: a rescan notices the loss, lets go of what the device held, and binds the device
// again by its name wherever it is listed now.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/km_controller.h"
#include "input/midi_keyboard_input.h"
#include "platform/headless/headless_joystick.h"
#include "platform/headless/headless_midi.h"
#include "platform/port_names.h"

namespace koravi {
namespace {

// A short message packed into one word: the status in the low byte, then the key, then the
// velocity. The shifts bind tighter than the |, so this is 0x90 | 0x3C00 | 0x640000 = 0x643C90.
constexpr uint32_t kNoteOn60 = 0x90 | 60 << 8 | 100 << 16;

// Starts from an empty list, so the result holds the changes of this one rescan.
std::vector<DeviceChange> Recheck(MidiKeyboardInput& midi) {
  std::vector<DeviceChange> changes;
  midi.Recheck(&changes);
  return changes;
}

void ExpectChange(const DeviceChange& c, DeviceChangeKind kind, int32_t index,
                  const std::string& name) {
  EXPECT_EQ(c.kind, kind) << name;
  EXPECT_EQ(c.index, index) << name;
  EXPECT_EQ(c.name, name);
}

// The suffix is a space, digits, a colon and digits, with something in front of it; if one part is
// missing, the name is kept whole. This is what makes "Pad 24:0" and "Pad 28:0" the same device,
// since both give "Pad".
TEST(PortNameKey, DropsOnlyTheSystemsTrailingClientAndPortNumbers) {
  const struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"USB Keys:USB Keys MIDI 1 24:0", "USB Keys:USB Keys MIDI 1"},
      {"Desk Synth", "Desk Synth"},
      {"system:midi_capture_1", "system:midi_capture_1"},  // JACK: no numbers
      {"Piano 128:0", "Piano"},
      {"Piano 128:", "Piano 128:"},
      {"Piano :0", "Piano :0"},
      {"128:0", "128:0"},  // nothing before the numbers: not a suffix
      {"Piano128:0", "Piano128:0"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::PortNameKey(c.name), c.key) << c.name;
}

TEST(MidiInputRecheck, AChosenPortGoneIsClosedWithItsNotesAndReopenedByNameWhereItIsNow) {
  platform::ScriptedMidiInputPorts ports{{"Desk Keys 20:0", "Pad 24:0"}};
  MidiKeyboardInput midi{ports};
  midi.SelectPort(1);
  ports.Send(1, kNoteOn60);
  midi.Update();
  ASSERT_TRUE(midi.IsPress(60));

  EXPECT_TRUE(Recheck(midi).empty());  // nothing changed: nothing said
  ports.RemovePort("Pad 24:0");
  std::vector<DeviceChange> lost = Recheck(midi);
  // The port is no longer listed, so index 1 is the place it had before it went.
  ASSERT_EQ(lost.size(), 1u);
  ExpectChange(lost[0], DeviceChangeKind::kLost, 1, "Pad 24:0");
  midi.Update();
  EXPECT_FALSE(midi.IsPress(60)) << "its note-off will never come";
  EXPECT_EQ(midi.OpenHandleCount(), 0);
  EXPECT_TRUE(Recheck(midi).empty()) << "a loss is said once";

  // Back with new numbers, and before the other port in the list.
  ports.RemovePort("Desk Keys 20:0");
  // The list is empty at this point, so the pad gets index 0 and the other port takes index 1, the
  // pad's old place. Binding again by index would open the wrong device, and comparing full names
  // would miss the pad because its number changed from 24 to 28.
  ports.AddPort("Pad 28:0");
  ports.AddPort("Desk Keys 20:0");
  std::vector<DeviceChange> back = Recheck(midi);
  ASSERT_EQ(back.size(), 1u);
  ExpectChange(back[0], DeviceChangeKind::kBack, 0, "Pad 28:0");
  EXPECT_EQ(midi.SelectedPort(), 0);
  EXPECT_TRUE(ports.IsPortOpen(0));
  EXPECT_FALSE(ports.IsPortOpen(1));
  EXPECT_EQ(ports.Send(0, kNoteOn60), 1);
  midi.Update();
  EXPECT_TRUE(midi.IsPress(60));
  EXPECT_TRUE(Recheck(midi).empty());
}

TEST(MidiInputRecheck, WithAllPortsANewPortIsOpenedButNeverOneOfOurOwn) {
  platform::ScriptedMidiInputPorts ports{{"Keys A"}};
  MidiKeyboardInput midi{ports};
  midi.OpenAll();
  // The client's own port takes index 1. It is neither opened nor reported, but it still counts in
  // the list, which is why Keys B is reported with index 2.
  ports.AddPort(std::string(platform::kMidiClientName) + ":" + platform::kMidiClientName +
                " 128:0");
  ports.AddPort("Keys B");
  std::vector<DeviceChange> changes = Recheck(midi);
  ASSERT_EQ(changes.size(), 1u);
  ExpectChange(changes[0], DeviceChangeKind::kNew, 2, "Keys B");
  EXPECT_TRUE(ports.IsPortOpen(2));
  EXPECT_FALSE(ports.IsPortOpen(1));
  // The two handles are Keys A and Keys B.
  EXPECT_EQ(midi.OpenHandleCount(), 2);
  EXPECT_TRUE(Recheck(midi).empty());

  // One chosen port: the others are none of its business.
  midi.SelectPort(0);
  ports.AddPort("Keys C");
  EXPECT_TRUE(Recheck(midi).empty());
  EXPECT_FALSE(ports.IsPortOpen(3));
}

TEST(MidiInputRecheck, APortThatWillNotOpenYetIsTriedAgainAtTheNextRescan) {
  platform::ScriptedMidiInputPorts ports{{"Keys"}};
  MidiKeyboardInput midi{ports};
  midi.SelectPort(0);
  ports.RemovePort("Keys");
  ASSERT_EQ(Recheck(midi).size(), 1u);
  ports.AddPort("Keys");
  ports.SetFailingOpen(0, true);
  // The port is listed again but refuses to open. Nothing is reported, neither its return nor a
  // second loss, and the port stays wanted, so the next rescan that can open it says kBack.
  EXPECT_TRUE(Recheck(midi).empty());
  ports.SetFailingOpen(0, false);
  std::vector<DeviceChange> back = Recheck(midi);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].kind, DeviceChangeKind::kBack);
  EXPECT_TRUE(ports.IsPortOpen(0));
}

// Both controllers read the same virtual joysticks. A rescan is told the other controller's
// connection number, so that it does not bind the device the other one holds.
struct KmRecheck : ::testing::Test {
  std::vector<DeviceChange> Recheck(KmController& km, const KmController& other) {
    std::vector<DeviceChange> changes;
    km.Recheck(other.ConnectionNumber(), &changes);
    return changes;
  }
  // Must stay above the controllers: members are built in order of declaration and destroyed in
  // reverse, and both controllers are constructed from it.
  platform::VirtualJoystickSystem sticks;
  KmController km1{sticks}, km2{sticks};
};

TEST_F(KmRecheck, AnUnpluggedControllerReadsNothingAndIsBoundAgainByName) {
  sticks.Add(12, {}, "Game Pad");
  sticks.Add(32, {}, "KM-24");
  // The pad with 12 buttons at id 0 is passed over. The argument names an id to leave out, and -1
  // leaves out none.
  ASSERT_EQ(km1.FindKmController(-1), 1);
  sticks.SetButton(1, 0, true);
  ASSERT_EQ(km1.Update(), 0);
  ASSERT_TRUE(km1.IsKeyPress(0));

  sticks.Remove(0);  // the pad goes: the controller moves to id 0 and stays bound
  // Joystick ids close up when one is removed, so the controller slides from 1 to 0. Update alone
  // has to follow it, with no rescan in between and without losing the held key.
  EXPECT_EQ(km1.Update(), 0);
  EXPECT_EQ(km1.JoystickId(), 0);
  EXPECT_TRUE(km1.IsKeyPress(0));
  EXPECT_TRUE(Recheck(km1, km2).empty());

  sticks.Remove(0);  // the controller itself
  std::vector<DeviceChange> lost = Recheck(km1, km2);
  ASSERT_EQ(lost.size(), 1u);
  ExpectChange(lost[0], DeviceChangeKind::kLost, 0, "KM-24");
  EXPECT_TRUE(km1.IsLost());
  km1.Update();
  EXPECT_FALSE(km1.IsKeyPress(0));
  EXPECT_TRUE(Recheck(km1, km2).empty());

  sticks.Add(32, {}, "Other 32");  // the same buttons, another name: not it
  EXPECT_TRUE(Recheck(km1, km2).empty());
  // The other device already has id 0, so the returning controller is listed, and reported, at id
  // 1.
  sticks.Add(32, {}, "KM-24");
  std::vector<DeviceChange> back = Recheck(km1, km2);
  ASSERT_EQ(back.size(), 1u);
  ExpectChange(back[0], DeviceChangeKind::kBack, 1, "KM-24");
  EXPECT_FALSE(km1.IsLost());
  sticks.SetButton(1, 2, true);
  ASSERT_EQ(km1.Update(), 0);
  EXPECT_TRUE(km1.IsKeyPress(2));
}

TEST_F(KmRecheck, TwoControllersOfOneNameEachGetTheirOwnBack) {
  sticks.Add(32, {}, "KM-24");
  sticks.Add(32, {}, "KM-24");
  ASSERT_EQ(km1.FindKmController(-1), 0);
  ASSERT_EQ(km2.FindKmController(0), 1);
  // Controller 2's device slides from id 1 to id 0, the id controller 1 had. The names are equal,
  // so neither name nor id tells the two apart, and controller 1 must still report a loss instead
  // of taking over what is now at id 0.
  sticks.Remove(0);
  ASSERT_EQ(Recheck(km1, km2).size(), 1u);
  EXPECT_TRUE(Recheck(km2, km1).empty()) << "controller 2's device is still there (id 0 now)";
  sticks.SetButton(0, 3, true);
  EXPECT_EQ(km2.Update(), 0);
  EXPECT_TRUE(km2.IsKeyPress(3)) << "controller 2 reads its device where it is now";
  sticks.Add(32, {}, "KM-24");
  std::vector<DeviceChange> back = Recheck(km1, km2);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].index, 1) << "not controller 2's device at id 0";
  EXPECT_NE(km1.ConnectionNumber(), km2.ConnectionNumber());
}

}  // namespace
}  // namespace koravi
