// Planes: clipping of every blit against both surfaces, colour keys, weighted blending.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/plane.h"

namespace koravi::platform {
namespace {

// A w x h plane whose pixel (x, y) holds a colour unique to its position.
Plane Pattern(int32_t w, int32_t h) {
  // Blue is 0x40 in every pixel, so none is black, and a copied pixel can be told from an
  // untouched one or from key 0. Positions stay unique while x + 1 and y + 1 fit in a byte.
  Plane p;
  p.Create(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p.SetPixel(x, y, Rgb(x + 1, y + 1, 0x40));
  return p;
}

TEST(Plane, CreateIsBlackWithoutKeyAndRejectsBadSizes) {
  Plane p;
  ASSERT_TRUE(p.Create(4, 3));
  EXPECT_EQ(p.Width(), 4);
  EXPECT_EQ(p.Height(), 3);
  EXPECT_FALSE(p.HasColorKey());
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(p.Pixel(x, y), 0u);
  // The plane held 4 x 3 pixels before; a refused Create leaves it empty rather than with its old
  // content.
  EXPECT_FALSE(p.Create(0, 5));
  EXPECT_TRUE(p.Empty());
  EXPECT_FALSE(p.Create(-1, 5));
  // Ten thousand million pixels of four bytes; the pixel count alone does not fit in 32 bits.
  EXPECT_FALSE(p.Create(100000, 100000));  // would be tens of gigabytes
  EXPECT_TRUE(p.Empty());
}

TEST(Plane, PixelAccessOutsideIsHarmless) {
  Plane p;
  p.Create(2, 2);
  p.SetPixel(-1, 0, 0xFFFFFF);
  // Without a check on x, this would be index 1 * 2 + 2 = 4, one past the end of the four pixels.
  p.SetPixel(2, 1, 0xFFFFFF);
  p.SetPixel(1, 1, 0x123456);
  EXPECT_EQ(p.Pixel(1, 1), 0x123456u);
  EXPECT_EQ(p.Pixel(5, 5), 0u);
  EXPECT_EQ(p.Pixel(0, 0), 0u);
}

TEST(Plane, FillRectClipsToPlane) {
  Plane p;
  p.Create(4, 4);
  // Right and bottom are exclusive, so after clipping this fills columns 0 and 1 of rows 2 and 3.
  p.FillRect({-3, 2, 2, 99}, 0xFF0000);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(p.Pixel(x, y), (x < 2 && y >= 2) ? 0xFF0000u : 0u) << x << "," << y;
  p.Clear(0x00FF00);
  EXPECT_EQ(p.Pixel(3, 0), 0x00FF00u);
  p.FillRect({INT32_MAX - 1, 0, INT32_MAX, 4}, 0xFF);  // far outside: nothing, no overflow
  p.FillRect({3, 3, 1, 1}, 0xFF);                      // inverted: nothing
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(p.Pixel(x, y), 0x00FF00u);
}

// With hasRect false, the blit gets a null rectangle, which stands for the whole source, and rect
// is ignored.
struct BltCase {
  const char* name;
  int32_t x, y;
  bool hasRect;
  Rect rect;
};

// Each case blits a 4x4 pattern onto an 6x5 black plane; the expected result is computed
// pixel by pixel from the definition: dst(x + i, y + j) = src(rect.left + i, rect.top + j)
// for every source pixel inside both planes.
TEST(Plane, BltClipsAgainstBothPlanes) {
  const BltCase cases[] = {
      {"inside", 1, 1, false, {}},
      {"left-top outside", -2, -3, false, {}},
      {"right-bottom outside", 4, 3, false, {}},
      {"sub-rectangle", 2, 0, true, {1, 1, 3, 4}},
      {"rectangle past the source", 0, 0, true, {-2, -1, 9, 9}},
      {"all outside", 50, 50, false, {}},
      {"inverted rectangle", 0, 0, true, {3, 3, 1, 1}},
  };
  const Plane src = Pattern(4, 4);
  for (const BltCase& c : cases) {
    Plane dst;
    dst.Create(6, 5);
    dst.Blt(c.x, c.y, src, c.hasRect ? &c.rect : nullptr, false);
    Rect r = c.hasRect ? c.rect : Rect{0, 0, 4, 4};
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        // The definition turned round to ask which source pixel lands here. For "sub-rectangle",
        // target (3, 2) gives 1 + (3 - 2) = 2 and 1 + (2 - 0) = 3, so it must show source pixel
        // (2, 3).
        int32_t sx = r.left + (x - c.x), sy = r.top + (y - c.y);
        // Clipping the rectangle does not move its anchor. In "rectangle past the source" the
        // corner (-2, -1) sits at (0, 0), so source pixel (0, 0) appears at (2, 1). An inverted
        // rectangle leaves an empty range, and nothing is drawn.
        bool inside = sx >= std::max(r.left, 0) && sx < std::min(r.right, 4) &&
                      sy >= std::max(r.top, 0) && sy < std::min(r.bottom, 4);
        EXPECT_EQ(dst.Pixel(x, y), inside ? src.Pixel(sx, sy) : 0u)
            << c.name << " " << x << "," << y;
      }
  }
}

TEST(Plane, ColorKeySkipsOnlyKeyedPixelsWhenAsked) {
  Plane src;
  src.Create(2, 1);
  src.SetPixel(0, 0, 0x000000);
  src.SetPixel(1, 0, 0xABCDEF);
  src.SetColorKey(0);
  Plane dst;
  dst.Create(2, 1);
  dst.Clear(0x112233);
  // The short form takes the whole source and honours the key.
  dst.Blt(0, 0, src);
  EXPECT_EQ(dst.Pixel(0, 0), 0x112233u);
  EXPECT_EQ(dst.Pixel(1, 0), 0xABCDEFu);
  dst.Clear(0x112233);
  dst.Blt(0, 0, src, nullptr, false);  // opaque: the key colour is copied too
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
  // With the key gone, the same short call now copies the black pixel.
  src.ClearColorKey();
  dst.Clear(0x112233);
  dst.Blt(0, 0, src);
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
}

TEST(Plane, BlitOntoItselfWithOverlap) {
  Plane p = Pattern(3, 4);
  Plane original = p;
  // Copying rows from the top down in place would spread row 0 over the whole plane, because each
  // row would be overwritten before it is read.
  p.Blt(0, 1, p, nullptr, false);  // shift down by one row
  for (int32_t y = 1; y < 4; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(p.Pixel(x, y), original.Pixel(x, y - 1));
}

TEST(Plane, EmptySourceDrawsNothing) {
  Plane empty, dst;
  dst.Create(2, 2);
  dst.Clear(0x010203);
  dst.Blt(0, 0, empty);
  const int32_t w[3] = {256, 256, 256};
  dst.BlendBlt(0, 0, empty, nullptr, w, w);
  EXPECT_EQ(dst.Pixel(1, 1), 0x010203u);
}

// Whoever keeps a plane's picture in step with its own drawing relies on the stamp: every
// kind of write must give a stamp never seen before, reads must leave it, and a copy shows its
// source's (it holds the same pixels).
TEST(Plane, EveryWriteGivesANewWriteStampAndReadsKeepIt) {
  Plane src;
  ASSERT_TRUE(src.Create(4, 4));
  src.SetColorKey(0);
  const int32_t weights[3] = {128, 128, 128};
  const Rect part{0, 0, 2, 2};
  struct Write {
    const char* name;
    void (*write)(Plane&, const Plane&, const int32_t*, const Rect&);
  };
  const Write writes[] = {
      {"Create", [](Plane& p, const Plane&, const int32_t*, const Rect&) { (void)p.Create(8, 8); }},
      {"Clear", [](Plane& p, const Plane&, const int32_t*, const Rect&) { p.Clear(1); }},
      {"FillRect", [](Plane& p, const Plane&, const int32_t*, const Rect& r) { p.FillRect(r, 2); }},
      {"SetPixel",
       [](Plane& p, const Plane&, const int32_t*, const Rect&) { p.SetPixel(1, 1, 3); }},
      {"opaque Blt", [](Plane& p, const Plane& s, const int32_t*,
                        const Rect&) { p.Blt(1, 1, s, nullptr, false); }},
      {"keyed Blt", [](Plane& p, const Plane& s, const int32_t*, const Rect&) { p.Blt(0, 0, s); }},
      {"Blt onto itself",
       [](Plane& p, const Plane&, const int32_t*, const Rect& r) { p.Blt(1, 0, p, &r, false); }},
      {"BlendBlt", [](Plane& p, const Plane& s, const int32_t* w,
                      const Rect& r) { p.BlendBlt(2, 2, s, &r, w, w); }},
      {"writable Pixels",
       [](Plane& p, const Plane&, const int32_t*, const Rect&) { p.Pixels()[0] = 4; }},
      {"Release", [](Plane& p, const Plane&, const int32_t*, const Rect&) { p.Release(); }},
  };
  Plane plane;
  ASSERT_TRUE(plane.Create(8, 8));
  std::vector<uint64_t> seen{src.WriteStamp(), plane.WriteStamp()};
  for (const Write& w : writes) {
    SCOPED_TRACE(w.name);
    w.write(plane, src, weights, part);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), plane.WriteStamp()), 0);
    seen.push_back(plane.WriteStamp());
  }
  ASSERT_TRUE(plane.Create(8, 8));
  const uint64_t before = plane.WriteStamp();
  const Plane& reader = plane;
  EXPECT_EQ(reader.Pixels()[0], 0u);
  EXPECT_EQ(plane.Pixel(0, 0), 0u);
  src.Blt(0, 0, plane);  // plane is only the source
  plane.SetColorKey(5);
  EXPECT_EQ(plane.WriteStamp(), before);
  const Plane copy = plane;
  EXPECT_EQ(copy.WriteStamp(), before);
}

TEST(Plane, BlendBltWeighsEachChannel) {
  Plane src, dst;
  src.Create(2, 1);
  src.SetPixel(0, 0, Rgb(200, 100, 50));
  src.SetPixel(1, 0, 0);  // keyed
  src.SetColorKey(0);
  dst.Create(3, 1);
  dst.Clear(Rgb(100, 200, 250));
  // Weights are in 256ths, one each for red, green and blue. The two sides need not add up to 256:
  // red uses 175 + 79 = 254, while green uses both at full weight, and 100 + 200 is cut to 255.
  const int32_t sw[3] = {175, 256, 0};
  const int32_t dw[3] = {79, 256, 128};
  dst.BlendBlt(1, 0, src, nullptr, sw, dw);
  // red (200*175 + 100*79)/256 = 167; green saturates; blue 250*128/256 = 125.
  EXPECT_EQ(dst.Pixel(1, 0), Rgb(167, 255, 125));
  EXPECT_EQ(dst.Pixel(2, 0), Rgb(100, 200, 250));  // keyed pixel left alone
  EXPECT_EQ(dst.Pixel(0, 0), Rgb(100, 200, 250));
}

TEST(Plane, BlendBltClampsNegativeAndHugeWeights) {
  Plane src, dst;
  src.Create(1, 1);
  src.SetPixel(0, 0, Rgb(255, 255, 255));
  dst.Create(1, 1);
  dst.Clear(Rgb(255, 255, 255));
  // Red falls below zero and becomes 0. Green's products are far beyond 32 bits and must end at
  // 255 instead of wrapping round.
  const int32_t sw[3] = {-1000, INT32_MAX, 0};
  const int32_t dw[3] = {0, INT32_MAX, 0};
  dst.BlendBlt(0, 0, src, nullptr, sw, dw);
  EXPECT_EQ(dst.Pixel(0, 0), Rgb(0, 255, 0));
}

// The blits against their definition, pixel by pixel, on every row loop: random planes, keys,
// weights, rectangles and positions (odd widths, clipping on every side, blits onto the plane
// itself). Source pixels come from a few colours so that keyed runs of every length occur,
// plus the key with its unused top byte set, which is not the key.
class PlaneBlitPaths : public ::testing::TestWithParam<BlitPath> {
 protected:
  void SetUp() override {
    if (!BlitPathAvailable(GetParam())) GTEST_SKIP() << "this CPU lacks these row loops";
    SetBlitPath(GetParam());
  }
  // The choice of row loop is shared by the whole process, so it is put back for the tests that
  // follow; asking for kAvx2 gives the fastest loop this CPU has.
  void TearDown() override { SetBlitPath(BlitPath::kAvx2); }
};

// With self set, dst is both source and destination and src takes no part in the blit. An absent
// rect is passed as null; useKey matters to Blt only.
struct BlitTrial {
  Plane dst, src;
  bool self = false;
  int32_t x = 0, y = 0;
  std::optional<Rect> rect;
  bool useKey = true;
  int32_t sw[3] = {}, dw[3] = {};
};

uint32_t RandomPixel(std::mt19937& rng, uint32_t key) {
  switch (rng() % 6) {
    case 0:
    case 1: return key;
    case 2: return key | 0xFF000000u;
    case 3: return 0xFFFFFF;
    default: return rng() & 0xFFFFFF;
  }
}

int32_t RandomWeight(std::mt19937& rng) {
  switch (rng() % 8) {
    case 0: return 256;
    case 1: return 0;
    case 2: return static_cast<int32_t>(rng() % 65536) - 32768;  // all of 16 bits
    case 3: return (rng() % 2) ? 32767 : -32768;
    // 32768 is one more than a signed 16-bit lane holds; a loop that merely cut it down would use
    // -32768 instead.
    case 4: return (rng() % 2) ? 32768 : INT32_MIN;  // beyond 16 bits
    default: return static_cast<int32_t>(rng() % 900) - 300;
  }
}

// All choices come from one generator in a fixed order, so a trial number always names the same
// trial. Adding or moving a draw changes every trial after it.
BlitTrial MakeTrial(std::mt19937& rng) {
  BlitTrial t;
  const uint32_t key = (rng() % 2) ? 0 : (rng() & 0xFFFFFF);
  const int32_t sw = 1 + rng() % 37, sh = 1 + rng() % 9;
  // With equal widths and x = 0, the end of one row is followed directly by the start of the next
  // in both planes, so a blit may treat several rows as one run.
  const bool sameWidth = rng() % 4 == 0;  // rows that run on into each other
  const int32_t dw = sameWidth ? sw : 1 + rng() % 41, dh = 1 + rng() % 11;
  t.src.Create(sw, sh);
  t.dst.Create(dw, dh);
  for (int32_t i = 0; i < sw * sh; ++i) t.src.Pixels()[i] = RandomPixel(rng, key);
  for (int32_t i = 0; i < dw * dh; ++i) t.dst.Pixels()[i] = rng() & 0xFFFFFF;
  if (rng() % 3) t.src.SetColorKey(key);
  t.self = rng() % 6 == 0;
  if (t.self) {
    t.dst = t.src;  // the source plane as destination too
    if (t.src.HasColorKey()) t.dst.SetColorKey(key);
  }
  const int32_t w = t.self ? sw : dw, h = t.self ? sh : dh;
  if (sameWidth && !t.self && rng() % 2) {
    t.x = 0;
    // Gives -h to h, so the source slides from wholly above the plane to wholly below it.
    t.y = static_cast<int32_t>(rng() % (2 * h + 1)) - h;
  } else {
    // For w = 10 this gives -14 to 14, which includes positions entirely off either side.
    t.x = static_cast<int32_t>(rng() % (2 * w + 9)) - w - 4;
    t.y = static_cast<int32_t>(rng() % (2 * h + 5)) - h - 2;
    if (rng() % 2) {
      // Each edge is drawn on its own from -3 to n + 3, so empty, inverted and overhanging
      // rectangles all occur.
      auto coord = [&](int32_t n) { return static_cast<int32_t>(rng() % (n + 7)) - 3; };
      t.rect = Rect{coord(sw), coord(sh), coord(sw), coord(sh)};
    }
  }
  t.useKey = rng() % 4 != 0;
  for (int c = 0; c < 3; ++c) {
    t.sw[c] = RandomWeight(rng);
    t.dw[c] = RandomWeight(rng);
  }
  return t;
}

// The definition: every source pixel (as it was before the blit) that lands inside the
// destination, skipping keyed ones where the key applies.
Plane ExpectedBlit(const BlitTrial& t, bool blend) {
  // A copy, because the destination may be the source too. For the same reason this function has
  // to run before the blit under test changes t.dst.
  const Plane src = t.self ? t.dst : t.src;
  Plane out = t.dst;
  const Rect r = t.rect ? *t.rect : Rect{0, 0, src.Width(), src.Height()};
  for (int32_t sy = std::max(r.top, 0); sy < std::min(r.bottom, src.Height()); ++sy)
    for (int32_t sx = std::max(r.left, 0); sx < std::min(r.right, src.Width()); ++sx) {
      const int32_t dx = t.x + sx - r.left, dy = t.y + sy - r.top;
      if (dx < 0 || dy < 0 || dx >= out.Width() || dy >= out.Height()) continue;
      const uint32_t v = src.Pixels()[sy * src.Width() + sx];
      // Blending honours the key whatever useKey says. All 32 bits are compared, so a pixel that
      // differs from the key only in its top byte is drawn.
      if ((blend || t.useKey) && src.HasColorKey() && v == src.ColorKey()) continue;
      // Each source pixel has its own target, so d still holds the value from before the blit when
      // it is blended.
      uint32_t& d = out.Pixels()[dy * out.Width() + dx];
      if (!blend) {
        d = v;
        continue;
      }
      uint32_t o = 0;
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        // Two products of 255 with weights near the 32-bit limits need 64 bits.
        const int64_t sum =
            int64_t{(v >> shift) & 0xFF} * t.sw[c] + int64_t{(d >> shift) & 0xFF} * t.dw[c];
        // Division rounds towards zero and a shift would round down, but they differ only for
        // negative sums, which end at 0 either way.
        o |= static_cast<uint32_t>(std::clamp<int64_t>(sum / 256, 0, 255)) << shift;
      }
      d = o;
    }
  return out;
}

// An empty result means that the planes agree; otherwise it names the first differing pixel in row
// order.
std::string FirstDifference(const Plane& got, const Plane& want) {
  for (int32_t y = 0; y < want.Height(); ++y)
    for (int32_t x = 0; x < want.Width(); ++x)
      if (got.Pixel(x, y) != want.Pixel(x, y))
        return "at " + std::to_string(x) + "," + std::to_string(y) + " got " +
               std::to_string(got.Pixel(x, y)) + " want " + std::to_string(want.Pixel(x, y));
  return {};
}

TEST_P(PlaneBlitPaths, BltAndBlendBltMatchTheirDefinitionOnRandomPlanes) {
  // The fixed seed makes a reported trial number repeatable, and every row loop gets the same
  // trials.
  std::mt19937 rng(20261218);
  for (int trial = 0; trial < 3000; ++trial) {
    for (bool blend : {false, true}) {
      BlitTrial t = MakeTrial(rng);
      const Plane want = ExpectedBlit(t, blend);
      const Rect* rect = t.rect ? &*t.rect : nullptr;
      // This has to be a reference: with a copy, a blit onto itself would no longer overlap and
      // the test would miss what it is for.
      const Plane& src = t.self ? t.dst : t.src;
      if (blend)
        t.dst.BlendBlt(t.x, t.y, src, rect, t.sw, t.dw);
      else
        t.dst.Blt(t.x, t.y, src, rect, t.useKey);
      const std::string diff = FirstDifference(t.dst, want);
      ASSERT_TRUE(diff.empty()) << "trial " << trial << (blend ? " blend" : " blit")
                                << (t.self ? " onto itself" : "") << " " << diff;
    }
  }
}

TEST_P(PlaneBlitPaths, FillRectAndClearMatchTheirDefinitionOnRandomRectangles) {
  std::mt19937 rng(4711);
  for (int trial = 0; trial < 2000; ++trial) {
    const int32_t w = 1 + rng() % 41, h = 1 + rng() % 7;
    Plane p;
    p.Create(w, h);
    for (int32_t i = 0; i < w * h; ++i) p.Pixels()[i] = rng();
    const uint32_t colour = rng();  // the top byte is dropped
    const bool whole = rng() % 5 == 0;
    auto coord = [&](int32_t n) { return static_cast<int32_t>(rng() % (n + 9)) - 4; };
    Rect r = whole ? Rect{0, 0, w, h} : Rect{coord(w), coord(h), coord(w), coord(h)};
    // Makes rows that are filled from edge to edge, with the right side up to two pixels past the
    // plane. A whole-plane trial ignores r, so changing it there does no harm.
    if (rng() % 4 == 0) r.left = 0, r.right = w + static_cast<int32_t>(rng() % 3);  // whole rows
    Plane want = p;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (whole || (x >= r.left && x < r.right && y >= r.top && y < r.bottom))
          want.Pixels()[y * w + x] = colour & 0xFFFFFF;
    if (whole)
      p.Clear(colour);
    else
      p.FillRect(r, colour);
    const std::string diff = FirstDifference(p, want);
    ASSERT_TRUE(diff.empty()) << "trial " << trial << (whole ? " clear " : " fill ") << diff;
  }
}

// Blits onto the plane itself within one row band, both ways, the shortest distances the
// vector loop could get wrong by reading pixels it has just written.
TEST_P(PlaneBlitPaths, KeyedAndBlendedBlitOntoItselfReadTheSourceAsItWas) {
  // Moving right is the harder direction for a loop running left to right. Each distance is
  // shorter than the 8 pixels of an AVX2 register, so one step can overlap what the last one
  // wrote.
  for (int32_t shift : {-5, -1, 1, 2, 3, 4, 7}) {
    for (bool blend : {false, true}) {
      // 19 columns are two AVX2 steps of 8 and a rest of 3, so the tail of the row is covered too.
      Plane p = Pattern(19, 2);
      p.SetPixel(6, 0, 0);
      p.SetPixel(7, 1, 0);
      p.SetColorKey(0);
      const Plane before = p;
      const int32_t sw[3] = {128, 128, 128}, dw[3] = {128, 128, 128};
      if (blend)
        p.BlendBlt(shift, 0, p, nullptr, sw, dw);
      else
        p.Blt(shift, 0, p);
      for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 19; ++x) {
          const int32_t sx = x - shift;
          // Starts as the old pixel, which stays where the source is keyed or lies outside the
          // plane. With shift 2, (8, 0) would take the keyed (6, 0) and so keeps its own colour.
          uint32_t want = before.Pixel(x, y);
          if (sx >= 0 && sx < 19 && before.Pixel(sx, y) != 0) {
            const uint32_t v = before.Pixel(sx, y);
            // Weights of 128 on both sides are a plain average. With shift 2, red at (9, 0) is (8
            // + 10) / 2 = 9.
            want = blend ? Rgb((((v >> 16) & 0xFF) + ((want >> 16) & 0xFF)) / 2,
                               (((v >> 8) & 0xFF) + ((want >> 8) & 0xFF)) / 2,
                               ((v & 0xFF) + (want & 0xFF)) / 2)
                         : v;
          }
          EXPECT_EQ(p.Pixel(x, y), want)
              << (blend ? "blend" : "blit") << " shift " << shift << " at " << x << "," << y;
        }
    }
  }
}

// A sprite-like source: each row all key, all opaque, one opaque run between key pixels, two
// runs, or a random mix, so that keyed blits meet rows of every shape, in bands of every
// height, including more changes of shape than a keyed blit keeps bands for.
Plane SpriteRows(std::mt19937& rng, int32_t w, int32_t h, uint32_t key) {
  Plane p;
  p.Create(w, h);
  int32_t kind = 0, a = 0, b = 0, c = 0;
  const uint32_t repeat = 1 + rng() % 3;  // rows keep their shape for a while, or not at all
  for (int32_t y = 0; y < h; ++y) {
    if (y == 0 || rng() % repeat == 0) {
      kind = static_cast<int32_t>(rng() % 5);
      a = static_cast<int32_t>(rng() % w);
      b = a + static_cast<int32_t>(rng() % (w - a)) + 1;
      c = static_cast<int32_t>(rng() % w);
    }
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t colour = Rgb(x + 1, y + 1, 0x40);
      bool opaque = false;
      switch (kind) {
        case 0: opaque = false; break;
        case 1: opaque = true; break;
        case 2: opaque = x >= a && x < b; break;
        case 3: opaque = (x >= a && x < b) || x == c; break;
        default: opaque = rng() % 2 == 0;
      }
      p.Pixels()[y * w + x] = opaque ? colour : key;
    }
  }
  p.SetColorKey(key);
  return p;
}

// A keyed blit may learn where a source rectangle's key pixels lie and use that the next
// times; whatever happens to the source in between (a write of any kind, a new key, the key
// cleared), each blit must still give the definition's pixels. Each trial blits one
// rectangle (cutting rows anywhere, or all of the source) four times, with one change to the
// source before the third.
TEST_P(PlaneBlitPaths, RepeatedKeyedBlitsMatchTheDefinitionThroughWritesAndKeyChanges) {
  struct Change {
    const char* name;
    void (*apply)(Plane& src, std::mt19937& rng);
  };
  static const Change changes[] = {
      {"nothing", [](Plane&, std::mt19937&) {}},
      {"SetPixel to the key and from it",
       [](Plane& p, std::mt19937& rng) {
         for (int i = 0; i < 3; ++i) {
           const int32_t x = rng() % p.Width(), y = rng() % p.Height();
           p.SetPixel(x, y, p.Pixel(x, y) == p.ColorKey() ? 0xFFFFFF : p.ColorKey());
         }
       }},
      {"FillRect with the key",
       [](Plane& p, std::mt19937& rng) {
         p.FillRect({0, static_cast<int32_t>(rng() % p.Height()), p.Width() / 2 + 1, p.Height()},
                    p.ColorKey());
       }},
      {"FillRect opaque",
       [](Plane& p, std::mt19937& rng) {
         p.FillRect({static_cast<int32_t>(rng() % p.Width()), 0, p.Width(), p.Height() / 2 + 1},
                    0x123456);
       }},
      {"writable Pixels",
       [](Plane& p, std::mt19937&) {
         uint32_t* px = p.Pixels();
         for (int32_t i = 0; i < p.Width() * p.Height(); i += 3) px[i] ^= 0x010101;
       }},
      {"blitted into",
       [](Plane& p, std::mt19937& rng) {
         const Plane other = SpriteRows(rng, p.Width(), p.Height(), 0x777777);
         p.Blt(1, 1, other, nullptr, false);
       }},
      {"blitted onto itself", [](Plane& p, std::mt19937&) { p.Blt(1, 0, p, nullptr, false); }},
      {"another key", [](Plane& p, std::mt19937&) { p.SetColorKey(p.Pixel(0, 0)); }},
      {"key cleared", [](Plane& p, std::mt19937&) { p.ClearColorKey(); }},
      {"key cleared and set again",
       [](Plane& p, std::mt19937&) {
         const uint32_t key = p.ColorKey();
         p.ClearColorKey();
         p.SetColorKey(key);
       }},
  };
  std::mt19937 rng(9001);
  for (int trial = 0; trial < 150; ++trial) {
    for (const Change& change : changes) {
      const uint32_t key = (rng() % 2) ? 0 : (rng() & 0xFFFFFF);
      BlitTrial t;
      t.src = SpriteRows(rng, 1 + rng() % 70, 1 + rng() % 20, key);
      t.dst.Create(1 + rng() % 90, 1 + rng() % 30);
      const int32_t sw = t.src.Width(), sh = t.src.Height();
      if (rng() % 3) {
        const int32_t l = rng() % sw, tp = rng() % sh;
        t.rect = Rect{l - static_cast<int32_t>(rng() % 2), tp,
                      l + 1 + static_cast<int32_t>(rng() % (sw - l + 1)),
                      tp + 1 + static_cast<int32_t>(rng() % (sh - tp + 1))};
      }
      t.x = static_cast<int32_t>(rng() % (t.dst.Width() + 4)) - 3;
      t.y = static_cast<int32_t>(rng() % (t.dst.Height() + 4)) - 3;
      for (int round = 0; round < 4; ++round) {
        if (round == 2) change.apply(t.src, rng);
        // A fresh destination each time, so a pixel the blit misses cannot be there already.
        for (int32_t i = 0; i < t.dst.Width() * t.dst.Height(); ++i) t.dst.Pixels()[i] = rng();
        const Plane want = ExpectedBlit(t, false);
        t.dst.Blt(t.x, t.y, t.src, t.rect ? &*t.rect : nullptr);
        const std::string diff = FirstDifference(t.dst, want);
        ASSERT_TRUE(diff.empty()) << "trial " << trial << " after " << change.name << ", blit "
                                  << round + 1 << " " << diff;
      }
    }
  }
}

// More rectangles of one sheet than a keyed blit keeps shapes for, each blitted in turn over
// and over, and after the sheet is rewritten: every blit as the definition has it.
TEST_P(PlaneBlitPaths, ManyRectanglesOfOneSheetBlittedInTurn) {
  std::mt19937 rng(77);
  BlitTrial t;
  t.src = SpriteRows(rng, 48, 40, 0);
  t.dst.Create(64, 48);
  std::vector<Rect> rects;
  for (int32_t y = 0; y + 5 <= 40; y += 5)
    for (int32_t x = 0; x + 6 <= 48; x += 6) rects.push_back({x, y, x + 6, y + 5});
  for (int round = 0; round < 6; ++round) {
    if (round == 3) t.src = SpriteRows(rng, 48, 40, 0);  // new pixels, shapes of the old
    for (size_t i = 0; i < rects.size(); ++i) {
      t.rect = rects[(i * 7 + round) % rects.size()];
      t.x = static_cast<int32_t>(rng() % 60);
      t.y = static_cast<int32_t>(rng() % 44);
      const Plane want = ExpectedBlit(t, false);
      t.dst.Blt(t.x, t.y, t.src, &*t.rect);
      const std::string diff = FirstDifference(t.dst, want);
      ASSERT_TRUE(diff.empty()) << "round " << round << " rectangle " << i << " " << diff;
    }
  }
}

// The result becomes part of a test name, where GoogleTest allows only letters, digits and
// underscores.
const char* PathName(BlitPath path) {
  switch (path) {
    case BlitPath::kAvx2: return "Avx2";
    case BlitPath::kSse2: return "Sse2";
    case BlitPath::kPlain: return "Plain";
  }
  return "?";
}

// Runs every TEST_P above once for each loop; SetUp skips those this CPU cannot run.
INSTANTIATE_TEST_SUITE_P(EveryRowLoop, PlaneBlitPaths,
                         ::testing::Values(BlitPath::kAvx2, BlitPath::kSse2, BlitPath::kPlain),
                         [](const ::testing::TestParamInfo<BlitPath>& param) {
                           return PathName(param.param);
                         });

TEST(Plane, BlitPathFallsBackToWhatTheCpuHas) {
  EXPECT_TRUE(BlitPathAvailable(BlitPath::kPlain));
  SetBlitPath(BlitPath::kPlain);
  EXPECT_EQ(CurrentBlitPath(), BlitPath::kPlain);
  // Asking for a loop the CPU lacks is allowed and settles on a slower one. The checks below work
  // backwards from the outcome: anything but kAvx2 means AVX2 is missing, and kPlain means SSE2 is
  // missing as well.
  SetBlitPath(BlitPath::kAvx2);
  const BlitPath fastest = CurrentBlitPath();
  EXPECT_TRUE(BlitPathAvailable(fastest));
  if (fastest != BlitPath::kAvx2) {
    EXPECT_FALSE(BlitPathAvailable(BlitPath::kAvx2));
  }
  if (fastest == BlitPath::kPlain) {
    EXPECT_FALSE(BlitPathAvailable(BlitPath::kSse2));
  }
}

TEST(Plane, ColorrefConversion) {
  // A Windows colour value keeps red in its lowest byte and blue in its third, the reverse of the
  // plane's order.
  EXPECT_EQ(RgbFromColorref(0x7F), Rgb(127, 0, 0));
  EXPECT_EQ(RgbFromColorref(0x800000), Rgb(0, 0, 128));
}

}  // namespace
}  // namespace koravi::platform
