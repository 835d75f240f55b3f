// The character source and token readers: push-back, lowercasing, line counting, numbers,
// lengths, skipping with comments, words, names and raw lines.
#include <gtest/gtest.h>

#include "script/script_reader.h"
#include "script_test_support.h"

namespace koravi {
namespace {

using test::ErrorLine;

// What is left after a reader ran (through ReadChar, so lowercased).
std::string Rest(ScriptReader& r) {
  std::string rest;
  for (;;) {
    const char ch = r.ReadChar();
    // AtEnd turns true only after the end character has been read, so it is tested after ReadChar
    // and before appending. Testing it earlier would add the end character to the result.
    if (r.AtEnd()) return rest;
    rest += ch;
  }
}

TEST(ScriptReader, ReadNumberForms) {
  struct Case {
    const char* input;
    int32_t value;
    const char* rest;
    bool message;
  };
  // A sign or an "x" with no digits after it is used up and gives 0 without a message. A character
  // that cannot start a number is reported and left unread. Hex does not combine with a sign:
  // "-x10" stops after the minus and leaves "x10".
  const Case cases[] = {
      {"x1f", 31, "", false},
      {"-12", -12, "", false},
      {"12ab", 12, "ab", false},
      {"-", 0, "", false},
      {"x", 0, "", false},
      {"q", 0, "q", true},
      {"-x10", 0, "x10", false},
      {"X7F4090", 0x7F4090, "", false},
      {"007)", 7, ")", false},
      {"4294967297", 1, "", false},  // wraps to 32 bits instead of overflowing
  };
  for (const Case& c : cases) {
    ScriptErrors errors;
    ScriptReader r(c.input, errors);
    EXPECT_EQ(r.ReadNumber(), c.value) << c.input;
    EXPECT_EQ(Rest(r), c.rest) << c.input;
    EXPECT_EQ(errors.hasErrors, c.message) << c.input;
    if (c.message) {
      EXPECT_EQ(errors.text, ErrorLine(1, "数値が正常に読み取れません。\n"));
    }
  }
}

TEST(ScriptReader, ReadLengthForms) {
  struct Case {
    const char* input;
    int32_t value;
    const char* rest;
  };
  // A number n means 192 / n ticks, so 256 gives 0. Each dot adds half of the part before it:
  // "8.." is 24 + 12 + 6 = 42. "%" takes a third of the sum: "2.%" is (96 + 48) / 3 = 48. A star
  // gives ticks directly. -1 means no length was found; a lone "." or "*" is still consumed, while
  // "c" is put back.
  const Case cases[] = {
      {"4", 48, ""}, {"4.", 72, ""},  {"8..", 42, ""},    {"4%", 16, ""},  {"*30", 30, ""},
      {"3", 64, ""}, {"0", 0, ""},    {"256", 0, ""},     {".", -1, ""},   {"c", -1, "c"},
      {"*", -1, ""}, {"2.%", 48, ""}, {"16 c", 12, " c"}, {"4*", 48, "*"}, {"1....", 372, ""},
  };
  for (const Case& c : cases) {
    ScriptErrors errors;
    ScriptReader r(c.input, errors);
    EXPECT_EQ(r.ReadLength(), c.value) << c.input;
    EXPECT_EQ(Rest(r), c.rest) << c.input;
    EXPECT_FALSE(errors.hasErrors);
  }
}

TEST(ScriptReader, ReadCharLowercasesCountsLinesAndEnds) {
  ScriptErrors errors;
  ScriptReader r("Ab\nC", errors);
  EXPECT_EQ(r.ReadChar(), 'a');
  EXPECT_EQ(r.ReadChar(), 'b');
  EXPECT_EQ(r.ReadChar(), '\n');
  EXPECT_EQ(errors.line, 2);
  // Pushing a newline back does not lower the line count, so counting it again on the next read
  // would put later messages one line too far down.
  r.UnreadChar('\n');
  EXPECT_EQ(r.ReadChar(), '\n');
  EXPECT_EQ(errors.line, 2);  // a newline from the stack is not counted again
  r.UnreadChar('Q');
  // Lowercasing happens on reading, also for characters that come from the push-back stack.
  EXPECT_EQ(r.ReadChar(), 'q');
  EXPECT_EQ(r.ReadChar(), 'c');
  // The last real character does not set the end state; reading once more does.
  EXPECT_FALSE(r.AtEnd());
  EXPECT_EQ(r.ReadChar(), kEndChar);
  EXPECT_TRUE(r.AtEnd());
}

TEST(ScriptReader, SkipToHonoursCommentsExceptForNewlines) {
  ScriptErrors errors;
  ScriptReader r("ab ; c#d\n#rest", errors);
  r.SkipTo("#");
  // The "#" inside the comment is passed over, and the one that matches is consumed together with
  // the search.
  EXPECT_EQ(Rest(r), "rest");
  ScriptReader r2("a;b\nc", errors);
  // When the target is the newline, ";" is an ordinary character. Skipping a comment would swallow
  // the very newline being looked for.
  r2.SkipTo("\n");
  EXPECT_EQ(Rest(r2), "c");
  ScriptReader r3("xxabab", errors);
  // A target of two characters must match as a whole, and the search stops behind its first
  // occurrence.
  r3.SkipTo("ab");
  EXPECT_EQ(Rest(r3), "ab");
}

TEST(ScriptReader, WordsNamesAndLines) {
  ScriptErrors errors;
  ScriptReader r("TiTle  My Song ; x\nnext", errors);
  EXPECT_EQ(r.ReadWord(), "title");
  // ReadWord took one of the two blanks after the key, so the value starts with the other.
  EXPECT_EQ(r.ReadLine(), " My Song ; x");  // raw: case, blanks and ";" kept
  EXPECT_EQ(errors.line, 2);
  EXPECT_EQ(r.ReadName(), "next");
  ScriptReader r2("key\nv", errors);
  EXPECT_EQ(r2.ReadWord(), "key");
  // With the newline put back, a ReadLine after a key without a value ends at once instead of
  // taking the next line as its value.
  EXPECT_EQ(r2.ReadChar(), '\n');  // the newline was pushed back
  ScriptReader r3("ab12-c", errors);
  EXPECT_EQ(r3.ReadName(), "ab12");
  EXPECT_EQ(Rest(r3), "-c");
}

TEST(ScriptReader, ReadLineTakesThePushBackStackFirst) {
  ScriptErrors errors;
  ScriptReader r("Cd\nx", errors);
  r.UnreadChar('Z');
  // The stacked character is lowercased, while the rest of the line comes raw from the source.
  EXPECT_EQ(r.ReadLine(), "zCd");
  EXPECT_EQ(errors.line, 2);
  ScriptReader r2("x", errors);
  r2.UnreadChar('\n');
  EXPECT_EQ(r2.ReadLine(), "");
  EXPECT_EQ(errors.line, 2);  // the stacked newline is not counted
}

TEST(ScriptReader, LongTextsAreCutButConsumed) {
  ScriptErrors errors;
  const std::string big(1000, 'a');
  const std::string text = big + " rest\n" + big + "\nend";  // the reader keeps a view
  ScriptReader r(text, errors);
  // The characters beyond kWordLimit are read and dropped. If they stayed in the source, the next
  // ReadWord would return more of them instead of "rest".
  EXPECT_EQ(r.ReadWord().size(), kWordLimit);
  EXPECT_EQ(r.ReadWord(), "rest");
  EXPECT_EQ(r.ReadChar(), '\n');
  EXPECT_EQ(r.ReadLine().size(), kWordLimit);
  EXPECT_EQ(r.ReadName(), "end");
}

// A message is armed with the line where its construct begins. A newline read while it is armed
// makes it ready, and it stays unwritten until a later call decides.
TEST(ScriptErrorsLog, GuardIsWrittenByTheNextArmOrFinishAndDroppedByNewline) {
  ScriptErrors e;
  e.Arm("first\n");
  e.NewlineRead();  // line 1 ends inside the construct
  e.Disarm();
  EXPECT_TRUE(e.guardReady);
  EXPECT_EQ(e.text, "");
  e.Arm("second\n");
  EXPECT_EQ(e.text, "line[   1]: first\n");
  EXPECT_TRUE(e.hasErrors);
  e.NewlineRead();
  // Discards the second message, so Finish has nothing to add.
  e.DropReady();
  e.Finish();
  EXPECT_EQ(e.text, "line[   1]: first\n");
  e.Arm("third\n");
  e.NewlineRead();
  e.Finish();
  EXPECT_EQ(e.text, "line[   1]: first\nline[   3]: third\n");
  e.Report("not fatal\n", false);
  EXPECT_EQ(e.text.substr(e.text.size() - 22), "line[   4]: not fatal\n");
  // The earlier log already has hasErrors set, so a fresh one is needed to show that a non-fatal
  // report leaves it false.
  ScriptErrors quiet;
  quiet.Report("warn\n", false);
  EXPECT_FALSE(quiet.hasErrors);
}

}  // namespace
}  // namespace koravi
