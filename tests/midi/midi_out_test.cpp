// MidiOut over the recording port: open/close/reset order, sends on a closed port, long
// messages, port names, and the exact reset messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/midi_out.h"
#include "platform/headless/headless_midi.h"

namespace koravi {
namespace {

using platform::RecordingMidiOutputPorts;

// Drives a MidiOut into recording ports, then compares their counters and logged lines with what
// the calls should have produced. A log line is the clock's value in decimal followed by the
// message bytes in hex, with time 0 where no clock is given. Messages reach the log only while a
// port is open, so most tests open the mapper, index -1, before sending. The ports are built
// before the MidiOut that uses them and are inspected directly afterwards. The last test needs no
// port, since packing is plain arithmetic.
TEST(MidiOut, OpenSameIndexKeepsThePortAnotherIndexClosesFirst) {
  RecordingMidiOutputPorts ports{nullptr, nullptr, {"Synth A", "Synth B"}};
  MidiOut out{ports};
  EXPECT_FALSE(out.IsOpen());
  EXPECT_TRUE(out.Open(-1));
  EXPECT_TRUE(out.Open(-1));
  EXPECT_EQ(ports.OpenCount(), 1);
  EXPECT_TRUE(out.Open(1));
  // A running total, not the number open now: the mapper and port 1 make 2 although the mapper is
  // already closed.
  EXPECT_EQ(ports.OpenCount(), 2);
  EXPECT_EQ(ports.ResetCount(), 1);  // closing the mapper reset it first
  EXPECT_EQ(ports.CloseCount(), 1);
  EXPECT_EQ(out.PortIndex(), 1);
  EXPECT_EQ(ports.OpenedPort(), 1);
}

TEST(MidiOut, CloseResetsThenClosesAndIsFalseWhenNothingIsOpen) {
  RecordingMidiOutputPorts ports{nullptr};
  MidiOut out{ports};
  EXPECT_FALSE(out.Close());
  EXPECT_TRUE(out.Open(-1));
  EXPECT_TRUE(out.Close());
  // One reset and one close also show that the first Close, with nothing open, never reached the
  // port.
  EXPECT_EQ(ports.ResetCount(), 1);
  EXPECT_EQ(ports.CloseCount(), 1);
  EXPECT_FALSE(out.IsOpen());
  EXPECT_FALSE(out.Close());
}

TEST(MidiOut, SendsOnAClosedOrRefusedPortReportFalseAndSendNothing) {
  RecordingMidiOutputPorts ports{nullptr};
  MidiOut out{ports};
  const uint8_t sysex[] = {0xF0, 0x7E, 0xF7};
  // Packed low byte first: status 0x90, note 0x3C (60), velocity 0x64 (100).
  EXPECT_FALSE(out.SendShort(0x643C90));
  EXPECT_FALSE(out.SendLong(sysex, sizeof sysex));
  ports.SetRefuseOpen(true);
  EXPECT_FALSE(out.Open(0));
  EXPECT_FALSE(out.IsOpen());
  EXPECT_FALSE(out.SendShort(0x643C90));
  EXPECT_TRUE(ports.Lines().empty());
}

TEST(MidiOut, ARefusedSwitchLeavesTheOldPortResetAndClosed) {
  RecordingMidiOutputPorts ports{nullptr, nullptr, {"A", "B"}};
  MidiOut out{ports};
  ASSERT_TRUE(out.Open(0));
  ports.SetRefuseOpen(true);
  EXPECT_FALSE(out.Open(1));
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(ports.ResetCount(), 1);
  EXPECT_EQ(ports.CloseCount(), 1);
  EXPECT_FALSE(out.SendShort(0x643C90));
  EXPECT_FALSE(out.Close());
  // The reset made on closing is counted but writes no log line.
  EXPECT_TRUE(ports.Lines().empty());
  ports.SetRefuseOpen(false);
  EXPECT_TRUE(out.Open(0));  // the same index as before opens again: it was closed
  // Three opens were tried; the refused one is not counted.
  EXPECT_EQ(ports.OpenCount(), 2);
}

TEST(MidiOut, ShortAndLongMessagesAreLoggedWithTheirBytes) {
  int64_t now = 1000;
  RecordingMidiOutputPorts ports{[&] { return now; }};
  MidiOut out{ports};
  EXPECT_TRUE(out.Open(-1));
  EXPECT_TRUE(out.SendShort(PackNoteMessage(true, 0, 60, 100)));
  now = 1500;
  // A program change carries one data byte, so the log shows c3 05 and drops the third.
  EXPECT_TRUE(out.SendShort(PackShortMessage(0xC3, 5, 0)));
  const uint8_t body[] = {0x41, 0x10, 0xF7};
  // The body comes without its leading F0, which SendSystemExclusive adds; SendLong above is
  // handed the F0 itself.
  EXPECT_TRUE(out.SendSystemExclusive(body, sizeof body));
  EXPECT_EQ(ports.Lines(),
            (std::vector<std::string>{"1000 90 3c 64", "1500 c3 05", "1500 f0 41 10 f7"}));
}

TEST(MidiOut, PortNamesAreCutTo31Characters) {
  RecordingMidiOutputPorts ports{nullptr, nullptr, {std::string(40, 'x'), "Short"}};
  MidiOut out{ports};
  EXPECT_EQ(out.PortCount(), 2);
  EXPECT_EQ(out.PortName(0), std::string(31, 'x'));
  EXPECT_EQ(out.PortName(1), "Short");
  EXPECT_EQ(out.PortName(5), "");
}

TEST(SendReset, EachKindSendsExactlyItsMessage) {
  // The 41 before f7 in the GS line is a checksum: 40 + 00 + 7f + 00 = bf, low seven bits 3f, and
  // 80 - 3f = 41.
  const struct {
    int32_t kind;
    const char* line;
  } cases[] = {
      {kResetGS, "0 f0 41 10 42 12 40 00 7f 00 41 f7"},
      {kResetGM, "0 f0 7e 7f 09 01 f7"},
      {kResetGM2, "0 f0 7e 7f 09 03 f7"},
      {kResetXG, "0 f0 43 10 4c 00 00 7e 00 f7"},
  };
  for (auto c : cases) {
    RecordingMidiOutputPorts ports{[] { return int64_t{0}; }};
    MidiOut out{ports};
    EXPECT_TRUE(out.Open(-1));
    SendReset(out, c.kind);
    EXPECT_EQ(ports.Lines(), std::vector<std::string>{c.line}) << c.kind;
  }
  // Sizes include the leading F0 and the closing F7.
  EXPECT_EQ(ResetMessage(kResetXG).size(), 9u);
  EXPECT_EQ(ResetMessage(kResetGS).size(), 11u);
}

TEST(SendReset, NoneAndUnknownKindsSendNothing) {
  for (int32_t kind : {0, -1, 5, 1000}) {
    RecordingMidiOutputPorts ports{nullptr};
    MidiOut out{ports};
    // The port must be open, or an empty log would prove nothing about the kind.
    EXPECT_TRUE(out.Open(-1));
    SendReset(out, kind);
    EXPECT_TRUE(ports.Lines().empty()) << kind;
    EXPECT_TRUE(ResetMessage(kind).empty()) << kind;
  }
}

// The expression level: a step sends only the channels whose scaled value changed, the
// song's own controller 11 goes out scaled and is what 100 gives back, other controllers
// and notes pass untouched, and a port opened anew starts at 100 again.
TEST(MidiOut, ExpressionLevelScalesEachChannelsControllerElevenAndGivesTheSongsBack) {
  RecordingMidiOutputPorts ports{nullptr};
  MidiOut out{ports};
  out.SetExpressionLevel(50);  // closed: nothing to send, and the next open starts at 100
  EXPECT_TRUE(ports.Lines().empty());
  ASSERT_TRUE(out.Open(-1));
  EXPECT_EQ(out.ExpressionLevel(), 100);
  out.SendShort(PackShortMessage(0xB3, 11, 100));  // at 100: as the song sent it
  out.SetExpressionLevel(50);
  std::vector<std::string> lines = ports.Lines();
  // The song's own message plus one for each of the 16 channels, so channel n is at index n + 1
  // until the log is cleared.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "0 b3 0b 64");
  // 63.5 is cut to 63, 0x3f. A channel whose song never sent controller 11 counts as 127.
  EXPECT_EQ(lines[1], "0 b0 0b 3f");  // 127 * 50 %
  EXPECT_EQ(lines[4], "0 b3 0b 32");  // the song's 100 * 50 %
  EXPECT_EQ(lines[16], "0 bf 0b 3f");
  ports.ClearLog();
  out.SetExpressionLevel(50);   // the same values: nothing
  out.SetExpressionLevel(150);  // above 100: 100
  EXPECT_EQ(out.ExpressionLevel(), 100);
  lines = ports.Lines();
  // All 16 come from the second call, as the repeated 50 sent nothing.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[3], "0 b3 0b 64");
  EXPECT_EQ(lines[5], "0 b5 0b 7f");
  ports.ClearLog();
  out.SetExpressionLevel(0);
  out.SendShort(PackShortMessage(0xB5, 11, 90));  // kept, and sent as 0 at level 0
  out.SendShort(PackShortMessage(0xB5, 7, 90));   // volume: untouched
  out.SendShort(PackNoteMessage(true, 5, 60, 90));
  lines = ports.Lines();
  // 16 channels dropping to 0, then the three messages sent by hand.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[16], "0 b5 0b 00");
  EXPECT_EQ(lines[17], "0 b5 07 5a");
  EXPECT_EQ(lines[18], "0 95 3c 5a");
  ports.ClearLog();
  out.SetExpressionLevel(100);
  lines = ports.Lines();
  ASSERT_EQ(lines.size(), 16u);
  // 0x5a is the 90 that arrived while the level was 0, not the earlier 127.
  EXPECT_EQ(lines[5], "0 b5 0b 5a");
  ports.ClearLog();
  // Left at 20 on purpose, so that 100 after reopening can only come from Open.
  out.SetExpressionLevel(20);
  ASSERT_TRUE(out.Close());
  ASSERT_TRUE(out.Open(-1));
  EXPECT_EQ(out.ExpressionLevel(), 100);
  ports.ClearLog();
  out.SendShort(PackShortMessage(0xB0, 11, 80));
  EXPECT_EQ(ports.Lines(), std::vector<std::string>{"0 b0 0b 50"});
}

TEST(PackNoteMessage, VelocityMinusOneOrAbove127IsSentAs127) {
  const struct {
    int32_t velocity, sent;
  } cases[] = {{-1, 127}, {200, 127}, {128, 127}, {0, 0}, {127, 127}, {1, 1}};
  for (auto c : cases) {
    // Channel 2 gives status 0x92. Velocity 0 stays 0; only negative or too large values become
    // 127.
    EXPECT_EQ(PackNoteMessage(true, 2, 64, c.velocity), 0x92u | 64u << 8 | uint32_t(c.sent) << 16)
        << c.velocity;
  }
  // Note-off is 0x80 | 15 = 0x8F, and its velocity is packed too.
  EXPECT_EQ(PackNoteMessage(false, 15, 0, 127), 0x7F008Fu);
}

}  // namespace
}  // namespace koravi
