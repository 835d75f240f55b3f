// MidiEventQueue: flush order and timing, MIDI Output gating, wave triggers, seed scheduling
// and the play bracket.
#include <gtest/gtest.h>

#include <limits>

#include "settings/settings.h"
#include "midi/midi_event_queue.h"
#include "platform/headless/headless_midi.h"

namespace koravi {
namespace {

using platform::RecordingMidiOutputPorts;

// A queue wired to a recording port, with a clock the test sets by hand. Members are constructed
// in declaration order, and the later ones hold on to the earlier ones (ports reads now, out uses
// ports, the queue's wave callback uses waves and ports), so that order has to stay.
struct QueueFixture : ::testing::Test {
  QueueFixture() {
    settings.midiOutput = 1;
    settings.midiNoteBase = 24;
    settings.midiOutDevice = -1;
    EXPECT_TRUE(out.Open(-1));
  }
  int64_t now = 0;
  RecordingMidiOutputPorts ports{[this] { return now; }};
  MidiOut out{ports};
  Settings settings{};
  std::vector<int32_t> waves;
  MidiEventQueue queue{out, settings, [this](int32_t n) {
                         waves.push_back(n);
                         // Waves are logged among the port's messages as well, so that Lines()
                         // shows their order relative to the notes.
                         ports.LogWave(n);
                       }};
  void FlushAt(int32_t tick) {
    // Set before the flush because the port stamps its lines from this clock. A line therefore
    // begins with the time of the flush, not with the time the entry was due.
    now = tick;
    queue.Flush(tick);
  }
};

TEST_F(QueueFixture, AnEntryDueAtTheFlushTimeFiresOneTickLaterWaits) {
  queue.AddNote(100, true, 0, 60, 90);
  FlushAt(99);
  EXPECT_TRUE(ports.Lines().empty());
  FlushAt(100);
  // A line is the time in decimal, then the message bytes in hex: 90 is note-on for channel 0, 3c
  // is note 60 and 5a is velocity 90.
  EXPECT_EQ(ports.Lines(), std::vector<std::string>{"100 90 3c 5a"});
  EXPECT_TRUE(queue.Empty());
}

TEST_F(QueueFixture, DueEntriesFireInAdditionOrderTheRestKeepTheirOrder) {
  queue.AddNote(50, true, 0, 60, 1);
  queue.AddNote(10, true, 0, 61, 2);
  queue.AddWave(200, 3);
  queue.AddNote(30, true, 0, 62, 3);
  queue.AddNote(150, false, 0, 60, 127);
  FlushAt(60);
  // The due times are 50, 10 and 30, yet the notes go out in the order they were added; the queue
  // does not sort by time.
  EXPECT_EQ(ports.Lines(), (std::vector<std::string>{"60 90 3c 01", "60 90 3d 02", "60 90 3e 03"}));
  ASSERT_EQ(queue.Pending().size(), 2u);
  // The wave due at 200 still stands ahead of the note-off due at 150, because removing the fired
  // entries leaves the others in place.
  EXPECT_EQ(queue.Pending()[0].kind, 3);
  EXPECT_EQ(queue.Pending()[1].time, 150);
  FlushAt(300);
  EXPECT_EQ(ports.Lines().back(), "300 80 3c 7f");
  EXPECT_EQ(waves, std::vector<int32_t>{3});
}

TEST_F(QueueFixture, NegativeTimesAreDueAtOnceSignedComparison) {
  queue.AddNote(-5, true, 1, 40, 10);
  queue.AddNote(0, true, 1, 41, 10);
  // -5 is due at -1, but 0 is not. Compared as unsigned numbers, -1 would be the largest value and
  // both notes would go out.
  FlushAt(-1);
  EXPECT_EQ(ports.Lines().size(), 1u);
}

TEST_F(QueueFixture, WithMidiOutputOffShortMessagesAreDroppedButWavesPlay) {
  settings.midiOutput = 0;
  queue.AddNote(0, true, 0, 60, 100);
  queue.AddMessage(0, 0x00407BB0);
  queue.AddWave(0, 7);
  FlushAt(0);
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(ports.Lines(), std::vector<std::string>{"0 wave 7"});
  // Turning the output back on after construction checks that the entries from the earlier flush
  // are gone for good: the log still holds just the wave line.
  settings.midiOutput = 1;
  FlushAt(1);
  EXPECT_EQ(ports.Lines().size(), 1u);  // dropped, not kept for later
}

TEST_F(QueueFixture, NotesWithANegativeChannelOrAnOutOfRangeNoteAreNotQueued) {
  // Channels run from 0 to 15 and notes from 0 to 127; one value beyond each end is refused. An
  // excessive velocity is limited instead, and the note is still queued.
  queue.AddNote(0, true, -1, 60, 100);
  queue.AddNote(0, true, 16, 60, 100);
  queue.AddNote(0, true, 0, 128, 100);
  queue.AddNote(0, true, 0, -1, 100);
  EXPECT_TRUE(queue.Empty());
  queue.AddNote(0, true, 0, 60, 200);  // velocity 200 goes out as 127
  FlushAt(0);
  EXPECT_EQ(ports.Lines(), std::vector<std::string>{"0 90 3c 7f"});
}

TEST_F(QueueFixture, ClearDropsEverythingUnsent) {
  queue.AddNote(0, true, 0, 60, 100);
  queue.AddWave(0, 1);
  // Clear sends nothing itself, neither the queued messages nor any note-off, and the later flush
  // finds nothing to send.
  queue.Clear();
  FlushAt(1000);
  EXPECT_TRUE(ports.Lines().empty());
  EXPECT_TRUE(waves.empty());
}

TEST_F(QueueFixture, PreparedMessagesGoOutAsGiven) {
  // The status sits in the lowest byte and the data bytes follow upwards: 0x0007B3 with 100 in
  // bits 16 to 23 goes out as b3 07 64.
  queue.AddMessage(5, 0x0007B3u | 100u << 16);
  FlushAt(5);
  EXPECT_EQ(ports.Lines(), std::vector<std::string>{"5 b3 07 64"});
}

// Builds a list from literals. Append keeps their order, which matters because scheduling follows
// the list order.
SeedActionList Seeds(std::initializer_list<SeedAction> items) {
  SeedActionList list;
  for (const SeedAction& a : items) list.Append(a);
  return list;
}

TEST_F(QueueFixture, SeedItemsBecomeWavesAndNotesInListOrder) {
  // fields: timeOffset, action, channelMinus1, velocity, slotOrOffset
  const SeedActionList list = Seeds({
      {0, 5, -1, 0, 0},  // wave 5 at t0
      {0, kSeedAbsoluteNote, -1, 0,
       42},  // slot 42 = semitone 36 -> note 60, caller's channel/velocity
      {24, kSeedAbsoluteNote, -1, -1, 42},  // note off, velocity 127
      {0, kSeedRelativeNote, 9, 50,
       2},  // chip slot 44 + 2 = slot 46 (e) -> 64 + 24 = note 64, channel 9, v 50
      {12, kSeedRelativeNote, -1, 0, 14},  // one octave up from slot 44: note 62 + 12 = 74
  });
  // Base time 100, channel 3, chip slot 44, velocity 80. An item with channel -1 takes the
  // caller's channel; velocity 0 takes the caller's velocity (80 is hex 50), and velocity -1 turns
  // the item into a note-off.
  queue.ScheduleSeedActions(list, 100, 3, 44, 80);
  ASSERT_EQ(queue.Pending().size(), 5u);
  const int32_t dueTimes[] = {100, 100, 124, 100, 112};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(queue.Pending()[i].time, dueTimes[i]) << i;
  FlushAt(1000);
  // All items are due by 1000, so they leave in list order: the note-off due at 124 goes before
  // the note due at 100 that follows it in the list.
  EXPECT_EQ(ports.Lines(),
            (std::vector<std::string>{"1000 wave 5", "1000 93 3c 50", "1000 83 3c 7f",
                                      "1000 99 40 32", "1000 93 4a 50"}));
  EXPECT_EQ(queue.Pending().size(), 0u);
}

TEST_F(QueueFixture, RelativeSeedNotesConvertTheSlotSumWithTruncatingDivision) {
  // The sum chip slot + offset is converted as a slot: the gap positions read as the key
  // below (e#) or the next c (b#), and negative sums divide toward zero.
  const struct {
    // The note is octave * 12 + semitone + 24, with 14 slots to an octave. For slot -12,
    // truncation gives octave 0 and position -12, so note 12; rounding down would give octave -1
    // and position 2, so note 14.
    int32_t chipSlot, offset, note;
  } cases[] = {
      {44, -2, 60},   // 3d - 2 = slot 42, 3c
      {5, 0, 28},     // slot 5 (e#) sounds e
      {14, -1, 36},   // slot 13 (b#) sounds the next c
      {2, -14, 12},   // slot -12: octave 0, position -12, semitone -12
      {0, -15, 11},   // slot -15: octave -1, position -1, semitone -13
      {0, -400, -1},  // far below note 0: nothing is queued
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.chipSlot << " + " << c.offset);
    // A fresh queue for each case, so that Pending()[0] is this case's note. No wave callback is
    // needed, as only relative notes are scheduled.
    MidiEventQueue q{out, settings};
    q.ScheduleSeedActions(Seeds({{0, kSeedRelativeNote, -1, 0, c.offset}}), 0, 0, c.chipSlot, 100);
    if (c.note < 0) {
      EXPECT_TRUE(q.Empty());
      continue;
    }
    ASSERT_EQ(q.Pending().size(), 1u);
    EXPECT_EQ(q.Pending()[0].message, PackNoteMessage(true, 0, c.note, 100));
  }
}

TEST_F(QueueFixture, SeedTimesAreBasePlusOffset) {
  const SeedActionList list =
      Seeds({{0, kSeedAbsoluteNote, -1, 0, 42}, {48, kSeedAbsoluteNote, -1, -1, 42}});
  queue.ScheduleSeedActions(list, 96, 0, 0, 100);
  FlushAt(96);
  EXPECT_EQ(ports.Lines().size(), 1u);
  // The second item is due at 96 + 48 = 144, so one tick earlier nothing more may go out.
  FlushAt(143);
  EXPECT_EQ(ports.Lines().size(), 1u);
  FlushAt(144);
  EXPECT_EQ(ports.Lines().back(), "144 80 3c 7f");
}

TEST_F(QueueFixture, SeedNotesOutsideMidiRangeOrWithNoChannelAreSkipped) {
  const SeedActionList list = Seeds({
      {0, kSeedAbsoluteNote, -1, 0, 97},   // semitone 83 + 24 = 107: fine
      {0, kSeedRelativeNote, -1, 0, 60},   // 97 + 60 = slot 157 -> semitone 134 + 24: too high
      {0, kSeedAbsoluteNote, -1, 0, -30},  // negative
      {0, kSeedAbsoluteNote, -1, 0, std::numeric_limits<int32_t>::max()},
      {std::numeric_limits<int32_t>::max(), kSeedRelativeNote, -1, 0,
       std::numeric_limits<int32_t>::max()},
  });
  // Only the first item fits the note range. The last one pushes both sums beyond int32: the time
  // 10 + INT_MAX and the slot 97 + INT_MAX.
  queue.ScheduleSeedActions(list, 10, 0, 97, 64);
  EXPECT_EQ(queue.Pending().size(), 1u);
  MidiEventQueue other{out, settings};
  // The items all carry channel -1 and rely on the caller's channel. When that is -1 too, even the
  // item that was accepted above is skipped.
  other.ScheduleSeedActions(list, 10, -1, 97, 64);  // caller has no channel: nothing
  EXPECT_TRUE(other.Empty());
}

TEST_F(QueueFixture, HugeSeedOffsetsSaturateInsteadOfWrapping) {
  const SeedActionList list = Seeds({{std::numeric_limits<int32_t>::max(), 1, -1, 0, 0}});
  queue.ScheduleSeedActions(list, 1000, 0, 0, 64);
  ASSERT_EQ(queue.Pending().size(), 1u);
  // 1000 + INT_MAX would wrap to -2147482649, which the signed comparison takes as long overdue,
  // and the wave would play at the flush at 2000.
  EXPECT_EQ(queue.Pending()[0].time, std::numeric_limits<int32_t>::max());
  FlushAt(2000);
  EXPECT_TRUE(waves.empty());  // a wrapped time would have been due long ago
}

TEST_F(QueueFixture, WavesThroughTheSoundDeviceConstructorPlayTheSlot) {
  // Records Play calls and reports each slot as loaded, so the absence of 300 below cannot come
  // from IsLoaded refusing it.
  struct CountingSound : platform::SoundDevice {
    bool SetPrimaryFormat(const platform::SoundFormat&) override { return true; }
    platform::SoundFormat PrimaryFormat() const override { return {}; }
    bool Load(int32_t, const uint8_t*, size_t) override { return true; }
    bool IsLoaded(int32_t) const override { return true; }
    void Play(int32_t slot) override { played.push_back(slot); }
    void StopAll() override {}
    void ReleaseAll() override {}
    void AttachSource(platform::AudioSource*) override {}
    void SetVolumes(int32_t, int32_t) override {}
    std::vector<int32_t> played;
  } sound;
  MidiEventQueue q{out, settings, sound};
  q.AddWave(0, 12);
  q.AddWave(0, 300);  // no such slot
  q.Flush(0);
  EXPECT_EQ(sound.played, std::vector<int32_t>{12});
}

TEST(PlayBracket, OpensResetsThenSilencesSixteenChannelsBeforeClosing) {
  RecordingMidiOutputPorts ports{[] { return int64_t{0}; }, nullptr, {"A", "B", "C"}};
  MidiOut out{ports};
  Settings settings{};
  settings.midiOutput = 1;
  settings.midiOutDevice = 2;
  EXPECT_TRUE(BeginPlayOutput(out, settings, kResetXG));
  EXPECT_EQ(ports.OpenedPort(), 2);
  EXPECT_EQ(ports.Lines(), std::vector<std::string>{"0 f0 43 10 4c 00 00 7e 00 f7"});
  EndPlayOutput(out, settings);
  std::vector<std::string> lines = ports.Lines();
  // One reset message from the begin plus one message for each of 16 channels. The reset and close
  // of the port show up in their own counters, not as lines.
  ASSERT_EQ(lines.size(), 17u);
  for (int ch = 0; ch < 16; ++ch) {
    char expected[32];
    // Controller 120 (hex 78) is All Sound Off in the MIDI standard; the channel is the low hex
    // digit of the status, so channel 10 gives ba.
    std::snprintf(expected, sizeof expected, "0 b%x 78 00", ch);
    EXPECT_EQ(lines[1 + ch], expected);
  }
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(ports.ResetCount(), 1);
  EXPECT_EQ(ports.CloseCount(), 1);
}

TEST(PlayBracket, WithoutAResetHeaderNoSystemExclusiveIsSent) {
  RecordingMidiOutputPorts ports{nullptr};
  MidiOut out{ports};
  Settings settings{};
  settings.midiOutput = 1;
  settings.midiOutDevice = -1;
  EXPECT_TRUE(BeginPlayOutput(out, settings, kResetNone));
  // The port is opened all the same; kResetNone leaves out only the reset message.
  EXPECT_TRUE(out.IsOpen());
  EXPECT_TRUE(ports.Lines().empty());
}

TEST(PlayBracket, WithMidiOutputOffThePortIsNeverTouched) {
  RecordingMidiOutputPorts ports{nullptr};
  MidiOut out{ports};
  Settings settings{};
  // Output that is switched off is not a failure: the begin returns true without opening anything,
  // and false is kept for a port that refuses to open.
  EXPECT_TRUE(BeginPlayOutput(out, settings, kResetGS));
  SendShortMessageEvent(out, settings, 0x90);
  const uint8_t body[] = {0x7E, 0xF7};
  SendLongMessageEvent(out, settings, body, sizeof body);
  EndPlayOutput(out, settings);
  EXPECT_EQ(ports.OpenCount(), 0);
  EXPECT_TRUE(ports.Lines().empty());
}

// A port that will not open (unplugged, taken by another program) is reported, and the
// play's messages then go nowhere.
TEST(PlayBracket, APortThatWillNotOpenIsReported) {
  RecordingMidiOutputPorts ports{nullptr};
  ports.SetRefuseOpen(true);
  MidiOut out{ports};
  Settings settings{};
  settings.midiOutput = 1;
  settings.midiOutDevice = 3;
  EXPECT_FALSE(BeginPlayOutput(out, settings, kResetGS));
  EXPECT_FALSE(out.IsOpen());
  EXPECT_TRUE(ports.Lines().empty());
}

TEST(PlayBracket, SongMessageEventsGoOutAtOnceWithALeadingF0ForLongOnes) {
  RecordingMidiOutputPorts ports{[] { return int64_t{7}; }};
  MidiOut out{ports};
  Settings settings{};
  settings.midiOutput = 1;
  settings.midiOutDevice = -1;
  EXPECT_TRUE(BeginPlayOutput(out, settings, kResetNone));
  // These calls involve no queue and no due time: the message is sent during the call and carries
  // the clock's 7.
  SendShortMessageEvent(out, settings, 0x0A07B0 | 0x00u);
  // The body comes without the leading F0, which is added on sending, but it does bring its own
  // closing F7.
  const uint8_t body[] = {0x41, 0x10, 0x42, 0xF7};
  SendLongMessageEvent(out, settings, body, sizeof body);
  EXPECT_EQ(ports.Lines(), (std::vector<std::string>{"7 b0 07 0a", "7 f0 41 10 42 f7"}));
}

}  // namespace
}  // namespace koravi
