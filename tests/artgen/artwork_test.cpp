// The default artwork: every image has the size the screens expect, and every piece they
// cut is drawn where they cut it: ink where a piece is, the black key where a keyed image
// is meant to be see-through, glyphs that differ from one another, and quiet backgrounds
// where white text is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "artwork.h"
#include "platform/image_io.h"

namespace koravi::artgen {
namespace {

using platform::Plane;

struct Box {
  int x, y, w, h;
};

class ArtworkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(InitFonts(&error)) << error;
  }
  static void TearDownTestSuite() { ShutdownFonts(); }

  // Drawn on first use, so each test pays only for the images it looks at.
  static const Plane& Image(const std::string& file) {
    auto it = images_.find(file);
    if (it != images_.end()) return it->second;
    for (const ArtImage& art : AllArtwork())
      if (file == art.file) return images_[file] = art.draw();
    ADD_FAILURE() << "no image " << file;
    return images_[file];
  }

  static int Luma(uint32_t px) {
    return (((px >> 16) & 0xFF) * 299 + ((px >> 8) & 0xFF) * 587 + (px & 0xFF) * 114) / 1000;
  }
  // Pixels of a box that are not the black key.
  static int Ink(const Plane& p, Box b) {
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) n += p.Pixel(x, y) != 0;
    return n;
  }
  static int CountNot(const Plane& p, Box b, uint32_t colour) {
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) n += p.Pixel(x, y) != colour;
    return n;
  }
  static double MeanLuma(const Plane& p, Box b) {
    double s = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) s += Luma(p.Pixel(x, y));
    return s / (b.w * b.h);
  }
  static std::vector<uint32_t> Cut(const Plane& p, Box b) {
    std::vector<uint32_t> v;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) v.push_back(p.Pixel(x, y));
    return v;
  }
  // Pixels that differ between two equally sized pieces.
  static int Differences(const Plane& a, Box ba, const Plane& b, Box bb) {
    const auto va = Cut(a, ba), vb = Cut(b, bb);
    int n = 0;
    for (size_t i = 0; i < va.size(); ++i) n += va[i] != vb[i];
    return n;
  }

  // Inked pixels of `a` that differ from `b`: what a keyed blit of `a` onto `b` would change.
  static int KeyedDifferences(const Plane& a, Box ba, const Plane& b, Box bb) {
    const auto va = Cut(a, ba), vb = Cut(b, bb);
    int n = 0;
    for (size_t i = 0; i < va.size(); ++i) n += va[i] != 0 && va[i] != vb[i];
    return n;
  }

  static std::map<std::string, Plane> images_;
};
std::map<std::string, Plane> ArtworkTest::images_;

TEST_F(ArtworkTest, EveryImageIsLargeEnoughForWhatIsCutFromIt) {
  const struct {
    const char* file;
    int minW, minH;
    bool exact;
  } sizes[] = {
      {"title.bmp", 640, 480, true},
      {"dataload.bmp", 640, 480, true},
      {"font.bmp", 156, 60, false},
      {"resultobj.bmp", 632, 472, false},
      {"resultbg.bmp", 640, 480, true},
      {"selback.bmp", 640, 480, true},
      {"koravi_selectm_obj0.bmp", 412, 328, false},
      {"kabe.bmp", 640, 480, true},
      {"result_moji2.bmp", 160, 196, false},
  };
  ASSERT_EQ(AllArtwork().size(), std::size(sizes));
  for (const auto& s : sizes) {
    const Plane& p = Image(s.file);
    if (s.exact) {
      EXPECT_EQ(p.Width(), s.minW) << s.file;
      EXPECT_EQ(p.Height(), s.minH) << s.file;
    } else {
      EXPECT_GE(p.Width(), s.minW) << s.file;
      EXPECT_GE(p.Height(), s.minH) << s.file;
    }
  }
}

TEST_F(ArtworkTest, BackgroundsCoverTheWholeScreen) {
  for (const char* file :
       {"title.bmp", "dataload.bmp", "resultbg.bmp", "selback.bmp", "kabe.bmp"}) {
    EXPECT_EQ(Ink(Image(file), {0, 0, 640, 480}), 640 * 480) << file << " has key-black pixels";
  }
}

TEST_F(ArtworkTest, WhiteTextLandsOnDarkGround) {
  const struct {
    const char* file;
    Box where;
    double maxLuma;
  } areas[] = {
      {"title.bmp", {270, 300, 100, 128}, 70},     // the eight main menu items
      {"dataload.bmp", {40, 56, 560, 170}, 60},    // title card texts
      {"dataload.bmp", {500, 340, 130, 136}, 60},  // song menu items, "Now Loading..."
      {"dataload.bmp", {0, 420, 300, 38}, 60},     // "BPM" at (0, 420), status line at y 440
      {"selback.bmp", {418, 32, 204, 416}, 70},    // song list
      {"selback.bmp", {16, 368, 320, 24}, 60},     // comment line
      {"selback.bmp", {0, 440, 300, 16}, 70},      // status line
      {"kabe.bmp", {0, 0, 540, 420}, 45},          // text screens write anywhere
  };
  for (const auto& a : areas) {
    EXPECT_LT(MeanLuma(Image(a.file), a.where), a.maxLuma)
        << a.file << " at " << a.where.x << "," << a.where.y;
  }
}

TEST_F(ArtworkTest, TitlePictureCarriesTheName) {
  const Plane& t = Image("title.bmp");
  int bright = 0;
  for (int y = 60; y < 230; ++y)
    for (int x = 100; x < 540; ++x) bright += Luma(t.Pixel(x, y)) > 200;
  EXPECT_GT(bright, 4000) << "the logo letters should fill the upper middle";
  EXPECT_LT(MeanLuma(t, {0, 0, 640, 40}), 90);
}

TEST_F(ArtworkTest, SmallFontHasADistinctGlyphInEveryCell) {
  const Plane& f = Image("font.bmp");
  std::vector<Box> cells;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 10; ++col) cells.push_back({col * 16, row * 16, 12, 12});
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_GT(Ink(f, cells[i]), 8) << "cell " << i;
    for (size_t j = 0; j < i; ++j)
      EXPECT_GT(Differences(f, cells[i], f, cells[j]), 6) << "cells " << i << " and " << j;
  }
  // Outside the 12 x 12 cells everything is the transparent key, so nothing bleeds in.
  int stray = 0;
  for (int y = 0; y < f.Height(); ++y)
    for (int x = 0; x < f.Width(); ++x)
      if (x % 16 >= 12 || y % 16 >= 12 || y >= 64) stray += f.Pixel(x, y) != 0;
  EXPECT_EQ(stray, 0);
  // Characters are set 10 pixels apart, so a glyph keeps out of its cell's last two columns
  // (the next character would cover them).
  for (const Box& c : cells) EXPECT_EQ(Ink(f, {c.x + 10, c.y, 2, 12}), 0) << c.x << "," << c.y;
  // The cell corners stay clear, so glyphs read as letters rather than tiles.
  for (const Box& c : cells) EXPECT_EQ(f.Pixel(c.x, c.y), 0u) << c.x << "," << c.y;
}

TEST_F(ArtworkTest, ResultLabelsAndDigitsSitOnThePanelColour) {
  const Plane& l = Image("result_moji2.bmp");
  const uint32_t panel = l.Pixel(l.Width() - 1, l.Height() - 1);
  const Box labels[] = {{0, 0, 80, 24},  {0, 24, 80, 24},  {0, 48, 80, 24},  {0, 72, 80, 24},
                        {0, 96, 80, 32}, {0, 128, 80, 12}, {0, 144, 80, 18}, {0, 176, 128, 20}};
  for (const Box& b : labels) {
    EXPECT_GT(CountNot(l, b, panel), b.w * b.h / 12) << "label at y " << b.y;
    EXPECT_EQ(l.Pixel(b.x, b.y), panel) << "label at y " << b.y;
  }
  for (size_t i = 0; i < std::size(labels); ++i)
    for (size_t j = 0; j < i; ++j)
      if (labels[i].w == labels[j].w && labels[i].h == labels[j].h) {
        EXPECT_GT(Differences(l, labels[i], l, labels[j]), 100) << i << " vs " << j;
      }
  std::vector<Box> digits;
  for (int d = 0; d < 10; ++d) digits.push_back({80 + 16 * (d % 5), d < 5 ? 0 : 32, 16, 20});
  for (int d = 0; d < 10; ++d) {
    EXPECT_GT(CountNot(l, digits[d], panel), 30) << "digit " << d;
    for (int e = 0; e < d; ++e)
      EXPECT_GT(Differences(l, digits[d], l, digits[e]), 20) << "digits " << d << " and " << e;
  }
  EXPECT_EQ(CountNot(l, {80, 20, 80, 12}, panel), 0) << "between the digit rows";
  // The table of the background has the same colour all around each piece it receives, so
  // the opaque pieces show no seams.
  const Plane& bg = Image("resultbg.bmp");
  const Box onScreen[] = {{100, 240, 80, 24}, {100, 270, 80, 24}, {100, 300, 80, 24},
                          {100, 337, 80, 32}, {100, 376, 80, 12}, {100, 410, 80, 24},
                          {400, 216, 80, 18}, {200, 430, 128, 20}};
  for (const Box& b : onScreen) {
    const Box ring{b.x - 1, b.y - 1, b.w + 2, b.h + 2};
    EXPECT_EQ(CountNot(bg, ring, panel) - CountNot(bg, b, panel), 0)
        << "around the piece at " << b.x << "," << b.y;
  }
  // Numbers are "%7d", seven 16 x 20 digits: the blanks before a short number leave the
  // background showing, so each whole number field, and a pixel around it, is the panel.
  for (int y : {240, 270, 300, 340, 370, 410})
    for (int x : {200, 360}) {
      EXPECT_EQ(CountNot(bg, {x - 1, y - 1, 7 * 16 + 2, 20 + 2}, panel), 0)
          << "number field at " << x << "," << y;
    }
}

TEST_F(ArtworkTest, ResultPartsAreWhereTheScreenCutsThem) {
  const Plane& o = Image("resultobj.bmp");
  // Graph bands: every 4-pixel column of every band is drawn, and the bands differ.
  EXPECT_EQ(Ink(o, {0, 0, 400, 300}), 400 * 300);
  EXPECT_GT(Differences(o, {0, 0, 400, 50}, o, {0, 100, 400, 50}), 15000);
  EXPECT_GT(Differences(o, {0, 100, 400, 50}, o, {0, 200, 400, 50}), 15000);
  // Bars are brighter than their reflections.
  for (int b = 0; b < 3; ++b)
    EXPECT_GT(MeanLuma(o, {0, 100 * b, 400, 50}), MeanLuma(o, {0, 100 * b + 50, 400, 50}) + 20)
        << b;
  // Judgment marks, one column per kind, and the column frame.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Ink(o, {572 + 16 * k, 0, 12, 400}), 12 * 400) << k;
  EXPECT_GT(Differences(o, {572, 0, 12, 400}, o, {588, 0, 12, 400}), 4000);
  EXPECT_GT(Differences(o, {588, 0, 12, 400}, o, {604, 0, 12, 400}), 4000);
  EXPECT_EQ(Ink(o, {620, 0, 12, 400}), 12 * 400);
  // Banners: lettering with the key around it, so the graph shows through.
  const Box banners[] = {{0, 310, 420, 52}, {0, 365, 420, 52}, {0, 420, 440, 52}};
  for (const Box& b : banners) {
    const int ink = Ink(o, b);
    EXPECT_GT(ink, b.w * b.h / 6) << b.y;
    EXPECT_LT(ink, b.w * b.h * 3 / 4) << b.y;
    EXPECT_EQ(o.Pixel(b.x, b.y), 0u) << b.y;
  }
  EXPECT_GT(Differences(o, {0, 310, 420, 52}, o, {0, 365, 420, 52}), 3000);
  // Nothing in the gaps between the pieces.
  EXPECT_EQ(Ink(o, {400, 0, 170, 300}), 0);
}

TEST_F(ArtworkTest, MusicSelectPartsAreWhereTheScreenCutsThem) {
  const Plane& s = Image("koravi_selectm_obj0.bmp");
  // The panel is a light card (its texts are dark blue) with see-through rounded corners.
  EXPECT_EQ(Ink(s, {6, 6, 308, 228}), 308 * 228);
  EXPECT_GT(MeanLuma(s, {8, 8, 304, 224}), 190);
  EXPECT_EQ(s.Pixel(0, 0), 0u);
  EXPECT_EQ(s.Pixel(319, 239), 0u);
  // Clear marks: two different 44 x 40 badges.
  const Box cleared{324, 28, 44, 40}, fresh{368, 28, 44, 40};
  EXPECT_GT(Ink(s, cleared), 900);
  EXPECT_GT(Ink(s, fresh), 700);
  EXPECT_GT(Differences(s, cleared, s, fresh), 800);
  // Level bar: eight steps, each drawn, colours changing along the bar.
  for (int i = 0; i < 8; ++i) {
    EXPECT_GT(Ink(s, {16 + 32 * i, 240, 32, 32}), 600) << "step " << i;
    if (i > 0) {
      EXPECT_GT(Differences(s, {16 + 32 * i, 240, 32, 32}, s, {16 + 32 * (i - 1), 240, 32, 32}),
                400)
          << i;
    }
  }
  // The bar is cut at 32 x level: each step keeps clear of its cell's edge columns, so no
  // level shows part of the next step.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Ink(s, {16 + 32 * i, 240, 1, 32}) + Ink(s, {16 + 32 * i + 31, 240, 1, 32}), 0) << i;
  }
  // Level frame: a caption and the trough the bar is drawn into 24 pixels below its top,
  // see-through elsewhere so the panel shows around them.
  EXPECT_GT(Ink(s, {16, 272, 192, 22}), 100);
  EXPECT_GT(Ink(s, {20, 298, 184, 28}), 184 * 28 - 10);
  EXPECT_EQ(s.Pixel(16, 272), 0u);
  EXPECT_EQ(s.Pixel(207, 272), 0u);
  // The bar reaches eight cells but the frame spans six: the panel carries the whole trough
  // at (16, 152), where the frame (screen 32, 224) and the bar (screen 32, 248) land on it,
  // and where the frame's trough lies on it the two have the same pixels.
  EXPECT_EQ(KeyedDifferences(s, {16, 296, 192, 32}, s, {16, 152, 192, 32}), 0);
  // Past the frame, cells 7 and 8 of the panel's trough look like the frame's own cells.
  for (int i = 6; i < 8; ++i) {
    EXPECT_EQ(Differences(s, {16 + 32 * i + 4, 152, 16, 32}, s, {16 + 32 * 3 + 4, 296, 16, 32}), 0)
        << "trough cell " << i + 1;
  }
  // The badges are shapes over the panel: their corners are see-through.
  for (const Box& b : {cleared, fresh}) {
    EXPECT_EQ(s.Pixel(b.x, b.y), 0u) << b.x;
    EXPECT_EQ(s.Pixel(b.x + b.w - 1, b.y + b.h - 1), 0u) << b.x;
  }
  // The cut-outs do not reach into one another.
  EXPECT_EQ(Ink(s, {320, 0, 96, 28}), 0);
  EXPECT_EQ(Ink(s, {330, 72, 86, 160}), 0);
}

TEST_F(ArtworkTest, GeneratorWritesBitmapsThatDecodeToTheDrawnImages) {
  // Written by the generator during the build.
  const std::filesystem::path dir = KORAVI_ARTGEN_OUT;
  for (const ArtImage& art : AllArtwork()) {
    std::ifstream in(dir / "image" / art.file, std::ios::binary);
    ASSERT_TRUE(in) << art.file;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 54u) << art.file;
    EXPECT_EQ(bytes[28], 24) << art.file << " should be a 24-bit bitmap";
    Plane decoded;
    ASSERT_TRUE(platform::DecodeBitmap(bytes.data(), bytes.size(), &decoded)) << art.file;
    const Plane& drawn = Image(art.file);
    ASSERT_EQ(decoded.Width(), drawn.Width()) << art.file;
    ASSERT_EQ(decoded.Height(), drawn.Height()) << art.file;
    EXPECT_EQ(Differences(decoded, {0, 0, drawn.Width(), drawn.Height()}, drawn,
                          {0, 0, drawn.Width(), drawn.Height()}),
              0)
        << art.file;
  }
}

}  // namespace
}  // namespace koravi::artgen
