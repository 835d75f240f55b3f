// The compiled song's data model: slot numbering, event texts, the factory operations, the
// comb sort by tick and the spacing of MIDI output events.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "script/compiled_song.h"

namespace koravi {
namespace {

// Checks the data model that a compile fills: events are appended to a linked list through the
// song's Add calls, then sorted by tick, and their millisecond times are later spread apart for
// MIDI output. The small helpers build a note, render an event as text or run one pass on a fresh
// song and return plain vectors, so each expectation can be a literal. Sorting and spacing are
// tested separately, and spacing works on whatever order the list has. Several expectations pin
// exact results, such as the order of equal ticks, which a merely correct replacement would
// change.
TEST(SlotNumbering, SemitoneConversionsSkipTheGaps) {
  struct Case {
    int32_t slot;
    int32_t semitone;
  };
  // An octave has 14 slots for 12 semitones, and slots 5 and 13 are the extra ones. They do not
  // round alike: 5 gives 4, the same as the slot below it, while 13 gives 12, the same as the slot
  // above it. So 97 = 6 * 14 + 13 gives 72 + 12 = 84.
  const Case cases[] = {{0, 0},   {4, 4},   {5, 4},   {6, 5},   {12, 11},
                        {13, 12}, {14, 12}, {42, 36}, {44, 38}, {97, 84}};
  for (const Case& c : cases) EXPECT_EQ(SlotToSemitone(c.slot), c.semitone) << c.slot;
  // Only this direction round-trips. Two slots can share a semitone, so going from slot to
  // semitone and back may land on a different slot: 13 gives 12, and 12 gives 14.
  for (int32_t s = 0; s < 84; ++s) EXPECT_EQ(SlotToSemitone(SemitoneToSlot(s)), s);
  EXPECT_EQ(SemitoneToSlot(5), 6);
  EXPECT_EQ(SemitoneToSlot(12), 14);
  EXPECT_TRUE(IsPlayableSlot(97));
  EXPECT_FALSE(IsPlayableSlot(98));
  EXPECT_FALSE(IsPlayableSlot(100));
  EXPECT_TRUE(IsPlayableSlot(101));
  EXPECT_TRUE(IsPlayableSlot(106));
  EXPECT_FALSE(IsPlayableSlot(-1));
}

// The channel is set to -1, meaning none given, so an auto note built here makes no event until
// the caller sets a channel.
NoteSpec Note(int32_t kind, int32_t slot, int32_t length, int32_t gate) {
  NoteSpec n;
  n.kind = kind;
  n.slot = slot;
  n.length = length;
  n.gate = gate;
  n.channelMinus1 = -1;
  return n;
}

// Describe writes into a caller-owned buffer of kDescribeSize characters, and the text is copied
// into the returned string before that buffer goes away.
std::string Text(const SongEvent& e) {
  char out[kDescribeSize];
  e.Describe(out);
  return out;
}

TEST(EventDescribe, ChipTextsShowKindSlotLengthAndGate) {
  struct Case {
    int32_t kind, slot, length, gate;
    const char* text;
  };
  // The len number is 192 divided by the length in ticks: 48 gives 4, 16 gives 12, and a length of
  // 0 prints 0 instead of dividing. The number after the star is the gate, which may differ from
  // the length, as in the second case.
  const Case cases[] = {
      {kChipNormal, 42, 48, 48, "CHIP: normal 3c  ,len: 4(*48)"},
      {kChipNormal, 44, 48, 24, "CHIP: normal 3d  ,len: 4(*24)"},
      {kChipSecret, 43, 96, 96, "CHIP: secret 3c# ,len: 2(*96)"},
      {kChipLong, 97, 192, 192, "CHIP:   long 6b# ,len: 1(*192)"},
      {kChipIlong, 0, 16, 16, "CHIP:  ilong 0c  ,len:12(*16)"},
      {kChipNormal, 42, 0, 0, "CHIP: normal 3c  ,len: 0(*0)"},
      {kChipNormal, 101, 48, 48, "CHIP: normal wl- ,len: 4(*48)"},
      {kChipNormal, 102, 48, 48, "CHIP: normal wl  ,len: 4(*48)"},
      {kChipNormal, 103, 48, 48, "CHIP: normal wl+ ,len: 4(*48)"},
      {kChipNormal, 104, 48, 48, "CHIP: normal wr- ,len: 4(*48)"},
      {kChipNormal, 106, 48, 48, "CHIP: normal wr+ ,len: 4(*48)"},
      {kChipHidden, 42, 48, 48, "CHIP: hidden 3c  ,len: 4(*48)"},
  };
  for (const Case& c : cases) {
    ChipEvent chip(0, Note(c.kind, c.slot, c.length, c.gate));
    EXPECT_EQ(Text(chip), c.text);
  }
}

TEST(EventDescribe, OtherEventTexts) {
  NoteSpec autoNote = Note(kChipAuto, 43, 48, 30);
  autoNote.channelMinus1 = 1;
  // An auto note prints its gate of 30 and leaves out its length of 48. A sharp is marked with +
  // after the letter, and a natural has a space before it instead.
  EXPECT_EQ(Text(AutoNoteEvent(0, autoNote)), "AUTO: 3c+,(*30)");
  autoNote.slot = 42;
  EXPECT_EQ(Text(AutoNoteEvent(0, autoNote)), "AUTO: 3 c,(*30)");
  EXPECT_EQ(Text(TempoEvent(0, 120)), "BPM:     120");
  EXPECT_EQ(Text(ShortMessageEvent(0, 0x7F3C90)), "ShortMessage: 7f3c90");
  EXPECT_EQ(Text(WaveEvent(0, 255)), "Wave: ff");
  EXPECT_EQ(Text(WordEvent(0, "hello")), "");
  EXPECT_EQ(Text(LongChipEndEvent(0)), "");
  const uint8_t sysex[] = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
  EXPECT_EQ(Text(LongMessageEvent(0, 8, sysex)), "LongMessage: 43104c00007e00f7");
}

TEST(EventDescribe, LongMessageIsCutToTheLineBuffer) {
  // 128 bytes would need 13 + 256 characters. The 13 of the label plus 121 * 2 make 255, and one
  // more byte would make 257.
  std::vector<uint8_t> bytes(128, 0xAB);
  const std::string text = Text(LongMessageEvent(0, 128, bytes.data()));
  EXPECT_EQ(text.size(), 255u);  // "LongMessage: " + 121 bytes as hex
  EXPECT_EQ(text.substr(0, 15), "LongMessage: ab");
  EXPECT_EQ(text.size() % 2, 1u);  // never half a byte
}

TEST(EventDescribe, KeyDefinitionTexts) {
  struct Case {
    int32_t first, last, velocityMinus1, shift, channelMinus1;
    const char* text;
  };
  // Velocity and channel are stored one lower than they are printed, so 99 shows as vel:100 and 0
  // as channel:1. A shift of 0 is still printed, because kNotGiven, not zero, marks a missing
  // field. A range of 0 to 0 reads as all keys, just like 0 to 127, while a first slot of 128
  // prints empty brackets.
  const Case cases[] = {
      {0, 127, kNotGiven, kNotGiven, kNotGiven, "KEYDEF:  [all]"},
      {0, 0, kNotGiven, kNotGiven, kNotGiven, "KEYDEF:  [all]"},
      {0, 99, 99, kNotGiven, 0, "KEYDEF:  [all] vel:100 channel:1"},
      {42, 68, kNotGiven, -2, kNotGiven, "KEYDEF:  [3c -4b ] shift:-2"},
      {35, 35, 10, 0, 9, "KEYDEF:  [2f#] shift:0 vel:11 channel:10"},
      {128, 5, kNotGiven, kNotGiven, kNotGiven, "KEYDEF:  []"},
  };
  for (const Case& c : cases) {
    KeyDefSpec spec;
    spec.firstSlot = c.first;
    spec.lastSlotOrMask = c.last;
    spec.velocityMinus1 = c.velocityMinus1;
    spec.shift = c.shift;
    spec.channelMinus1 = c.channelMinus1;
    EXPECT_EQ(Text(KeyDefEvent(0, spec)), c.text);
  }
}

TEST(EventOperations, ValueIsDoneEndTickAndDuration) {
  EXPECT_EQ(TempoEvent(0, 150).Value(), 150);
  EXPECT_EQ(WaveEvent(0, 1).Value(), 0);
  ChipEvent chip(96, Note(kChipNormal, 42, 48, 30));
  // The end comes from the gate, not the length: 96 + 30 = 126.
  EXPECT_EQ(chip.EndTick(), 126);
  int32_t judgment = 0;  // the play's state of the chip
  EXPECT_FALSE(chip.IsDone(judgment));
  judgment = 32;  // holding: not one of the settled states
  EXPECT_FALSE(chip.IsDone(judgment));
  judgment = 2;
  EXPECT_TRUE(chip.IsDone(judgment));
  EXPECT_TRUE(WaveEvent(0, 1).IsDone(0));
  // A quarter note is 48 ticks, so one tick lasts 60000 / 48 / bpm = 1250 / bpm milliseconds.
  // Multiplying first keeps the precision: 37500 / 120 gives 312 in whole milliseconds.
  EXPECT_EQ(chip.DurationMs(120), 30 * 1250 / 120);
  LongChipEndEvent end(200);
  end.ms = 2500;
  chip.ms = 1000;
  // Once a long end is linked, it overrides the gate. The end tick is the end event's own 200, and
  // the duration is the difference of the two ms fields, 2500 - 1000, whatever tempo is passed.
  chip.longEnd = &end;
  EXPECT_EQ(chip.EndTick(), 200);
  EXPECT_EQ(chip.DurationMs(120), 1500);
}

// Everything reached through a const chart is const: its list, its events, their seed lists
// and long ends, and its index. (A play holds the chart as const, so this is what keeps a play
// from writing it.)
template <typename Pointer>
constexpr bool kPointsAtConst = std::is_const_v<std::remove_pointer_t<std::decay_t<Pointer>>>;
static_assert(kPointsAtConst<decltype(std::declval<const CompiledSong&>().firstNode.get())>);
static_assert(kPointsAtConst<decltype(std::declval<const CompiledSong&>().firstChipNode.get())>);
static_assert(kPointsAtConst<decltype(std::declval<const EventNode&>().next.get())>);
static_assert(kPointsAtConst<decltype(std::declval<const EventNode&>().nextChip.get())>);
static_assert(kPointsAtConst<decltype(std::declval<const EventNode&>().event.get())>);
// Indexing may yield a reference to a pointer, so the helper decays the type before it removes the
// pointer. Without that step the test would look at the reference instead of the event type.
static_assert(kPointsAtConst<decltype(std::declval<const CompiledSong&>().Events()[0])>);
static_assert(kPointsAtConst<decltype(std::declval<const CompiledSong&>().Chips()[0])>);
static_assert(kPointsAtConst<decltype(std::declval<const ChipEvent&>().pressList.get())>);
static_assert(kPointsAtConst<decltype(std::declval<const ChipEvent&>().releaseList.get())>);
static_assert(kPointsAtConst<decltype(std::declval<const KeyDefEvent&>().pressList.get())>);
// decltype of a plain member access gives the declared type of the member, so the const owner does
// not help here: longEnd itself has to be declared as a pointer to const.
static_assert(kPointsAtConst<decltype(std::declval<const ChipEvent&>().longEnd)>);
// And the builder's own, non-const chart is writable: the checks above can fail.
static_assert(!kPointsAtConst<decltype(std::declval<CompiledSong&>().firstNode->event.get())>);

std::vector<int32_t> Ticks(const CompiledSong& song) {
  std::vector<int32_t> t;
  for (const EventNode* n = song.firstNode; n; n = n->next) t.push_back(n->event->tick);
  return t;
}

TEST(SongFactory, ChipKindsMakeTheirEvents) {
  CompiledSong song;
  song.AddChip(0, Note(kChipNormal, 42, 48, 48));
  song.AddChip(48, Note(kChipSecret, 44, 48, 48));
  // A long chip appends two events: the chip at 96 and its end at 96 + 40 = 136, placed by the
  // gate. That accounts for the fifth event.
  song.AddChip(96, Note(kChipLong, 46, 48, 40));
  NoteSpec noChannel = Note(kChipAuto, 46, 48, 48);
  noChannel.channelMinus1 = -1;
  song.AddChip(144, noChannel);  // an auto note without a channel makes nothing
  NoteSpec withChannel = noChannel;
  withChannel.channelMinus1 = 0;
  song.AddChip(144, withChannel);
  song.AddChip(192, Note(kChipHidden, 46, 48, 48));  // not a kind the factory makes
  EXPECT_EQ(song.eventCount, 5);
  EXPECT_EQ(song.chipCount, 2);  // the secret chip is not counted
  EXPECT_EQ(Ticks(song), (std::vector<int32_t>{0, 48, 96, 136, 144}));
  const auto* chip = static_cast<const ChipEvent*>(song.firstNode->next->next->event.get());
  ASSERT_EQ(chip->type, kEventChip);
  ASSERT_NE(chip->longEnd, nullptr);
  // The chip's longEnd points at the very event held by the next node, not at a copy, so a time
  // set on that event is also seen through the chip.
  EXPECT_EQ(chip->longEnd, song.firstNode->next->next->next->event.get());
  EXPECT_EQ(song.lastNode->event->type, kEventAutoNote);
}

TEST(SongFactory, WheelRuleAppliesOnlyWithoutASeed) {
  SeedActionList press, release;
  press.Append({0, kSeedAbsoluteNote, -1, 0, 42});
  CompiledSong song;
  // Slot 103 is a wheel. Without a seed the long chip turns into a normal one and gets no end
  // event; with a seed it stays long and gets one. That makes 1 + 2 = 3 events.
  song.AddChip(0, Note(kChipLong, 103, 48, 48));
  song.AddChipWithSeed(0, Note(kChipLong, 103, 48, 48), press, release);
  ASSERT_EQ(song.eventCount, 3);
  const auto* plain = static_cast<const ChipEvent*>(song.firstNode->event.get());
  const auto* seeded = static_cast<const ChipEvent*>(song.firstNode->next->event.get());
  EXPECT_EQ(plain->kind, kChipNormal);
  EXPECT_EQ(plain->pressList, nullptr);
  EXPECT_EQ(seeded->kind, kChipLong);
  ASSERT_NE(seeded->pressList, nullptr);
  // The release list was empty when passed in, yet the seeded chip still has one, so a null list
  // means no seed at all and not just no release actions.
  ASSERT_NE(seeded->releaseList, nullptr);
  EXPECT_EQ(seeded->pressList->Count(), 1);
  EXPECT_TRUE(seeded->releaseList->Empty());
  EXPECT_EQ(song.chipCount, 2);
}

TEST(SongFactory, KeyDefinitionListsAreCopiedOnlyWhenOneHasItems) {
  KeyDefSpec spec;
  CompiledSong song;
  song.AddKeyDef(0, spec);
  // One item in either list is enough for both to be copied. The press list then exists but is
  // empty, whereas the bare definition has two null pointers.
  spec.releaseList.Append({0, kSeedRelativeNote, -1, kSeedNoteOff, 4});
  song.AddKeyDef(0, spec);
  const auto* bare = static_cast<const KeyDefEvent*>(song.firstNode->event.get());
  const auto* seeded = static_cast<const KeyDefEvent*>(song.lastNode->event.get());
  EXPECT_EQ(bare->pressList, nullptr);
  EXPECT_EQ(bare->releaseList, nullptr);
  ASSERT_NE(seeded->pressList, nullptr);
  EXPECT_TRUE(seeded->pressList->Empty());
  ASSERT_EQ(seeded->releaseList->Count(), 1);
  EXPECT_EQ((*seeded->releaseList)[0].slotOrOffset, 4);
}

// Each wave number is the event's insertion index, so the result shows how events with equal ticks
// were permuted. The cast below relies on the song holding nothing but waves.
std::vector<int> SortedIds(const std::vector<int32_t>& ticks) {
  CompiledSong song;
  for (size_t i = 0; i < ticks.size(); ++i) song.AddWave(ticks[i], static_cast<int32_t>(i));
  song.SortByTick();
  std::vector<int> ids;
  for (const EventNode* n = song.firstNode; n; n = n->next)
    ids.push_back(static_cast<const WaveEvent&>(*n->event).waveNumber);
  return ids;
}

TEST(SortByTick, EqualTicksComeOutInCombSortOrder) {
  // The first gap is 3 * 10 / 13 = 2, which swaps places 0 and 2 and carries the first 5 behind
  // the second. The pass with gap 1 leaves equal ticks alone, so they stay reversed.
  EXPECT_EQ(SortedIds({5, 5, 0}), (std::vector<int>{2, 1, 0}));        // third, second, first
  EXPECT_EQ(SortedIds({1, 0, 1, 0}), (std::vector<int>{3, 1, 2, 0}));  // not the stable 1 3 0 2
  EXPECT_EQ(SortedIds({0, 0, 0, 48}), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(SortedIds({7}), (std::vector<int>{0}));
}

// Orders worked out by hand, pass by pass. Twelve events start with gap 12 * 10 / 13 = 9,
// which becomes 11: its one comparison (0, 11) moves the last event to the front at once.
// With a plain gap 9 the first pass would swap (2, 11) instead and the order would end as
// 11 1 0 3 .. 10 2. Thirteen events start with gap 10 -> 11 (nothing to swap), then gap 8
// swaps (2, 10) and gap 2 swaps (10, 12).
TEST(SortByTick, GapsOfNineAndTenBecomeEleven) {
  EXPECT_EQ(SortedIds({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}),
            (std::vector<int>{11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
  // The 5 moves from place 2 to 10 and then to 12. At the gaps 6, 4 and 3 in between, place 10 has
  // no partner behind it and the zeros before it need no swap.
  EXPECT_EQ(SortedIds({0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
            (std::vector<int>{0, 1, 10, 3, 4, 5, 6, 7, 8, 9, 12, 11, 2}));
}

TEST(SortByTick, AnyTicksComeOutInTickOrder) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 200; ++round) {
    const int count = 1 + static_cast<int>(rng() % 40);
    std::vector<int32_t> ticks(static_cast<size_t>(count));
    // Just six tick values, from -1 to 239, are spread over up to 40 events, so ties are frequent,
    // and the negative tick has to sort first.
    for (int32_t& t : ticks) t = static_cast<int32_t>(rng() % 6) * 48 - 1;
    const std::vector<int> ids = SortedIds(ticks);
    std::vector<int32_t> sorted;
    for (int id : ids) sorted.push_back(ticks[static_cast<size_t>(id)]);
    ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end())) << "round " << round;
    std::vector<int> all = ids;
    std::sort(all.begin(), all.end());
    for (int i = 0; i < count; ++i) ASSERT_EQ(all[static_cast<size_t>(i)], i);  // each once
  }
}

TEST(SortByTick, EmptySongStaysEmpty) {
  CompiledSong song;
  song.SortByTick();
  EXPECT_EQ(song.firstNode, nullptr);
  EXPECT_EQ(song.eventCount, 0);
}

TEST(SortByTick, NodesStayAndEventsMove) {
  CompiledSong song;
  song.AddWave(10, 0);
  song.AddWave(0, 1);
  EventNode* first = song.firstNode;
  song.SortByTick();
  // The sort exchanges the events held by the nodes and leaves the links alone. A node pointer
  // kept across it stays valid but may lead to another event.
  EXPECT_EQ(song.firstNode, first);
  EXPECT_EQ(song.firstNode->event->tick, 0);
  EXPECT_EQ(song.lastNode->event->tick, 10);
}

std::vector<int32_t> MsAfterSpacing(const std::vector<std::pair<int32_t, int32_t>>& typedMs,
                                    int32_t delay) {
  CompiledSong song;
  for (const auto& [type, ms] : typedMs) {
    if (type == kEventShortMessage) song.AddShortMessage(0, 0x90);
    if (type == kEventLongMessage)
      song.AddLongMessage(0, 1, reinterpret_cast<const uint8_t*>("\xf7"));
    if (type == kEventWave) song.AddWave(0, 0);
    if (type == kEventAutoNote) {
      NoteSpec n;
      n.kind = kChipAuto;
      // Without a channel the factory would add nothing, and the ms written below would land on
      // the previous event.
      n.channelMinus1 = 0;
      song.AddChip(0, n);
    }
    // Writing through lastNode works because each branch appends exactly one event.
    song.lastNode->event->ms = ms;
  }
  song.SpaceMidiMessages(delay);
  std::vector<int32_t> out;
  for (const EventNode* n = song.firstNode; n; n = n->next) out.push_back(n->event->ms);
  return out;
}

TEST(SpaceMidiMessages, MovesMidiOutputApartInListOrder) {
  const int32_t s = kEventShortMessage, l = kEventLongMessage, a = kEventAutoNote, w = kEventWave;
  // The first event that is pushed lands two delays after its predecessor, at 104, and the next
  // one a single delay later, at 106.
  EXPECT_EQ(MsAfterSpacing({{s, 100}, {s, 100}, {s, 100}}, 2),
            (std::vector<int32_t>{100, 104, 106}));
  EXPECT_EQ(MsAfterSpacing({{s, 100}, {s, 100}, {s, 100}}, 0),
            (std::vector<int32_t>{100, 100, 100}));
  // The wave keeps its 10 and pushes nothing. The auto note moves to 10 + 2 * 3 = 16 and the
  // message at 11 to 19; the one at 20 is already later than that and stays.
  EXPECT_EQ(MsAfterSpacing({{l, 10}, {w, 10}, {a, 10}, {s, 11}, {s, 20}}, 3),
            (std::vector<int32_t>{10, 10, 16, 19, 20}));
  // The m0 region keeps its time and does not push what follows.
  EXPECT_EQ(MsAfterSpacing({{s, -99999}, {s, -99999}, {s, 0}}, 2),
            (std::vector<int32_t>{-99999, -99999, 0}));
}

}  // namespace
}  // namespace koravi
