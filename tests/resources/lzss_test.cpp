// LZSS codec: hand-made streams pin the format (window start, reference layout, lengths);
// round trips over varied data check the encoder against the decoder.
#include "resources/lzss.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace koravi {
namespace {

// Takes int so that character and hex literals can be mixed in one list; each value is narrowed to
// a byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  return std::vector<uint8_t>(v.begin(), v.end());
}

// Returns outSize bytes even when decoding fails, with zeros where nothing was written, so callers
// that care about success must pass ok.
std::string Decode(const std::vector<uint8_t>& in, size_t outSize, bool* ok = nullptr) {
  // Exactly sized buffers, so a read or write past either end trips ASan.
  std::vector<uint8_t> input(in);
  std::vector<uint8_t> out(outSize);
  const bool done = LzssDecode(input.data(), input.size(), out.data(), out.size());
  if (ok) *ok = done;
  return std::string(out.begin(), out.end());
}

// Flag bits are read from the lowest up: 1 is a literal, 0 a two-byte reference. 0x07 therefore
// gives three literals, then a reference. In 0xEE 0xF0 the position is 0xFEE, its top four bits
// coming from the second byte's high nibble, and the low nibble 0 plus 3 is the length.
TEST(Lzss, HandMadeStreams) {
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    // Decoding stops at this many bytes, even in the middle of a reference: with 5 wanted, "ABC"
    // is followed by just 2 of the 18 bytes.
    size_t outSize;
    std::string expected;
  };
  // "ABC" lands at window positions 4078..4080 (0xFEE..0xFF0).
  const Case cases[] = {
      {"literals only", Bytes({0x07, 'A', 'B', 'C'}), 3, "ABC"},
      {"length nibble 0 copies 3", Bytes({0x07, 'A', 'B', 'C', 0xEE, 0xF0}), 6, "ABCABC"},
      {"length nibble 15 copies 18, overlapping its own output",
       Bytes({0x07, 'A', 'B', 'C', 0xEE, 0xFF}), 21, "ABCABCABCABCABCABCABC"},
      {"reference into the zeroed window", Bytes({0x00, 0x00, 0x02}), 5, std::string(5, '\0')},
      {"high nibble supplies bits 8..11", Bytes({0x01, 'Z', 0xEE, 0xF1}), 5, "ZZZZZ"},
      {"without the high nibble it is another place", Bytes({0x01, 'Z', 0xEE, 0x01}), 5,
       std::string("Z\0\0\0\0", 5)},
      {"stops inside a reference", Bytes({0x07, 'A', 'B', 'C', 0xEE, 0xFF}), 5, "ABCAB"},
      {"second flag byte after 8 items",
       Bytes({0xFF, '1', '2', '3', '4', '5', '6', '7', '8', 0x01, '9'}), 9, "123456789"},
      {"nothing wanted reads nothing", {}, 0, ""},
  };
  // An overlapping copy must go byte by byte. After 'Z' at 0xFEE, a length of 4 from 0xFEE reads
  // bytes the same copy has just written and gives "ZZZZZ".
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(Decode(c.in, c.outSize, &ok), c.expected) << c.what;
    EXPECT_TRUE(ok) << c.what;
  }
}

TEST(Lzss, InputEndingEarlyFailsWithoutOverreading) {
  const std::vector<std::vector<uint8_t>> streams = {
      {},                     // no flag byte
      {0x01},                 // flag, literal missing
      {0x00, 0xEE},           // half a reference
      {0x07, 'A', 'B', 'C'},  // too short for 4 bytes of output
  };
  for (const auto& s : streams) {
    // Starts true, so the decoder itself has to report the failure.
    bool ok = true;
    Decode(s, 4, &ok);
    EXPECT_FALSE(ok) << "stream of " << s.size() << " bytes";
  }
}

// The fixed seed makes each run see the same data. An unknown kind falls through to the text
// pattern, whose index modulo 13 stays within the 13 characters.
std::vector<uint8_t> Pattern(const char* kind, size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  const std::string k = kind;
  for (size_t i = 0; i < n; ++i) {
    if (k == "zeros")
      v[i] = 0;
    else if (k == "random")
      v[i] = static_cast<uint8_t>(rng());
    else if (k == "runs")
      v[i] = static_cast<uint8_t>((i / 37) * 11);
    else
      v[i] = static_cast<uint8_t>("koravi stage "[(i * 7 + rng() % 3) % 13]);
  }
  return v;
}

// Sizes 0 and 1 cover the smallest inputs, and 4096 * 3 + 5 goes round the 4096-byte window three
// times and a little more.
TEST(Lzss, RoundTripsVariedData) {
  const struct {
    const char* kind;
    size_t size;
  } cases[] = {
      {"zeros", 0},      {"zeros", 1},     {"zeros", 5000}, {"random", 17},
      {"random", 70000}, {"runs", 100000}, {"text", 9000},  {"zeros", 4096 * 3 + 5},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> data = Pattern(c.kind, c.size, 7);
    const std::vector<uint8_t> packed = LzssEncode(data.data(), data.size());
    std::vector<uint8_t> out(data.size());
    ASSERT_TRUE(LzssDecode(packed.data(), packed.size(), out.data(), out.size()))
        << c.kind << " " << c.size;
    EXPECT_EQ(out, data) << c.kind << " " << c.size;
    // Runs of equal bytes come close to the format's best ratio (18 bytes per 17/8).
    if ((std::string(c.kind) == "zeros" || std::string(c.kind) == "runs") && c.size > 1000) {
      // Eight references take 17 bytes with their flag byte and yield up to 144, so a fifth of the
      // size leaves ample room.
      EXPECT_LT(packed.size(), data.size() / 5) << c.kind << " should compress well";
    }
    if (std::string(c.kind) == "random") {
      // Literals cost an extra flag byte for every eight, so 17 of them need 20 bytes.
      EXPECT_GT(packed.size(), data.size()) << "random bytes cannot shrink";
    }
    // The bound computed from the packed size must never fall below what the stream really decodes
    // to.
    EXPECT_LE(data.size(), LzssMaxOutput(packed.size()));
  }
}

// Holds only if the encoder writes nothing after the last byte the decoder needs. A spare trailing
// byte would let the longest prefix decode in full.
TEST(Lzss, EveryProperPrefixOfAStreamIsIncomplete) {
  const std::vector<uint8_t> data = Pattern("text", 600, 3);
  const std::vector<uint8_t> packed = LzssEncode(data.data(), data.size());
  for (size_t cut = 0; cut < packed.size(); ++cut) {
    std::vector<uint8_t> prefix(packed.begin(), packed.begin() + cut);
    bool ok = true;
    Decode(prefix, data.size(), &ok);
    EXPECT_FALSE(ok) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace koravi
