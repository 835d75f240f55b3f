// MidiKeyboardInput: what the callback does with each message, the copy at Update, and
// opening, selecting and closing ports.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "input/midi_keyboard_input.h"
#include "platform/platform.h"
#include "platform/headless/headless_midi.h"

namespace koravi {
namespace {

using M = MidiKeyboardInput;

// Packs a short message with the status in the lowest byte and the data bytes above it. Msg(0x90,
// 60, 100) is 0x643C90.
uint32_t Msg(uint32_t status, uint32_t d1, uint32_t d2) { return status | d1 << 8 | d2 << 16; }

// The ports are declared before midi because midi is built on them and, as members are destroyed
// in reverse order, must go first. Opening in SetUp also centres the bend, so kBendHigh reads 64
// at the start of each test.
struct MidiFixture : ::testing::Test {
  platform::ScriptedMidiInputPorts ports{{"In 0", "In 1", "In 2"}};
  MidiKeyboardInput midi{ports};
  void SetUp() override { midi.OpenAll(); }
  // Hands the message straight to the handler without going through a port. HandleMessage changes
  // the live state, and Update copies it to where Entry, IsPush and IsPress look, so a check
  // without the Update would see the old values.
  void Handle(uint32_t m) {
    midi.HandleMessage(m);
    midi.Update();
  }
};

TEST_F(MidiFixture, NoteOnStoresVelocityOnAnyChannelAndNoteOffOrVelocityZeroRelease) {
  Handle(Msg(0x90, 60, 100));
  EXPECT_EQ(midi.Entry(60), 100);
  EXPECT_TRUE(midi.IsPush(60));
  // The release velocity of 64 is not stored; a note-off leaves 0 whatever its last byte holds.
  Handle(Msg(0x80, 60, 64));
  EXPECT_EQ(midi.Entry(60), 0);
  Handle(Msg(0x9F, 61, 1));  // channel 16
  EXPECT_EQ(midi.Entry(61), 1);
  Handle(Msg(0x93, 61, 0));  // note-on with velocity 0 is a release
  EXPECT_EQ(midi.Entry(61), 0);
  EXPECT_FALSE(midi.IsPress(61));
}

// The neutral zone runs from 4096 to 12288 with both ends included; one step outside, at 4095 or
// 12289, counts as bent.
TEST_F(MidiFixture, PitchBendThresholds) {
  const struct {
    int value;
    bool up, down;
  } cases[] = {
      {8192, false, false}, {4096, false, false}, {12288, false, false}, {4095, false, true},
      {12289, true, false}, {0, false, true},     {16383, true, false},
  };
  // The cases share one device, so their order matters too: going from 4095 to 12289 must clear
  // the down entry as well as set the up entry.
  for (auto c : cases) {
    // The bend travels as two 7-bit halves, low half first. 12289 is 96 * 128 + 1, so the data
    // bytes are 1 and 96, and the last check joins the stored halves again in the same way.
    Handle(Msg(0xE0, c.value & 127, c.value >> 7));
    EXPECT_EQ(midi.IsPress(M::kBendUp), c.up) << c.value;
    EXPECT_EQ(midi.IsPress(M::kBendDown), c.down) << c.value;
    EXPECT_EQ(midi.Entry(M::kBendUp), c.up ? 127 : 0) << c.value;
    EXPECT_EQ(midi.Entry(M::kBendDown), c.down ? 127 : 0) << c.value;
    EXPECT_EQ(midi.Entry(M::kBendHigh) * 128 + midi.Entry(M::kBendLow), c.value);
  }
}

// The three messages use different channels, since the controller number alone picks the entry.
TEST_F(MidiFixture, ControllersSixtyFourSixtySixSixtySevenAndNoOthers) {
  Handle(Msg(0xB0, 64, 127));
  Handle(Msg(0xB1, 66, 10));
  Handle(Msg(0xB2, 67, 20));
  Handle(Msg(0xB0, 7, 99));  // volume: ignored
  EXPECT_EQ(midi.Entry(M::kController64), 127);
  EXPECT_EQ(midi.Entry(M::kController66), 10);
  EXPECT_EQ(midi.Entry(M::kController67), 20);
  // The scan stops at 250 because the bend centre and the three controllers stored above hold
  // values other than zero and must lie beyond it.
  for (int code = 0; code < 250; ++code) EXPECT_EQ(midi.Entry(code), 0) << code;
}

// The list includes a pressure message for note 60, which must not pass for a key press, and 0x3C,
// which lacks the high bit of a status byte.
TEST_F(MidiFixture, OtherMessagesAreIgnored) {
  for (uint32_t m :
       {Msg(0xA0, 60, 50), Msg(0xC0, 5, 0), Msg(0xD0, 60, 0), Msg(0xF8, 0, 0), Msg(0x3C, 60, 1)}) {
    Handle(m);
  }
  for (int code = 0; code < 256; ++code) {
    // The centre of the bend is 8192, or 64 * 128 + 0, so its high half is the one entry that is
    // not zero at rest.
    EXPECT_EQ(midi.Entry(code), code == M::kBendHigh ? 64 : 0) << code;
  }
}

// Update returns 1 for failure and 0 for success. An open that finds no ports still counts as
// open, so a machine without MIDI inputs does not fail in every frame.
TEST(MidiKeyboardInputPorts, UpdateFailsOnlyBeforeTheFirstOpenAndOpeningCentresTheBend) {
  platform::ScriptedMidiInputPorts ports;  // no ports at all
  MidiKeyboardInput midi{ports};
  EXPECT_EQ(midi.Update(), 1);
  midi.OpenAll();
  EXPECT_EQ(midi.Update(), 0);
  EXPECT_EQ(midi.Entry(M::kBendHigh), 64);
  EXPECT_EQ(midi.OpenHandleCount(), 0);
  MidiKeyboardInput none{platform::NoMidiInputPorts()};
  none.OpenAll();
  EXPECT_EQ(none.Update(), 0);
  EXPECT_EQ(none.PortCount(), 0);
}

TEST(MidiKeyboardInputPorts, OpenAllOpensAtMostEightAndDeliversFromEach) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back("In " + std::to_string(i));
  platform::ScriptedMidiInputPorts ports{names};
  MidiKeyboardInput midi{ports};
  midi.OpenAll();
  // PortCount gives all the ports found, while OpenHandleCount gives those really opened, so the
  // two differ once there are more than eight.
  EXPECT_EQ(midi.PortCount(), 10);
  EXPECT_EQ(midi.OpenHandleCount(), 8);
  EXPECT_TRUE(ports.IsPortOpen(7));
  EXPECT_FALSE(ports.IsPortOpen(8));
  ports.Send(0, Msg(0x90, 40, 1));
  ports.Send(7, Msg(0x90, 41, 2));
  EXPECT_EQ(ports.Send(9, Msg(0x90, 42, 3)), 0);
  midi.Update();
  EXPECT_EQ(midi.Entry(40), 1);
  EXPECT_EQ(midi.Entry(41), 2);
  EXPECT_EQ(midi.Entry(42), 0);
}

TEST(MidiKeyboardInputPorts, PortNamesForTheInputListAreCutTo31Characters) {
  platform::ScriptedMidiInputPorts ports{{"Keys", std::string(40, 'k')}};
  MidiKeyboardInput midi{ports};
  // Names are read here without a call to OpenAll, so the list can be shown before a port is
  // opened. An index past the end gives an empty name.
  EXPECT_EQ(midi.SystemPortCount(), 2);
  EXPECT_EQ(midi.PortName(0), "Keys");
  EXPECT_EQ(midi.PortName(1), std::string(31, 'k'));
  EXPECT_EQ(midi.PortName(2), "");
  MidiKeyboardInput none{platform::NoMidiInputPorts()};
  EXPECT_EQ(none.SystemPortCount(), 0);
  EXPECT_EQ(none.PortName(0), "");
}

// The failing port sits in the middle, so the note from port 2 shows that opening goes on after a
// failure.
TEST(MidiKeyboardInputPorts, APortThatFailsToOpenLeavesTheOthersWorking) {
  platform::ScriptedMidiInputPorts ports{{"a", "b", "c"}};
  ports.SetFailingOpen(1, true);
  MidiKeyboardInput midi{ports};
  midi.OpenAll();
  EXPECT_EQ(midi.OpenHandleCount(), 2);
  ports.Send(2, Msg(0x90, 50, 9));
  midi.Update();
  EXPECT_EQ(midi.Entry(50), 9);
}

TEST(MidiKeyboardInputPorts, SelectingAPortReopensOnlyWhenTheIndexChanges) {
  platform::ScriptedMidiInputPorts ports{{"a", "b", "c"}};
  MidiKeyboardInput midi{ports};
  midi.OpenAll();
  EXPECT_EQ(ports.OpenCount(), 3);
  const int32_t calls = ports.OpenCalls();
  midi.SelectPort(-1);  // already all: nothing happens
  EXPECT_EQ(ports.OpenCalls(), calls);
  midi.SelectPort(2);
  EXPECT_EQ(midi.SelectedPort(), 2);
  EXPECT_EQ(ports.OpenCount(), 1);
  EXPECT_TRUE(ports.IsPortOpen(2));
  midi.SelectPort(2);
  // One more open call in total: the first selection of port 2 made it, and selecting the same
  // port again made none.
  EXPECT_EQ(ports.OpenCalls(), calls + 1);
  midi.SelectPort(-1);
  EXPECT_EQ(ports.OpenCount(), 3);
  midi.SelectPort(9);  // no such port: everything closed, nothing delivered
  EXPECT_EQ(ports.OpenCount(), 0);
  midi.Close();
  EXPECT_FALSE(midi.IsOpen());
}

TEST(MidiKeyboardInputPorts, ASelectionOpensTheFirstEightOrOneOfPorts0To14) {
  std::vector<std::string> names;
  for (int i = 0; i < 16; ++i) names.push_back("In " + std::to_string(i));
  const struct {
    int32_t index;
    std::vector<int> open;
  } cases[] = {
      {-1, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0, {0}},
      {3, {3}},  // the current index: nothing happens
      {14, {14}},
      {15, {}},  // listed by the system, but past the last selectable index
      {-2, {}},
      {std::numeric_limits<int32_t>::min(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    platform::ScriptedMidiInputPorts ports{names};
    MidiKeyboardInput midi{ports};
    midi.OpenAll();
    // Starting from port 3 makes every other case a real change, including -1, which OpenAll had
    // already set.
    midi.SelectPort(3);
    const int32_t calls = ports.OpenCalls();
    midi.SelectPort(c.index);
    std::vector<int> open;
    for (int port = 0; port < 16; ++port) {
      if (ports.IsPortOpen(port)) open.push_back(port);
    }
    EXPECT_EQ(open, c.open);
    // Closing and opening port 3 again would leave the same set open, so the number of open calls
    // has to show that nothing was done.
    if (c.index == 3) {
      EXPECT_EQ(ports.OpenCalls(), calls);
    }
    // Update succeeds even where the selection left no port open.
    EXPECT_EQ(midi.Update(), 0);
  }
}

TEST(MidiKeyboardInputPorts, ReopeningClearsTheLiveState) {
  platform::ScriptedMidiInputPorts ports{{"a", "b"}};
  MidiKeyboardInput midi{ports};
  midi.OpenAll();
  ports.Send(0, Msg(0x90, 60, 70));
  ports.Send(0, Msg(0xE0, 0, 0));
  // No Update has run yet, so the note and the full down bend exist only in the live state.
  // Reopening must clear them there, or the next Update would copy a note and a bend from a port
  // that is now closed.
  midi.SelectPort(1);
  midi.Update();
  EXPECT_EQ(midi.Entry(60), 0);
  EXPECT_EQ(midi.Entry(M::kBendHigh), 64);
  EXPECT_FALSE(midi.IsPress(M::kBendDown));
}

TEST(MidiKeyboardInputPorts, CallbackFromAnotherThreadIsSeenAtTheNextUpdate) {
  platform::ScriptedMidiInputPorts ports{{"a"}};
  MidiKeyboardInput midi{ports};
  midi.OpenAll();
  std::thread sender([&] {
    // The velocity stays within 1 to 127, as 0 would be a release: note 126 sends 127 and note 127
    // starts again at 1.
    for (int note = 0; note < 128; ++note) ports.Send(0, Msg(0x90, note, 1 + note % 127));
  });
  // Joining first makes sure that every message has been delivered before the one Update that has
  // to pick them all up.
  sender.join();
  midi.Update();
  for (int note = 0; note < 128; ++note) EXPECT_EQ(midi.Entry(note), 1 + note % 127);
}

}  // namespace
}  // namespace koravi
