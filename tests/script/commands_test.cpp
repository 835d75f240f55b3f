// '$' commands in note lines.
#include <gtest/gtest.h>

#include "script_test_support.h"

namespace koravi {
namespace {

using test::CompileBodyText;
using test::ErrorLine;

// One body of '$' commands with the report lines and the joined messages it must give. The loop in
// the test compares both exactly, so a refused command must leave its message and no event. Events
// carry the tick the body has reached, and the commands themselves take no time.
struct CommandCase {
  const char* name;
  const char* body;
  std::vector<std::string> events;
  std::string errors;
};

TEST(ExtendedCommands, EventsAndMessages) {
  // Short messages print as one hex number with the first byte lowest: 90 3c 7f becomes 7f3c90.
  // Programs count from 1 but are sent from 0, so 128 on channel 10 gives 7f above c9. Up to four
  // bytes stay short, while the eight-byte case is a long message in written order. After a bad
  // character $midi stops at once and the body reads on, which is why its closing parenthesis is
  // reported as a chord error. An unknown command skips its parameter, so $foo(1) raises one
  // message.
  const std::vector<CommandCase> cases = {
      {"wave at its tick", "r2 $wave(3)", {"001:096 t:  1000 | Wave: 3"}, ""},
      {"wav and hex", "$wav(x1f)", {"001:000 t:     0 | Wave: 1f"}, ""},
      {"wave out of range",
       "$wave(256) $wave(-1)",
       {},
       ErrorLine(1, "$waveの引数が範囲を越えました。\n") +
           ErrorLine(1, "$waveの引数が範囲を越えました。\n")},
      {"program without a channel", "$program(1)", {}, ""},
      {"program on channel 10",
       "@10 $program(1) $program(128)",
       {"001:000 t:     0 | ShortMessage: c9", "001:000 t:     0 | ShortMessage: 7fc9"},
       ""},
      {"program out of range",
       "@1 $program(0) $program(129)",
       {},
       ErrorLine(1, "$programの引数が範囲を越えました。\n") +
           ErrorLine(1, "$programの引数が範囲を越えました。\n")},
      {"smsg", "$smsg(x7f4090)", {"001:000 t:     0 | ShortMessage: 7f4090"}, ""},
      {"midi short",
       "$midi(90 3c 7f) $midi(f0) $midi(x7b)",
       {"001:000 t:     0 | ShortMessage: 7f3c90", "001:000 t:     0 | ShortMessage: f0",
        "001:000 t:     0 | ShortMessage: 7b"},
       ""},
      {"midi four bytes", "$midi(01020304)", {"001:000 t:     0 | ShortMessage: 4030201"}, ""},
      {"midi long",
       "$midi(43 10 4C 00 00 7e 00 f7)",
       {"001:000 t:     0 | LongMessage: 43104c00007e00f7"},
       ""},
      {"midi odd",
       "$midi(9) $midi()",
       {},
       ErrorLine(1, "$midiのパラメータが奇数、またはありません。\n") +
           ErrorLine(1, "$midiのパラメータが奇数、またはありません。\n")},
      {"midi bad character",
       "$midi(9g) $midi(90x)",
       {},
       ErrorLine(1, "$midiのパラメータに無効な文字列が存在します。\n") +
           ErrorLine(1, "和音の括弧')'に対になる括弧が存在しません。\n") +
           ErrorLine(1, "$midiのパラメータに無効な文字列が存在します。\n") +
           ErrorLine(1, "和音の括弧')'に対になる括弧が存在しません。\n")},
      {"midi without parenthesis",
       "$midi 90",
       {},
       ErrorLine(1, "$midiに括弧がありません。\n") +
           ErrorLine(1, "'9' 処理できない記号があります。\n") +
           ErrorLine(1, "'0' 処理できない記号があります。\n")},
      {"blank before the parameter",
       "$wave (1)",
       {},
       ErrorLine(1, "拡張命令のパラメータがありません。\n") +
           ErrorLine(1, "'1' 処理できない記号があります。\n")},
      {"unknown command",
       "$foo(1) $(2)",
       {},
       ErrorLine(1, "拡張命令'$'に無効な命令(foo)があります。\n") +
           ErrorLine(1, "拡張命令'$'に無効な命令()があります。\n")},
      {"gate time",
       "$gatetime(25) c $gt(200) d",
       {"001:000 t:     0 | CHIP: normal 3c  ,len: 4(*12)",
        "001:048 t:   500 | CHIP: normal 3d  ,len: 4(*96)"},
       ""},
      {"comment inside a parameter",
       "$wave(2 ; ) not here\n) c",
       {"001:000 t:     0 | Wave: 2", "001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)"},
       ErrorLine(1, "拡張命令読み取り時に改行が発生しました。\n")},
      {"word makes an event",
       "$word(hello) c",
       {"001:000 t:     0 | ", "001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)"},
       ""},
      {"word not closed",
       "$word(abc\nc",
       {"001:000 t:     0 | ", "001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)"},
       ErrorLine(1, "$wordの括弧が閉じられてません。\n") +
           ErrorLine(1, "拡張命令読み取り時に改行が発生しました。\n")},
      {"word without parenthesis",
       "$word xy",
       {},
       ErrorLine(1, "$wordに括弧がありません。\n") +
           ErrorLine(1, "'x' 処理できない記号があります。\n") +
           ErrorLine(1, "'y' 処理できない記号があります。\n")},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The steps match the note line tests, but their helper sits in an unnamed namespace and
    // cannot be called from here.
    auto result = CompileBodyText(c.body);
    EXPECT_EQ(result->EventLines(), c.events);
    EXPECT_EQ(result->errors.text, c.errors);
  }
}

// A word event prints as an empty report text, so its content has to be checked on the event
// itself.
TEST(ExtendedCommands, WordTextIsRaw) {
  struct Case {
    std::string body;
    std::string text;
  };
  // C++ escapes come first: the first body reads $word(ABC\)D), where the backslash keeps the
  // parenthesis in the text. Case, blanks and a semicolon stay as written. Of 400 characters 255
  // are kept, and the rest is read up to the closing parenthesis without a message.
  const Case cases[] = {
      {"$word(ABC\\)D)", "ABC)D"},
      {"$word(Mixed Case  ;x)", "Mixed Case  ;x"},
      {"$word(\x83)\x82\xa0)",
       "\x83)\x82\xa0"},  // a ")" after a lead byte belongs to the character
      {"$word(a\\\\b)", "a\\b"},
      {"$word(" + std::string(400, 'z') + ")", std::string(255, 'z')},
  };
  for (const Case& c : cases) {
    auto result = CompileBodyText(c.body);
    const auto words = result->EventsOf<WordEvent>(kEventWord);
    // Guards the words[0] below, since indexing an empty vector is undefined.
    ASSERT_EQ(words.size(), 1u) << c.body;
    EXPECT_EQ(words[0]->text, c.text) << c.body;
    EXPECT_EQ(result->errors.text, "") << c.body;
  }
}

TEST(ExtendedCommands, MidiKeepsAtMost128Bytes) {
  std::string hex;
  // Two digits make one byte, so the command gets 200 bytes, 72 more than are kept. The surplus is
  // dropped without a message.
  for (int i = 0; i < 200; ++i) hex += "7e";
  auto result = CompileBodyText("$midi(" + hex + ")");
  const auto longs = result->EventsOf<LongMessageEvent>(kEventLongMessage);
  ASSERT_EQ(longs.size(), 1u);
  // The count field and the size of the vector must both stop at the limit, or they would disagree
  // about the message length.
  EXPECT_EQ(longs[0]->byteCount, 128);
  EXPECT_EQ(longs[0]->bytes.size(), 128u);
  EXPECT_EQ(result->errors.text, "");
}

}  // namespace
}  // namespace koravi
