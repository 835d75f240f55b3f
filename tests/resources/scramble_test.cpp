// Scramble tag: the stored form, the inverse, and what counts as tagged.
#include "resources/scramble.h"

#include <gtest/gtest.h>

namespace koravi {
namespace {

// Checks Scramble and UnscrambleInPlace against each other and against the stored form, a 4-byte
// tag followed by one byte for each plain byte. Unscrambling works in the caller's buffer and
// leaves the tag in front, so the restored bytes start at index 4. Input without the full tag
// gives false and stays as it was.
TEST(Scramble, StoredFormSwapsHalvesOfMaskedBytes) {
  const uint8_t plain[] = {0x00, 0x12, 0xA7, 0xFF};
  const std::vector<uint8_t> s = Scramble(plain, sizeof plain);
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(std::string(s.begin(), s.begin() + 4), "QPK1");
  for (size_t i = 0; i < sizeof plain; ++i) {
    const uint8_t masked = plain[i] ^ kScrambleMask;
    // A masked 0xAB is stored as 0xBA: the two shifts combine to 0xABA and the cast keeps the low
    // byte.
    EXPECT_EQ(s[4 + i], static_cast<uint8_t>((masked << 4) | (masked >> 4))) << i;
  }
}

TEST(Scramble, UnscrambleRestoresEveryByteValue) {
  std::vector<uint8_t> plain(256);
  for (int i = 0; i < 256; ++i) plain[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> s = Scramble(plain.data(), plain.size());
  ASSERT_TRUE(UnscrambleInPlace(s.data(), s.size()));
  EXPECT_EQ(std::vector<uint8_t>(s.begin() + 4, s.end()), plain);
}

TEST(Scramble, OnlyAFullTagCounts) {
  struct Case {
    std::string bytes;
    bool tagged;
  };
  const Case cases[] = {{"QPK1", true},     {"QPK1xyz", true}, {"QPK", false},
                        {"qpk1abc", false}, {"", false},       {"XQPK1", false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> b(c.bytes.begin(), c.bytes.end());
    const std::vector<uint8_t> before = b;
    EXPECT_EQ(UnscrambleInPlace(b.data(), b.size()), c.tagged) << c.bytes;
    if (!c.tagged) {
      EXPECT_EQ(b, before) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace koravi
