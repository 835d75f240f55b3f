// The part choice and the hands: named hand tracks, a two-track piano file, one part split at
// middle C; what the player may choose (never the drums); and that the other hand plays itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_test_support.h"
#include "midi_corpus.h"

namespace koravi::importtest {
namespace {

using midifile::MidiFile;
using midiimport::Hand;
using midiimport::ImportOptions;
using midiimport::ImportResult;
using midiimport::PartChoice;

MidiFile Format1(std::vector<TrackBuilder> tracks) {
  MidiFile f;
  f.ticksPerBeat = 96;
  for (const TrackBuilder& t : tracks) f.tracks.push_back(t.Finish());
  return f;
}

// Eight quarter notes of a hand: a melody from key `base` up, or a bass line.
TrackBuilder Hand8(const std::string& name, int32_t channel, int32_t base) {
  TrackBuilder t;
  if (!name.empty()) t.Name(name);
  for (int32_t i = 0; i < 8; ++i) t.Note(i * 96, 90, channel, base + (i % 4) * 2);
  return t;
}

int32_t AutoNotes(const Compiled& c) {
  int32_t n = 0;
  for (const EventNode* e = c.song.firstNode; e != nullptr; e = e->next)
    if (e->event->type == kEventAutoNote) ++n;
  return n;
}

ImportResult ImportHand(const MidiFile& f, Hand hand, int32_t track = 0) {
  ImportOptions o;
  o.hand = hand;
  o.track = track;
  return Import(f, o);
}

TEST(ImportHands, NamedHandTracksAreThePianoAndTheDefault) {
  TrackBuilder strings = Hand8("Strings", 2, 67);
  strings.Program(0, 2, 48);
  TrackBuilder drums;
  for (int32_t i = 0; i < 30; ++i) drums.Note(i * 48, 20, 9, 36);
  const MidiFile f = Format1({TrackBuilder().Name("Song"), Hand8("Piano RH", 0, 72),
                              Hand8("Piano LH", 1, 43), strings, drums});
  const std::vector<PartChoice> choices = midiimport::ListPartChoices(f);
  ASSERT_EQ(choices.size(), 2u);  // the piano, the strings; the drums are never offered
  ASSERT_TRUE(choices[0].IsPair());
  EXPECT_EQ(choices[0].right.track, 2);
  EXPECT_EQ(choices[0].left.track, 3);
  EXPECT_FALSE(choices[1].IsPair());
  EXPECT_EQ(choices[1].right.name, "Strings");

  struct Case {
    Hand hand;
    int32_t chips, partTrack;
  };
  for (const Case& c :
       {Case{Hand::kBoth, 16, 2}, Case{Hand::kRight, 8, 2}, Case{Hand::kLeft, 8, 3}}) {
    SCOPED_TRACE(midiimport::HandName(c.hand));
    const ImportResult r = ImportHand(f, c.hand);
    EXPECT_EQ(r.chips, c.chips);
    EXPECT_EQ(r.part.track, c.partTrack);
    Compiled compiled;
    CompileText(r.script, &compiled);
    ASSERT_EQ(compiled.errors.text, "");
    EXPECT_EQ(compiled.song.chipCount, c.chips);
    EXPECT_EQ(AutoNotes(compiled), 16 - c.chips + 8 + 30);  // other hand, strings, drums
  }
  // Both hands: the left hand's chips sound on its own channel.
  EXPECT_NE(ImportHand(f, Hand::kBoth).script.find("{@2&(0)?}"), std::string::npos);
  // Naming one hand's track on the command line means the piano; the hand picks within it.
  EXPECT_EQ(ImportHand(f, Hand::kLeft, 2).part.track, 3);
}

TEST(ImportHands, HandNamesAndTheirVariants) {
  struct Case {
    const char* right;
    const char* left;
    bool pair;
  };
  const Case cases[] = {
      {"Right Hand", "Left Hand", true},   {"R.H.", "L.H.", true},   {"Treble", "Bass", true},
      {"piano-right", "piano-left", true}, {"Upper", "Lower", true}, {"RH", "LH", true},
      {"Piano RH", "Bass", false},  // a hand word never pairs with a register word
      {"Melody", "Chords", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.right) + " / " + c.left);
    // A third track and a non-piano program keep the two-track piano rule out of it.
    TrackBuilder left = Hand8(c.left, 1, 43);
    left.Program(0, 1, 33);
    const MidiFile f = Format1({Hand8(c.right, 0, 72), left, Hand8("Flute", 2, 79)});
    const std::vector<PartChoice> choices = midiimport::ListPartChoices(f);
    ASSERT_FALSE(choices.empty());
    EXPECT_EQ(choices[0].IsPair(), c.pair);
    if (c.pair) {
      EXPECT_EQ(choices[0].right.name, c.right);
      EXPECT_EQ(choices[0].left.name, c.left);
    }
  }
}

TEST(ImportHands, TwoPianoTracksAreTheHandsTheHigherOneRight) {
  for (bool lowFirst : {false, true}) {
    SCOPED_TRACE(lowFirst ? "low track first" : "high track first");
    TrackBuilder high = Hand8("", 0, 72), low = Hand8("", 0, 40);
    high.Program(0, 0, 0);
    const MidiFile f = lowFirst ? Format1({low, high}) : Format1({high, low});
    const std::vector<PartChoice> choices = midiimport::ListPartChoices(f);
    ASSERT_EQ(choices.size(), 1u);
    ASSERT_TRUE(choices[0].IsPair());
    EXPECT_EQ(choices[0].right.track, lowFirst ? 2 : 1);
    const ImportResult right = ImportHand(f, Hand::kRight);
    Compiled c;
    CompileText(right.script, &c);
    ASSERT_EQ(c.errors.text, "");
    for (const ChipEvent* chip : c.Chips()) EXPECT_GE(chip->slot, 4 * 14) << "a low note";
    EXPECT_EQ(AutoNotes(c), 8);
  }
  // Two tracks of which one is no piano: no hands; the busiest part is the default.
  TrackBuilder bass = Hand8("", 1, 40);
  bass.Program(0, 1, 33);
  EXPECT_FALSE(midiimport::ListPartChoices(Format1({Hand8("", 0, 72), bass}))[0].IsPair());
}

TEST(ImportHands, OnePartSplitsAtMiddleC) {
  TrackBuilder t;
  const int32_t keys[] = {48, 55, 59, 60, 64, 72};
  for (int32_t i = 0; i < 6; ++i) t.Note(i * 96, 90, 0, keys[i]);
  const MidiFile f = Format1({t});
  ASSERT_FALSE(midiimport::ListPartChoices(f)[0].IsPair());
  struct Case {
    Hand hand;
    int32_t chips;
  };
  for (const Case& c : {Case{Hand::kBoth, 6}, Case{Hand::kRight, 3}, Case{Hand::kLeft, 3}}) {
    SCOPED_TRACE(midiimport::HandName(c.hand));
    const ImportResult r = ImportHand(f, c.hand);
    Compiled compiled;
    CompileText(r.script, &compiled);
    ASSERT_EQ(compiled.errors.text, "");
    ASSERT_EQ(compiled.song.chipCount, c.chips);
    EXPECT_EQ(AutoNotes(compiled), 6 - c.chips);
    for (const ChipEvent* chip : compiled.Chips()) {
      const int32_t key = 24 + chip->slot / 14 * 12 + chip->slot % 14 - (chip->slot % 14 >= 5);
      if (c.hand == Hand::kRight) {
        EXPECT_GE(key, 60);
      } else if (c.hand == Hand::kLeft) {
        EXPECT_LT(key, 60);
      }
    }
  }
}

TEST(ImportHands, ChoicesByIndex) {
  const MidiFile f = Format1({Hand8("Lead", 0, 72), Hand8("Pad", 1, 60), Hand8("Bass", 2, 40)});
  const std::vector<PartChoice> choices = midiimport::ListPartChoices(f);
  ASSERT_EQ(choices.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    ImportOptions o;
    o.choice = i;
    EXPECT_EQ(Import(f, o).part.track, choices[i].right.track);
  }
  ImportOptions o;
  o.choice = 3;
  ImportResult r;
  std::string error;
  EXPECT_FALSE(midiimport::ImportMidi(f, o, &r, &error));
  EXPECT_EQ(error, "part 4 does not exist (the file offers 3)");
}

}  // namespace
}  // namespace koravi::importtest
