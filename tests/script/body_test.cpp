// Note lines compiled end to end: each case is a body and the report lines it must give
// (events after the sort and timing pass at 120 bpm, where 48 ticks are 500 ms) and the
// error text it must leave.
#include <gtest/gtest.h>

#include "script_test_support.h"

namespace koravi {
namespace {

using test::CompileBodyText;
using test::ErrorLine;

// Each case runs its body through the whole compile, then compares the report lines and the error
// text exactly, so the order and number of events and messages count as much as their content.
// Line numbers in the messages count from the first line of the body.
struct BodyCase {
  const char* name;
  // A std::string, because one case holds a NUL byte that a C string would end at.
  std::string body;
  std::vector<std::string> events;
  // All messages joined in the order they are raised. Empty means no message and a clear hasErrors
  // flag.
  std::string errors;  // already Shift-JIS
};

void RunCases(const std::vector<BodyCase>& cases) {
  for (const BodyCase& c : cases) {
    // The cases share the same EXPECT lines, so a failure can be told apart only by this name.
    SCOPED_TRACE(c.name);
    auto result = CompileBodyText(c.body);
    EXPECT_EQ(result->EventLines(), c.events);
    EXPECT_EQ(result->errors.text, c.errors);
    // The flag must agree with the text both ways: set with any message, clear without one.
    EXPECT_EQ(result->header.hasErrors, !c.errors.empty());
  }
}

TEST(NoteLines, NotesLengthsAndTime) {
  // A measure is 192 ticks, so length 4 is 48. The gate scales the ticks in brackets but not the
  // step: at 50 percent c holds 24 and d still starts at 48. In "c8 d2. e*30 f" the steps are 24,
  // 144 and 30, which puts f at tick 198, or 002:006, and 198 * 500 / 48 is cut to 2062 ms. The
  // len field is 192 divided by the ticks, cut to a whole number: 144 gives 1 and 30 gives 6.
  RunCases({
      {"default lengths",
       "l4 c d e",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 3d  ,len: 4(*48)",
        "001:096 t:  1000 | CHIP: normal 3e  ,len: 4(*48)"},
       ""},
      {"gate percent",
       "$gt(50) l4 c d",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*24)",
        "001:048 t:   500 | CHIP: normal 3d  ,len: 4(*24)"},
       ""},
      {"gate zero", "$gt(0) c4", {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*0)"}, ""},
      {"written lengths",
       "c8 d2. e*30 f",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 8(*24)",
        "001:024 t:   250 | CHIP: normal 3d  ,len: 1(*144)",
        "001:168 t:  1750 | CHIP: normal 3e  ,len: 6(*30)",
        "002:006 t:  2062 | CHIP: normal 3f  ,len: 4(*48)"},
       ""},
      {"octaves and case",
       "O5 C <d >>e",
       {"001:000 t:     0 | CHIP: normal 5c  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 4d  ,len: 4(*48)",
        "001:096 t:  1000 | CHIP: normal 6e  ,len: 4(*48)"},
       ""},
      {"rests and rewinds",
       "c r8 d p4 e",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
        "001:072 t:   750 | CHIP: normal 3d  ,len: 4(*48)",
        "001:072 t:   750 | CHIP: normal 3e  ,len: 4(*48)"},
       ""},
  });
}

TEST(NoteLines, AccidentalsRelativeNotesAndWheels) {
  // An accidental may cross an octave for its own note (b+ is 4c, c- is 2b), yet the current
  // octave stays 3, as g+ shows. A relative note counts from the note before it, so 4, 3 and -7
  // lead back to 3c. Past the top key it is stored as 0c and keeps its 48 ticks. Without
  // parentheses it has length 0, so e starts at the same tick, and the 4 is swallowed with no
  // message of its own.
  RunCases({
      {"accidentals skip the gaps",
       "e+ b+ f- c- g+",
       {"001:000 t:     0 | CHIP: normal 3f  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 4c  ,len: 4(*48)",
        "001:096 t:  1000 | CHIP: normal 3e  ,len: 4(*48)",
        "001:144 t:  1500 | CHIP: normal 2b  ,len: 4(*48)",
        "002:000 t:  2000 | CHIP: normal 3g# ,len: 4(*48)"},
       ""},
      {"relative notes count semitones",
       "o3 c &(4) &(3) &(-7)",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 3e  ,len: 4(*48)",
        "001:096 t:  1000 | CHIP: normal 3g  ,len: 4(*48)",
        "001:144 t:  1500 | CHIP: normal 3c  ,len: 4(*48)"},
       ""},
      {"wheels",
       "w wl wr wl+ wr- wl- wr+",
       {"001:000 t:     0 | CHIP: normal wl  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal wl  ,len: 4(*48)",
        "001:096 t:  1000 | CHIP: normal wr  ,len: 4(*48)",
        "001:144 t:  1500 | CHIP: normal wl+ ,len: 4(*48)",
        "002:000 t:  2000 | CHIP: normal wr- ,len: 4(*48)",
        "002:048 t:  2500 | CHIP: normal wl- ,len: 4(*48)",
        "002:096 t:  3000 | CHIP: normal wr+ ,len: 4(*48)"},
       ""},
      {"relative note out of range",
       "o6 b &(2)",
       {"001:000 t:     0 | CHIP: normal 6b  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 0c  ,len: 4(*48)"},
       ErrorLine(1, "相対指定によりチップの範囲を越えました。\n")},
      {"relative note without parentheses",
       "d &4 e",
       {"001:000 t:     0 | CHIP: normal 3d  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 0c  ,len: 0(*0)",
        "001:048 t:   500 | CHIP: normal 3e  ,len: 4(*48)"},
       ErrorLine(1, "相対指定'&'には括弧が必要です。\n")},
  });
}

// Notes that would leave the keyboard are refused and stored on slot 0, so no lane table is
// ever indexed outside 0..97 / 101..106.
TEST(NoteLines, NotesOutsideTheKeyboardAreRefused) {
  // Keys take 14 slots an octave, two to a letter, with unused slots after e and b that
  // accidentals step over. So c- in octave 0 falls below slot 0, and b+ in octave 6 passes slot
  // 97. An octave message does not restore the old octave: o7 stays in force, and d+ gives 7 * 14
  // + 3 = 101, a valid wheel slot, so the note itself raises nothing.
  RunCases({
      {"c- in octave 0",
       "o0 c-",
       {"001:000 t:     0 | CHIP: normal 0c  ,len: 4(*48)"},
       ErrorLine(1, "音符がチップの範囲を越えました。\n")},
      {"b+ in octave 6",
       "o6 b+",
       {"001:000 t:     0 | CHIP: normal 0c  ,len: 4(*48)"},
       ErrorLine(1, "音符がチップの範囲を越えました。\n")},
      {"octave left out of range",
       "o9 c",
       {"001:000 t:     0 | CHIP: normal 0c  ,len: 4(*48)"},
       // the note read the line end ahead (to look for an accidental): the next line's number
       ErrorLine(1, "オクターブが異常な値になりました。\n") +
           ErrorLine(2, "音符がチップの範囲を越えました。\n")},
      {"octave 7 d+ lands on a wheel slot",
       "o7 d+",
       {"001:000 t:     0 | CHIP: normal wl- ,len: 4(*48)"},
       ErrorLine(1, "オクターブが異常な値になりました。\n")},
  });
}

TEST(NoteLines, ChordsMeasuresAndTheM0Region) {
  // Chord notes share one tick and the time moves once, after the closing parenthesis. m3:24 is
  // tick 2 * 192 + 24 = 408, or 4250 ms. m0 sits at tick -1, so a quarter rest from there ends at
  // 47, not 48. A bar goes to the start of the next measure even from an exact start: tick 192
  // moves to 384. From m0 it reaches measure 2. Notes and rests in m0 raise a message but still
  // take effect.
  RunCases({
      {"chord with length",
       "(ceg)4 f",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
        "001:000 t:     0 | CHIP: normal 3e  ,len: 4(*48)",
        "001:000 t:     0 | CHIP: normal 3g  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 3f  ,len: 4(*48)"},
       ""},
      {"chord with the default length",
       "l8 (ceg) f",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 8(*24)",
        "001:000 t:     0 | CHIP: normal 3e  ,len: 8(*24)",
        "001:000 t:     0 | CHIP: normal 3g  ,len: 8(*24)",
        "001:024 t:   250 | CHIP: normal 3f  ,len: 8(*24)"},
       ""},
      {"move with offset", "m3:24 c", {"003:024 t:  4250 | CHIP: normal 3c  ,len: 4(*48)"}, ""},
      {"tempo in m0",
       "m0 t120 m1 c",
       {"001:-01 t:-99999 | BPM:     120", "001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)"},
       ""},
      {"chip in m0",
       "m0 c",
       {"001:-01 t:-99999 | CHIP: normal 3c  ,len: 4(*48)"},
       ErrorLine(2, "m0の領域にチップが書きこまれました。\n")},
      {"rest in m0", "m0 r", {}, ErrorLine(2, "m0の領域に休符が書きこまれました。\n")},
      {"a rest leaves m0 from tick -1",
       "m0 r c",
       {"001:047 t:   489 | CHIP: normal 3c  ,len: 4(*48)"},
       ErrorLine(1, "m0の領域に休符が書きこまれました。\n")},
      {"bar after a whole note",
       "c1 | d",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 1(*192)",
        "003:000 t:  4000 | CHIP: normal 3d  ,len: 4(*48)"},
       ""},
      {"bar after a half note",
       "c2 | d",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 2(*96)",
        "002:000 t:  2000 | CHIP: normal 3d  ,len: 4(*48)"},
       ""},
      {"bar from m0", "m0 | c", {"002:000 t:  2000 | CHIP: normal 3c  ,len: 4(*48)"}, ""},
  });
}

TEST(NoteLines, ChipKindsAndAttachments) {
  // Long and ilong notes add a second event with an empty report text at the tick where they end.
  // An auto note without a channel makes no event but still takes its 48 ticks. In "c[!l al2 l8]
  // d" the end moves to tick 96 while d starts at 48 as a normal note, so an attachment changes
  // neither the step nor the kind of later notes. An invalid kind has three outcomes: the key note
  // is dropped, the wheel becomes normal, and a body command leaves the kind as it was.
  RunCases({
      {"kinds",
       "!l c !i d !s e !n f",
       {"001:000 t:     0 | CHIP:   long 3c  ,len: 4(*48)", "001:048 t:   500 | ",
        "001:048 t:   500 | CHIP:  ilong 3d  ,len: 4(*48)", "001:096 t:  1000 | ",
        "001:096 t:  1000 | CHIP: secret 3e  ,len: 4(*48)",
        "001:144 t:  1500 | CHIP: normal 3f  ,len: 4(*48)"},
       ""},
      {"auto notes need a channel", "!auto c @3 v64 d", {"001:048 t:   500 | AUTO: 3 d,(*48)"}, ""},
      // "al" takes a note length (2 = a half note, 96 ticks); "l" only changes the length field
      {"attachments change one note",
       "c[!l al2 l8] d",
       {"001:000 t:     0 | CHIP:   long 3c  ,len: 8(*96)",
        "001:048 t:   500 | CHIP: normal 3d  ,len: 4(*48)", "001:096 t:  1000 | "},
       ""},
      {"long wheel without seed is normal",
       "!l wl",
       {"001:000 t:     0 | CHIP: normal wl  ,len: 4(*48)"},
       ""},
      {"invalid kind in an attachment drops a key note",
       "c[!x] d",
       {"001:048 t:   500 | CHIP: normal 3d  ,len: 4(*48)"},
       ErrorLine(1, "チップ変更命'!'に無効な命令があります。\n")},
      {"invalid kind on a wheel makes it normal",
       "wr[!x]",
       {"001:000 t:     0 | CHIP: normal wr  ,len: 4(*48)"},
       ErrorLine(1, "チップ変更命'!'に無効な命令があります。\n")},
      {"invalid body kind keeps the kind",
       "!l !bogus c",
       {"001:000 t:     0 | CHIP:   long 3c  ,len: 4(*48)", "001:048 t:   500 | "},
       ErrorLine(1, "チップ変更命'!'に無効な命令があります。\n")},
  });
}

TEST(NoteLines, MessagesOfTheBodyLoop) {
  // A refused value leaves the state usable: the rewind stops at tick 0, "l." keeps length 4, and
  // t0 adds no tempo event, so d stays at 500 ms. v0 and @0 are accepted, hence two messages for
  // four commands. In the chord case the bar is reported but still moves e to measure 3. The line
  // end then breaks the chord off without moving the time, so f shares the tick of e and the last
  // parenthesis has no partner.
  RunCases({
      {"rewind past the start",
       "p4 c",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)"},
       ErrorLine(1, "始点を越えた巻き戻しが発生しました。\n")},
      {"bad default length",
       "l. c",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)"},
       ErrorLine(1, "音長が異常な値になりました。\n")},
      {"octave steps",
       "o0 < o6 >",
       {},
       ErrorLine(1, "オクターブが異常な値になりました。\n") +
           ErrorLine(1, "オクターブが異常な値になりました。\n")},
      {"velocity and channel",
       "v200 @20 v0 @0",
       {},
       ErrorLine(1, "ベロシティが異常な値になりました。\n") +
           ErrorLine(1, "チャンネルが異常な値になりました。\n")},
      {"chords",
       "((c) ) m2 (d | e\nf)",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
        "002:000 t:  2000 | CHIP: normal 3d  ,len: 4(*48)",
        "003:000 t:  4000 | CHIP: normal 3e  ,len: 4(*48)",
        "003:000 t:  4000 | CHIP: normal 3f  ,len: 4(*48)"},
       ErrorLine(1, "和音の括弧'('が二つ以上あります。\n") +
           ErrorLine(1, "和音の括弧')'に対になる括弧が存在しません。\n") +
           ErrorLine(1, "和音に移動命令があります。\n") +
           ErrorLine(2, "和音読み取り時に改行が発生しました。\n") +
           ErrorLine(2, "和音の括弧')'に対になる括弧が存在しません。\n")},
      {"unknown symbols",
       "c 4 x",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)"},
       ErrorLine(1, "'4' 処理できない記号があります。\n") +
           ErrorLine(1, "'x' 処理できない記号があります。\n")},
      // a NUL byte is named like any other byte; its message keeps its own line end
      {"NUL byte",
       std::string("c\0d", 3),
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 3d  ,len: 4(*48)"},
       ErrorLine(1, "'" + std::string(1, '\0') + "' 処理できない記号があります。\n")},
      {"comments",
       "c ; d e f\n;x\nd",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 3d  ,len: 4(*48)"},
       ""},
      {"tempo of zero is refused",
       "t0 c t-5 d",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 3d  ,len: 4(*48)"},
       ErrorLine(1, "テンポが異常な値になりました。\n") +
           ErrorLine(1, "テンポが異常な値になりました。\n")},
  });
}

TEST(NoteLines, KeyDefinitions) {
  // Definitions take no time, so they all sit at the current tick. Options that were not given are
  // left out of the report, which is how the seed case shows that {c} sets the shift to 0. Two
  // dashes, or a line end inside the quotes, drop the definition, while a bad option character is
  // reported and the definition kept. With an empty line after the broken range no message
  // appears, because the body reads that line end first.
  RunCases({
      {"ranges",
       "\"3c-4b\" \"3c\" \"2f+\" \"all\" \"key\" \"0c\"",
       {"001:000 t:     0 | KEYDEF:  [3c -4b ]", "001:000 t:     0 | KEYDEF:  [3c ]",
        "001:000 t:     0 | KEYDEF:  [2f#]", "001:000 t:     0 | KEYDEF:  [all]",
        "001:000 t:     0 | KEYDEF:  [all]", "001:000 t:     0 | KEYDEF:  [all]"},
       ""},
      {"options",
       "\"all\"[@2 s-3 v0] \"3c\"[v64 s2]",
       {"001:000 t:     0 | KEYDEF:  [all] shift:-3 vel:101 channel:2",
        "001:000 t:     0 | KEYDEF:  [3c ] shift:2 vel:64"},
       ""},
      {"a seed sets shift 0", "\"3c\"{c}", {"001:000 t:     0 | KEYDEF:  [3c ] shift:0"}, ""},
      {"two dashes",
       "\"3c-4c-5c\" c",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)"},
       ErrorLine(1, "キー設定中に-が2個以上現れました。\n")},
      {"bad option character",
       "\"all\"[x]",
       {"001:000 t:     0 | KEYDEF:  [all]"},
       ErrorLine(1, "'x' 処理できない記号があります。\n")},
      {"newline in the range",
       "\"3c\nc\n\"3d\nd",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 3d  ,len: 4(*48)"},
       ErrorLine(1, "キー設定読み取り時に改行が発生しました。\n") +
           ErrorLine(3, "キー設定読み取り時に改行が発生しました。\n")},
      {"newline in the range, empty line after",
       "\"3c\n\nc",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)"},
       ""},
      // the closing quote then opens a new definition that the line end breaks off
      {"too long",
       ("\"" + std::string(128, '1') + "\"").c_str(),
       {},
       ErrorLine(1, "キー設定が長すぎます。\n") +
           ErrorLine(1, "キー設定読み取り時に改行が発生しました。\n")},
      {"127 characters fit",
       ("\"" + std::string(127, '1') + "\"").c_str(),
       {"001:000 t:     0 | KEYDEF:  [1c ]"},
       ""},
  });
}

TEST(NoteLines, WheelKeyDefinitionMasks) {
  struct Case {
    const char* range;
    int32_t mask;
  };
  // The mask has one bit per wheel direction: wl+ is 8, wl- is 4, wr+ is 2 and wr- is 1. Leaving
  // out the side or the sign selects both, so "w-" is 4 + 1 = 5 and "wl" is 8 + 4 = 12. In "3cw r"
  // the key before the w and the blank have no effect, which leaves wr, 3.
  const Case cases[] = {{"w", 15}, {"wl", 12}, {"wr+", 2}, {"w-", 5}, {"wl+", 8}, {"3cw r", 3}};
  for (const Case& c : cases) {
    auto result = CompileBodyText(std::string("\"") + c.range + "\"");
    const auto defs = result->EventsOf<KeyDefEvent>(kEventKeyDef);
    // ASSERT, because defs[0] is read next. A failure ends the whole test, later cases included.
    ASSERT_EQ(defs.size(), 1u) << c.range;
    EXPECT_EQ(defs[0]->firstSlot, kKeyDefWheelForm) << c.range;
    // With the wheel form in firstSlot, this field holds the mask instead of a last slot.
    EXPECT_EQ(defs[0]->lastSlotOrMask, c.mask) << c.range;
    EXPECT_EQ(defs[0]->shift, kNotGiven);
  }
}

// A construct that runs over its line end leaves a guard that the next guarded construct
// writes with the construct's own line, unless the body reads a newline first.
TEST(NoteLines, GuardMessagesCarryTheLineOfTheConstruct) {
  RunCases({
      {"attachment over the line end, note follows",
       "c4[al8\nd",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*24)",
        "001:048 t:   500 | CHIP: normal 3d  ,len: 4(*48)"},
       ErrorLine(1, "音符読み取り時に改行が発生しました。\n")},
      {"attachment over the line end, empty line",
       "c4[al8\n\nd",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*24)",
        "001:048 t:   500 | CHIP: normal 3d  ,len: 4(*48)"},
       ""},
      {"command parameter over the line end",
       "$wave(1\n) c\nc\n$wave(2\n)#",
       {"001:000 t:     0 | Wave: 1", "001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 3c  ,len: 4(*48)", "001:096 t:  1000 | Wave: 2"},
       ErrorLine(1, "拡張命令読み取り時に改行が発生しました。\n") +
           ErrorLine(4, "拡張命令読み取り時に改行が発生しました。\n")},
      {"a number read ahead reports the next line",
       "c\nc\nc\nc\no\nc",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)",
        "001:048 t:   500 | CHIP: normal 3c  ,len: 4(*48)",
        "001:096 t:  1000 | CHIP: normal 3c  ,len: 4(*48)",
        "001:144 t:  1500 | CHIP: normal 3c  ,len: 4(*48)",
        "002:000 t:  2000 | CHIP: normal 0c  ,len: 4(*48)"},
       ErrorLine(6, "数値が正常に読み取れません。\n")},
  });
}

TEST(NoteLines, BodyWithoutFinalHashEndsWithTheEndCharacter) {
  auto result = test::CompileText("#start\nc\n");
  EXPECT_EQ(result->errors.text, ErrorLine(3, "'\xff' 処理できない記号があります。\n"));
  EXPECT_EQ(result->Chips().size(), 1u);
  // Exactly one such message, also when the last construct or the header read the end itself.
  struct Case {
    const char* script;
    std::string errors;
    size_t chips;
  };
  const Case cases[] = {
      {"#start\nc4", ErrorLine(2, "'\xff' 処理できない記号があります。\n"), 1},
      {"#start\nc d ; no line end after this comment",
       ErrorLine(2, "'\xff' 処理できない記号があります。\n"), 2},
      {"#start\n\"3c\"[v1", ErrorLine(2, "'\xff' 処理できない記号があります。\n"), 0},
      {"#start\nc $word(open",
       ErrorLine(2, "$wordの括弧が閉じられてません。\n") +
           ErrorLine(2, "'\xff' 処理できない記号があります。\n"),
       1},
      // no "#start": the header runs to the end and the body is empty, which is an error
      {"#bpm 90\nc d e", ErrorLine(2, "'\xff' 処理できない記号があります。\n"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto r = test::CompileText(c.script);
    EXPECT_EQ(r->errors.text, c.errors);
    EXPECT_TRUE(r->header.hasErrors);
    EXPECT_EQ(r->Chips().size(), c.chips);
  }
  // The # closes the body, so nothing after it is read: no message for the garbage and no chips
  // for d, e and f.
  auto closed = test::CompileText("#start\nc\n#\nd e f garbage");
  EXPECT_EQ(closed->errors.text, "");
  EXPECT_EQ(closed->Chips().size(), 1u);
}

}  // namespace
}  // namespace koravi
