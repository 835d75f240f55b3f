// The help words' text tools on the headless glyphs (8 px a byte at 16 px): paths drawn
// with "/", and texts shortened with "..." at a character boundary, from either end.
#include "screens/screen_help.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app_test_support.h"

namespace koravi {
namespace {

TEST(PathForDisplay, EverySeparatorBecomesASlashButNoTrailByte) {
  struct Case {
    const char* path;
    const char* shown;
  };
  const Case cases[] = {
      {"songs\\classic\\a.pms", "songs/classic/a.pms"},
      {"/home/me/songs/", "/home/me/songs/"},
      {"\x95\\\\x.pms", "\x95\\/x.pms"},            // 0x95 0x5C is one character, then a separator
      {"\x83\x5C\\\x83\x5C", "\x83\x5C/\x83\x5C"},  // two of them around one
      {"a\\", "a/"},
      {"\x95", "\x95"},  // a lead byte at the very end stays as it is
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PathForDisplay(c.path), c.shown) << c.path;
}

TEST(FitText, KeepsWhatFitsAndCutsAtACharacterWithAnEllipsis) {
  platform::HeadlessTextRenderer text;
  const platform::TextStyle style;  // 16 px: 8 px a byte
  struct Case {
    std::string in;
    int32_t width;
    KeepEnd keep;
    std::string out;
  };
  const Case cases[] = {
      {"abcdef", 48, KeepEnd::kStart, "abcdef"},  // fits exactly
      {"abcdefgh", 48, KeepEnd::kStart, "abc..."},
      {"abcdefgh", 48, KeepEnd::kEnd, "...fgh"},
      {"abcdefgh", 16, KeepEnd::kStart, "..."},  // not even the ellipsis fits: the least
      // Double-byte characters are kept or dropped whole, never split.
      {"\x82\xA0\x82\xA2\x82\xA4\x82\xA6", 48, KeepEnd::kStart, "\x82\xA0..."},
      {"a\x82\xA0\x82\xA2\x82\xA4", 48, KeepEnd::kStart, "a\x82\xA0..."},
      {"\x82\xA0\x82\xA2\x82\xA4z", 48, KeepEnd::kEnd, "...\x82\xA4z"},
      {"", 0, KeepEnd::kStart, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitText(text, c.in, style, c.width, c.keep), c.out) << c.in << " in " << c.width;
  }
}

}  // namespace
}  // namespace koravi
