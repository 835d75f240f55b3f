// Sound seeds: the press and release lists that a note or key definition carries.
#include <gtest/gtest.h>

#include "script_test_support.h"

namespace koravi {
namespace {

using test::CompileBodyText;
using test::ErrorLine;

// Compiles short script bodies and compares the sound lists hung on their chips and key
// definitions, row by row, with expected values. Items flattens a SeedActionList into Item rows,
// so list order counts as well as content. One table covers the syntax of a chip's seed; the tests
// after it cover state kept apart from the body, state commands shared with it, and key
// definitions. Times are ticks from the start of the press or release part, a quarter being 48.
// The channel is one less than written, so @2 gives 1, and -1 where the seed names none.
struct Item {
  int32_t time, action, channel, velocity, slot;
  bool operator==(const SeedAction& a) const {
    return time == a.timeOffset && action == a.action && channel == a.channelMinus1 &&
           velocity == a.velocity && slot == a.slotOrOffset;
  }
};

// A null list and an empty one both come back as no rows, so a test that cares about the
// difference has to look at the pointer itself.
std::vector<Item> Items(const SeedActionList* list) {
  std::vector<Item> out;
  if (list == nullptr) return out;
  for (const SeedAction& a : *list)
    out.push_back({a.timeOffset, a.action, a.channelMinus1, a.velocity, a.slotOrOffset});
  return out;
}

// Comparing two vectors of rows in EXPECT_EQ needs this element comparison.
bool operator==(const Item& a, const Item& b) {
  return a.time == b.time && a.action == b.action && a.channel == b.channel &&
         a.velocity == b.velocity && a.slot == b.slot;
}
// Lets gtest print the rows of a failed comparison as readable numbers.
std::ostream& operator<<(std::ostream& os, const Item& i) {
  return os << "{" << i.time << "," << i.action << "," << i.channel << "," << i.velocity << ","
            << i.slot << "}";
}

// errors is the complete expected error text, so a case with "" also proves that the body compiles
// without any message.
struct SeedCase {
  const char* name;
  const char* body;
  std::vector<Item> press;
  std::vector<Item> release;
  std::string errors;
};

// Values for the action column. A wave trigger has its wave number there instead, as 3 for
// $wave(3).
constexpr int32_t kAbs = kSeedAbsoluteNote;
constexpr int32_t kRel = kSeedRelativeNote;
// Belongs in the velocity column, not the action column: a note's end repeats its action and slot
// with this velocity.
constexpr int32_t kOff = kSeedNoteOff;

// Slots run 14 to an octave: c is 42 in the default octave 3 and 56 after o4. Rows follow reading
// order, not time: in (ce)8 r4 g the end of c at 48 stands before the start of e at 0. The 8 after
// the chord advances 24 ticks and r4 another 48, so g starts at 72, while the chord's notes keep
// their own quarter length. With l8 and $gt(50) a note ends after 12 of its 24 ticks.
TEST(SoundSeeds, ListsOfAChip) {
  const std::vector<SeedCase> cases = {
      {"two notes",
       "c{c e8}",
       {{0, kAbs, -1, 0, 42},
        {48, kAbs, -1, kOff, 42},
        {48, kAbs, -1, 0, 46},
        {72, kAbs, -1, kOff, 46}},
       {},
       ""},
      {"release part restarts the time",
       "c{c/d}",
       {{0, kAbs, -1, 0, 42}, {48, kAbs, -1, kOff, 42}},
       {{0, kAbs, -1, 0, 44}, {48, kAbs, -1, kOff, 44}},
       ""},
      {"accidentals move exactly one slot",
       "c{e+ c-}",
       {{0, kAbs, -1, 0, 47},
        {48, kAbs, -1, kOff, 47},
        {48, kAbs, -1, 0, 41},
        {96, kAbs, -1, kOff, 41}},
       {},
       ""},
      {"relative notes store a slot offset",
       "c{&(4) &(-1)}",
       {{0, kRel, -1, 0, 4},
        {48, kRel, -1, kOff, 4},
        {48, kRel, -1, 0, -1},
        {96, kRel, -1, kOff, -1}},
       {},
       ""},
      {"hold note", "c{c?}", {{0, kAbs, -1, 0, 42}}, {{0, kAbs, -1, kOff, 42}}, ""},
      {"local state",
       "c{o4 v100 @2 l8 $gt(50) c}",
       {{0, kAbs, 1, 99, 56}, {12, kAbs, 1, kOff, 56}},
       {},
       ""},
      {"chord and rest",
       "c{(ce)8 r4 g}",
       {{0, kAbs, -1, 0, 42},
        {48, kAbs, -1, kOff, 42},
        {0, kAbs, -1, 0, 46},
        {48, kAbs, -1, kOff, 46},
        {72, kAbs, -1, 0, 50},
        {120, kAbs, -1, kOff, 50}},
       {},
       ""},
      {"chord end without length does not advance",
       "c{(c) e}",
       {{0, kAbs, -1, 0, 42},
        {48, kAbs, -1, kOff, 42},
        {0, kAbs, -1, 0, 46},
        {48, kAbs, -1, kOff, 46}},
       {},
       ""},
      {"wave trigger",
       "c{$wave(3) r c}",
       {{0, 3, 0, 0, 0}, {48, kAbs, -1, 0, 42}, {96, kAbs, -1, kOff, 42}},
       {},
       ""},
      {"several seeds add up",
       "c{c}{/d}",
       {{0, kAbs, -1, 0, 42}, {48, kAbs, -1, kOff, 42}},
       {{0, kAbs, -1, 0, 44}, {48, kAbs, -1, kOff, 44}},
       ""},
      {"two slashes", "c{/ /}", {}, {}, ErrorLine(1, "/ が2つ以上あります。\n")},
      {"hold not first",
       "c{e c?}",
       {{0, kAbs, -1, 0, 46}, {48, kAbs, -1, kOff, 46}, {48, kAbs, -1, 0, 42}},
       {{48, kAbs, -1, kOff, 42}},
       ErrorLine(1, "? が最初以外に配置されました。\n")},
      {"relative without parentheses drops the note",
       "c{&4 c &(2] d}",
       {{0, kAbs, -1, 0, 42},
        {48, kAbs, -1, kOff, 42},
        {48, kAbs, -1, 0, 44},
        {96, kAbs, -1, kOff, 44}},
       {},
       ErrorLine(1, "相対指定'&'には括弧が必要です。\n") +
           ErrorLine(1, "相対指定'&'には括弧が必要です。\n")},
      {"commands not allowed in a seed",
       "c{$program(1)}",
       {},
       {},
       ErrorLine(1, "音だねでは使えない拡張命令です。\n") +
           ErrorLine(1, "'1' 処理できない記号があります。\n")},
      {"wave out of range",
       "c{$wave(300)}",
       {},
       {},
       ErrorLine(1, "$waveの引数が範囲を越えました。\n")},
      {"w and digits are not seed notes",
       "c{w9}",
       {},
       {},
       ErrorLine(1, "'w' 処理できない記号があります。\n") +
           ErrorLine(1, "'9' 処理できない記号があります。\n")},
      {"length below 0 stays",
       "c{l. c}",
       {{0, kAbs, -1, 0, 42}, {-1, kAbs, -1, kOff, 42}},
       {},
       ErrorLine(1, "音長が異常な値になりました。\n")},
  };
  for (const SeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = CompileBodyText(c.body);
    const auto chips = result->Chips();
    EXPECT_EQ(result->errors.text, c.errors);
    // Guards chips[0] below; a failure here leaves the whole test, so later cases do not run.
    ASSERT_FALSE(chips.empty());
    EXPECT_EQ(Items(chips[0]->pressList.get()), c.press);
    EXPECT_EQ(Items(chips[0]->releaseList.get()), c.release);
    // Items cannot tell null from empty, so this checks that a seed without any sounds leaves no
    // press list at all.
    if (c.press.empty() && c.release.empty()) {
      EXPECT_EQ(chips[0]->pressList, nullptr);
    }
  }
}

// The d after the seed must still be a quarter in octave 3: slot 44, length 48 and a full gate,
// not the seed's octave 5, eighth length and 10 % gate.
TEST(SoundSeeds, SeedChangesNeverReachTheBody) {
  auto result = CompileBodyText("c{o5 l8 $gt(10) v5 @3} d !l wl{c}");
  const auto chips = result->Chips();
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_EQ(chips[1]->slot, 44);
  EXPECT_EQ(chips[1]->length, 48);
  EXPECT_EQ(chips[1]->gate, 48);
  EXPECT_EQ(chips[2]->kind, kChipLong);  // with a seed a long wheel chip stays long
  EXPECT_EQ(chips[2]->slot, kLeftWheel);
  EXPECT_EQ(result->errors.text, "");
}

// The commands that change only the reader's state mean the same in a seed as in the body:
// each bad value is the same first message in both (the body's chip may add its own after
// it), and good values set the seed's items.
TEST(SoundSeeds, StateCommandsReadAsInTheBody) {
  // Without a line end, find gives npos and adding 1 wraps to 0, so an empty error text yields "",
  // which the EXPECT_NE below rejects.
  auto firstLine = [](const std::string& text) { return text.substr(0, text.find('\n') + 1); };
  for (const char* command : {"o9", "o0 <", "o6 >", "@17", "@-1", "v129", "v-1", "p", "p4"}) {
    SCOPED_TRACE(command);
    const std::string body = firstLine(CompileBodyText(std::string(command) + " c")->errors.text);
    EXPECT_NE(body, "");
    EXPECT_EQ(firstLine(CompileBodyText(std::string("c{") + command + " c}")->errors.text), body);
  }
  // The < and > cancel out, leaving octave 4. At l8 the first r moves to 24, p8 goes back to 0 and
  // the second r returns to 24, where c starts; it ends at 48.
  auto result = CompileBodyText("c{o4 < > @3 v50 l8 r p8 r c}");
  EXPECT_EQ(result->errors.text, "");
  const auto chips = result->Chips();
  ASSERT_EQ(chips.size(), 1u);
  EXPECT_EQ(Items(chips[0]->pressList.get()),
            (std::vector<Item>{{24, kAbs, 2, 49, 56}, {48, kAbs, 2, kOff, 56}}));
}

// The held c has only its start in the press list. Its end opens the release list at 0, ahead of
// the e that starts at the same tick and ends at 48.
TEST(SoundSeeds, KeyDefinitionSeeds) {
  auto result = CompileBodyText("\"3c-4b\"[s2]{c?/e} \"all\"{}");
  const auto defs = result->EventsOf<KeyDefEvent>(kEventKeyDef);
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[0]->shift, 2);
  EXPECT_EQ(Items(defs[0]->pressList.get()), (std::vector<Item>{{0, kAbs, -1, 0, 42}}));
  EXPECT_EQ(
      Items(defs[0]->releaseList.get()),
      (std::vector<Item>{{0, kAbs, -1, kOff, 42}, {0, kAbs, -1, 0, 46}, {48, kAbs, -1, kOff, 46}}));
  EXPECT_EQ(defs[1]->shift, 0);  // an empty seed still gives shift 0, but no lists
  EXPECT_EQ(defs[1]->pressList, nullptr);
}

}  // namespace
}  // namespace koravi
