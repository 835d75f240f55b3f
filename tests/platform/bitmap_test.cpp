// Bitmap decoding: each depth and compression from small fixtures built here, and damaged
// files that must give an empty plane (never a read outside the bytes).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/image_io.h"

namespace koravi::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds small BMP files in memory, decodes them and compares the resulting planes pixel by pixel.
// The fixture describes the headers, MakeBmp joins them with raw pixel bytes, and PackRows makes
// those bytes from a picture of palette indices through an encoder for the depth. One picture
// serves the table of uncompressed formats, so what changes there is the encoder and the expected
// colours. The damage tests start from a good file, overwrite or cut it, and expect false and an
// empty plane. The last test feeds EncodeBitmap's output back to the decoder.
struct BmpFixture {
  int32_t width = 3, height = 2;  // negative height: top-down
  uint32_t bpp = 8, compression = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  std::vector<uint32_t> masks;    // red, green, blue (BI_BITFIELDS)
  uint32_t infoSize = 40;
};

// File header + info header (+ masks) + palette + the given pixel bytes.
Bytes MakeBmp(const BmpFixture& s, const Bytes& pixels) {
  // The masks are kept apart because their place depends on the header: after a 40-byte one,
  // inside a longer one.
  Bytes extra;
  for (uint32_t m : s.masks) PutLe32(&extra, m);
  Bytes pal;
  for (uint32_t c : s.palette) {
    // Palette entries are stored blue, green, red. A core header's entries stop there at three
    // bytes; the other headers add a fourth, zero byte.
    pal.push_back(c & 0xFF);
    pal.push_back((c >> 8) & 0xFF);
    pal.push_back((c >> 16) & 0xFF);
    if (s.infoSize != 12) pal.push_back(0);
  }
  Bytes info;
  PutLe32(&info, s.infoSize);
  // The core header holds 16-bit sizes and has no compression or palette count: 4 + 2 + 2 + 2 + 2
  // = 12 bytes.
  if (s.infoSize == 12) {
    PutLe16(&info, s.width);
    PutLe16(&info, s.height);
    PutLe16(&info, 1);
    PutLe16(&info, s.bpp);
  } else {
    PutLe32(&info, s.width);
    // A negative height is stored in two's complement, so -2 becomes 0xFFFFFFFE, which marks the
    // rows as top-down.
    PutLe32(&info, static_cast<uint32_t>(s.height));
    PutLe16(&info, 1);
    PutLe16(&info, s.bpp);
    PutLe32(&info, s.compression);
    PutLe32(&info, static_cast<uint32_t>(pixels.size()));
    PutLe32(&info, 2835);
    PutLe32(&info, 2835);
    PutLe32(&info, static_cast<uint32_t>(s.palette.size()));
    PutLe32(&info, 0);
    while (info.size() < s.infoSize) info.push_back(0);
    if (s.infoSize > 40 && !s.masks.empty()) {  // V4/V5 keep the masks inside the header
      std::memcpy(info.data() + 40, extra.data(), extra.size());
      // Emptied so that the masks are neither written a second time after the header nor counted
      // in the pixel offset.
      extra.clear();
    }
  }
  // The file header takes 14 bytes. With a 40-byte header and eight palette entries the pixels
  // start at 14 + 40 + 32 = 86.
  uint32_t offset = static_cast<uint32_t>(14 + info.size() + extra.size() + pal.size());
  Bytes f = {'B', 'M'};
  PutLe32(&f, offset + static_cast<uint32_t>(pixels.size()));
  PutLe32(&f, 0);
  PutLe32(&f, offset);
  f.insert(f.end(), info.begin(), info.end());
  f.insert(f.end(), extra.begin(), extra.end());
  f.insert(f.end(), pal.begin(), pal.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                        0xFFFFFF, 0x808080, 0x123456, 0xFEDCBA};
// The 3 x 2 picture every fixture encodes, top row first, as palette indices.
const int kPicture[2][3] = {{1, 2, 3}, {4, 0, 1}};
// A picture for one bit per pixel, where 0 and 1 are the only indices that fit.
const int kPicture1[2][3] = {{1, 0, 1}, {0, 1, 1}};

void ExpectPicture(const Plane& p, const int (&picture)[2][3], const std::vector<uint32_t>& pal,
                   const char* what) {
  // A failed ASSERT leaves just this helper, which keeps the loop from reading a plane of the
  // wrong size; the calling test goes on.
  ASSERT_EQ(p.Width(), 3) << what;
  ASSERT_EQ(p.Height(), 2) << what;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(p.Pixel(x, y), pal[picture[y][x]]) << what << " at " << x << "," << y;
}

// Rows in file order (bottom-up unless topDown), each padded to 4 bytes.
Bytes PackRows(const int (&picture)[2][3], bool topDown, uint32_t bpp,
               uint32_t (*encode)(int index)) {
  Bytes out;
  for (int r = 0; r < 2; ++r) {
    // Bottom-up files store the last picture row first, so file row 0 comes from y = 1.
    int y = topDown ? r : 1 - r;
    Bytes row;
    uint32_t acc = 0;
    int bits = 0;
    for (int x = 0; x < 3; ++x) {
      uint32_t v = encode(picture[y][x]);
      if (bpp < 8) {
        // Small pixels fill a byte from the high end: at 4 bits the indices 1 and 2 make 0x12.
        acc = (acc << bpp) | v;
        bits += bpp;
        if (bits == 8) {
          row.push_back(acc);
          acc = 0;
          bits = 0;
        }
      } else {
        for (uint32_t b = 0; b < bpp / 8; ++b) row.push_back((v >> (8 * b)) & 0xFF);
      }
    }
    // Pixels left in an unfinished byte move up to its high end. At 4 bits the third index 3
    // becomes 0x30; at 1 bit the row 1 0 1 becomes 0xA0.
    if (bits) row.push_back(acc << (8 - bits));
    while (row.size() % 4) row.push_back(0);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

uint32_t AsIndex(int i) { return i; }
// The value 0xRRGGBB written low byte first gives blue, green, red, the order a 24-bit BMP uses.
uint32_t As24(int i) { return kPalette[i]; }
uint32_t As555(int i) {
  uint32_t c = kPalette[i];
  // Keeps the top five bits of each channel: red starts at bit 16, so its shift is 16 + 3 = 19.
  // Pure red 0xFF0000 becomes 0x7C00.
  return (((c >> 19) & 31) << 10) | (((c >> 11) & 31) << 5) | ((c >> 3) & 31);
}
uint32_t As565(int i) {
  uint32_t c = kPalette[i];
  // Green keeps six bits here, hence the shift of 8 + 2 = 10 and red moved up to bit 11. Pure
  // green becomes 0x07E0.
  return (((c >> 19) & 31) << 11) | (((c >> 10) & 63) << 5) | ((c >> 3) & 31);
}
// Fills the unused top byte with FF. The expected colours have zero there, so a decoder that let
// the byte through would fail.
uint32_t AsX888(int i) { return kPalette[i] | 0xFF000000u; }
uint32_t AsBgrx(int i) {  // 32-bit with masks red 0xFF00, green 0xFF0000, blue 0xFF000000
  uint32_t c = kPalette[i];
  // For example 0x123456 becomes 0x56341200, an order that is read correctly only if the masks are
  // used.
  return ((c >> 16) & 0xFF) << 8 | ((c >> 8) & 0xFF) << 16 | (c & 0xFF) << 24;
}

// 5- and 6-bit channels scaled back to 8 bits, as the decoder does.
std::vector<uint32_t> Quantized(int rbits, int gbits, int bbits) {
  std::vector<uint32_t> out;
  auto q = [](uint32_t v, int bits) {
    uint32_t top = v >> (8 - bits);
    // Scales so that the largest value gives 255 again. 0x80 in five bits is 16 and returns as 16
    // * 255 / 31 = 131; in six bits it is 32 and returns as 129.
    return top * 255 / ((1u << bits) - 1);
  };
  for (uint32_t c : kPalette)
    out.push_back(Rgb(q(c >> 16 & 0xFF, rbits), q(c >> 8 & 0xFF, gbits), q(c & 0xFF, bbits)));
  return out;
}

TEST(DecodeBitmap, EveryUncompressedDepth) {
  struct Case {
    const char* name;
    uint32_t bpp, compression;
    bool topDown, palette;
    std::vector<uint32_t> masks;
    uint32_t (*encode)(int);
    std::vector<uint32_t> expected;
    uint32_t infoSize;
  };
  const std::vector<Case> cases = {
      {"8 bit", 8, 0, false, true, {}, AsIndex, kPalette, 40},
      {"8 bit top-down", 8, 0, true, true, {}, AsIndex, kPalette, 40},
      {"4 bit", 4, 0, false, true, {}, AsIndex, kPalette, 40},
      {"24 bit", 24, 0, false, false, {}, As24, kPalette, 40},
      {"24 bit top-down V5", 24, 0, true, false, {}, As24, kPalette, 124},
      {"16 bit 555", 16, 0, false, false, {}, As555, Quantized(5, 5, 5), 40},
      {"16 bit 565 bitfields",
       16,
       3,
       false,
       false,
       {0xF800, 0x07E0, 0x001F},
       As565,
       Quantized(5, 6, 5),
       40},
      {"16 bit 565 bitfields V4",
       16,
       3,
       false,
       false,
       {0xF800, 0x07E0, 0x001F},
       As565,
       Quantized(5, 6, 5),
       108},
      {"32 bit", 32, 0, false, false, {}, AsX888, kPalette, 40},
      {"32 bit odd masks",
       32,
       3,
       true,
       false,
       {0xFF00, 0xFF0000, 0xFF000000},
       AsBgrx,
       kPalette,
       40},
  };
  for (const Case& c : cases) {
    BmpFixture s;
    s.bpp = c.bpp;
    s.compression = c.compression;
    // The sign of the height must agree with the row order passed to PackRows below, or the
    // picture would come out upside down.
    s.height = c.topDown ? -2 : 2;
    if (c.palette) s.palette = kPalette;
    s.masks = c.masks;
    s.infoSize = c.infoSize;
    Bytes file = MakeBmp(s, PackRows(kPicture, c.topDown, c.bpp, c.encode));
    Plane p;
    EXPECT_TRUE(p.LoadBitmap(file.data(), file.size())) << c.name;
    ExpectPicture(p, kPicture, c.expected, c.name);
  }
}

TEST(DecodeBitmap, OneBitAndCoreHeader) {
  BmpFixture s;
  s.bpp = 1;
  s.palette = {0x102030, 0xF0E0D0};
  Bytes file = MakeBmp(s, PackRows(kPicture1, false, 1, AsIndex));
  Plane p;
  ASSERT_TRUE(DecodeBitmap(file.data(), file.size(), &p));
  ExpectPicture(p, kPicture1, s.palette, "1 bit");

  BmpFixture core;
  core.infoSize = 12;
  core.bpp = 8;
  core.palette = kPalette;
  core.palette.resize(256, 0x654321);  // a core header's palette always has 1 << bpp entries
  file = MakeBmp(core, PackRows(kPicture, false, 8, AsIndex));
  // The plane still holds the 1-bit picture, so this also shows that a second decode replaces the
  // first.
  ASSERT_TRUE(DecodeBitmap(file.data(), file.size(), &p));
  ExpectPicture(p, kPicture, kPalette, "core header");
}

TEST(DecodeBitmap, PaletteIndexPastTheEndReadsBlack) {
  BmpFixture s;
  s.palette = {0x111111, 0x222222};  // indices 2 and up are missing
  Bytes file = MakeBmp(s, PackRows(kPicture, false, 8, AsIndex));
  Plane p;
  ASSERT_TRUE(DecodeBitmap(file.data(), file.size(), &p));
  // The top row holds indices 1, 2 and 3: index 1 is the last palette entry and index 2 is already
  // past the end.
  EXPECT_EQ(p.Pixel(0, 0), 0x222222u);
  EXPECT_EQ(p.Pixel(1, 0), 0u);
}

TEST(DecodeBitmap, Rle8RunsAbsoluteDeltaAndEnd) {
  BmpFixture s;
  s.width = 4;
  s.height = 3;
  s.compression = 1;
  s.palette = kPalette;
  const Bytes rle = {2, 1, 0, 3, 2, 3, 4, 0,  // bottom row: run of two 1s, absolute 2 3 4 (padded)
                     0, 0,                    // end of line
                     0, 2, 1, 1,              // delta: right 1, up 1 -> top row, x 1
                     9, 5,   // run of nine 5s: three fit, the rest fall off the row
                     0, 1,   // end of bitmap
                     7, 7};  // ignored after the end
  Bytes file = MakeBmp(s, rle);
  Plane p;
  ASSERT_TRUE(DecodeBitmap(file.data(), file.size(), &p));
  // Pixels that the data jumps over read 0: the whole middle row, skipped by the delta, and the
  // first pixel of the top row.
  const uint32_t expected[3][4] = {
      {0, kPalette[5], kPalette[5], kPalette[5]},
      {0, 0, 0, 0},
      {kPalette[1], kPalette[1], kPalette[2], kPalette[3]},
  };
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.Pixel(x, y), expected[y][x]) << x << "," << y;
}

TEST(DecodeBitmap, Rle4NibblesAlternate) {
  BmpFixture s;
  s.width = 6;
  s.height = 1;
  s.bpp = 4;
  s.compression = 2;
  s.palette = kPalette;
  // A run repeats its two nibbles in turn, so 3 and 0x12 give 1 2 1. The absolute part needs two
  // bytes for three pixels; the last low nibble is unused, and two bytes need no padding.
  const Bytes rle = {3, 0x12, 0, 3, 0x34, 0x50, 0, 1};  // 1 2 1, absolute 3 4 5
  Bytes file = MakeBmp(s, rle);
  Plane p;
  ASSERT_TRUE(DecodeBitmap(file.data(), file.size(), &p));
  const int idx[6] = {1, 2, 1, 3, 4, 5};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(p.Pixel(x, 0), kPalette[idx[x]]) << x;
}

TEST(DecodeBitmap, DamagedFilesGiveAnEmptyPlane) {
  BmpFixture s;
  s.palette = kPalette;
  const Bytes good = MakeBmp(s, PackRows(kPicture, false, 8, AsIndex));
  struct Damage {
    const char* name;
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  // The offsets follow the headers: pixel offset at 10, header size at 14, width at 18, height at
  // 22, depth at 28, compression at 30, palette count at 46. The RLE8 case writes six bytes to
  // change depth and compression together. The palette case asks for 256 entries, 1024 bytes, in a
  // file of 94.
  const Damage cases[] = {
      {"not BM", 0, {'X'}},
      {"zero width", 18, {0, 0, 0, 0}},
      {"negative width", 18, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"zero height", 22, {0, 0, 0, 0}},
      {"height INT_MIN", 22, {0, 0, 0, 0x80}},
      {"depth 7", 28, {7, 0}},
      {"unknown compression", 30, {9, 0, 0, 0}},
      {"RLE8 on 4 bits", 28, {4, 0, 1, 0, 0, 0}},
      {"palette too long", 46, {0, 1, 0, 0}},
      {"pixels past the end", 10, {0xF0, 0xFF, 0, 0}},
      {"giant image", 18, {0, 0, 0, 2}},  // 32M x 2 pixels
      {"info header past the end", 14, {0, 0, 1, 0}},
  };
  for (const Damage& d : cases) {
    Bytes f = good;
    std::copy(d.bytes.begin(), d.bytes.end(), f.begin() + d.offset);
    Plane p;
    // Starting from a 5 x 5 plane makes the Empty check count: a failed load has to drop the old
    // picture too.
    p.Create(5, 5);
    EXPECT_FALSE(p.LoadBitmap(f.data(), f.size())) << d.name;
    EXPECT_TRUE(p.Empty()) << d.name;
  }
}

TEST(DecodeBitmap, EveryTruncationFailsCleanly) {
  BmpFixture s;
  s.palette = kPalette;
  // The file has 14 + 40 + 32 + 8 = 94 bytes, so the loop tries lengths 0 to 92, and 93 is the
  // shortest that must still decode.
  const Bytes good = MakeBmp(s, PackRows(kPicture, false, 8, AsIndex));
  // The last row may lose its padding (one byte here: 3 pixels + 1 pad); anything more fails.
  for (size_t n = 0; n + 1 < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + n);
    Plane p;
    EXPECT_FALSE(DecodeBitmap(cut.data(), cut.size(), &p)) << n;
    EXPECT_TRUE(p.Empty());
  }
  Plane p;
  EXPECT_TRUE(DecodeBitmap(good.data(), good.size() - 1, &p));
  EXPECT_FALSE(DecodeBitmap(nullptr, 0, &p));
}

// A run-length coded picture is checked against its pixel data as the others are: a tiny
// file whose header claims the largest plane is refused before the plane is made (nine of
// them would otherwise hold more than a gigabyte), while an honest large picture, whose
// runs cover it, still decodes.
TEST(DecodeBitmap, RleHeaderLargerThanItsRunsCouldCoverIsRefused) {
  BmpFixture s;
  s.compression = 1;
  s.palette = kPalette;
  s.width = 5792;  // 5792 x 5792: just within the largest plane
  s.height = 5792;
  const Bytes tiny = MakeBmp(s, {0, 1});  // end of bitmap at once
  Plane p;
  EXPECT_FALSE(DecodeBitmap(tiny.data(), tiny.size(), &p));
  EXPECT_TRUE(p.Empty());

  s.width = 640;
  s.height = 480;
  Bytes runs;
  for (int y = 0; y < 480; ++y) {  // each row: 255 + 255 + 130 pixels of colour 3, end of line
    for (uint8_t n : {255, 255, 130}) runs.insert(runs.end(), {n, 3});
    runs.insert(runs.end(), {0, 0});
  }
  runs.insert(runs.end(), {0, 1});
  const Bytes honest = MakeBmp(s, runs);
  ASSERT_TRUE(DecodeBitmap(honest.data(), honest.size(), &p));
  EXPECT_EQ(p.Pixel(639, 479), kPalette[3]);
}

TEST(DecodeBitmap, CutRleEscapeFails) {
  BmpFixture s;
  s.width = 4;
  s.height = 1;
  s.compression = 1;
  s.palette = kPalette;
  // The first stream announces four literal pixels and brings two; the second has the step to the
  // right but not the step up.
  for (const Bytes& rle : {Bytes{0, 4, 1, 2}, Bytes{0, 2, 1}}) {  // absolute and delta cut short
    Bytes file = MakeBmp(s, rle);
    Plane p;
    EXPECT_FALSE(DecodeBitmap(file.data(), file.size(), &p));
    EXPECT_TRUE(p.Empty());
  }
}

TEST(EncodeBitmap, RoundTripsThroughTheDecoder) {
  Plane src;
  src.Create(5, 3);  // 15 bytes a row: padding needed
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) src.SetPixel(x, y, Rgb(x * 50, y * 100, x * y * 7));
  Bytes file = EncodeBitmap(src);
  // Headers of 14 + 40 bytes, no palette, and three rows of 15 bytes padded to 16: 54 + 48 = 102.
  EXPECT_EQ(file.size(), 54u + 16 * 3);
  Plane back;
  ASSERT_TRUE(DecodeBitmap(file.data(), file.size(), &back));
  ASSERT_EQ(back.Width(), 5);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(back.Pixel(x, y), src.Pixel(x, y));
  // A plane without pixels encodes to no bytes at all, not to a file with bare headers.
  EXPECT_TRUE(EncodeBitmap(Plane{}).empty());
}

}  // namespace
}  // namespace koravi::platform
