// Planes: clipping of every blit against both surfaces, colour keys, weighted blending.
#include <gtest/gtest.h>

#include "platform/plane.h"

namespace koravi::platform {
namespace {

// A w x h plane whose pixel (x, y) holds a colour unique to its position.
Plane Pattern(int32_t w, int32_t h) {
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
  EXPECT_FALSE(p.Create(0, 5));
  EXPECT_TRUE(p.Empty());
  EXPECT_FALSE(p.Create(-1, 5));
  EXPECT_FALSE(p.Create(100000, 100000));  // would be tens of gigabytes
  EXPECT_TRUE(p.Empty());
}

TEST(Plane, PixelAccessOutsideIsHarmless) {
  Plane p;
  p.Create(2, 2);
  p.SetPixel(-1, 0, 0xFFFFFF);
  p.SetPixel(2, 1, 0xFFFFFF);
  p.SetPixel(1, 1, 0x123456);
  EXPECT_EQ(p.Pixel(1, 1), 0x123456u);
  EXPECT_EQ(p.Pixel(5, 5), 0u);
  EXPECT_EQ(p.Pixel(0, 0), 0u);
}

TEST(Plane, FillRectClipsToPlane) {
  Plane p;
  p.Create(4, 4);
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
        int32_t sx = r.left + (x - c.x), sy = r.top + (y - c.y);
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
  dst.Blt(0, 0, src);
  EXPECT_EQ(dst.Pixel(0, 0), 0x112233u);
  EXPECT_EQ(dst.Pixel(1, 0), 0xABCDEFu);
  dst.Clear(0x112233);
  dst.Blt(0, 0, src, nullptr, false);  // opaque: the key colour is copied too
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
  src.ClearColorKey();
  dst.Clear(0x112233);
  dst.Blt(0, 0, src);
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
}

TEST(Plane, BlitOntoItselfWithOverlap) {
  Plane p = Pattern(3, 4);
  Plane original = p;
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

TEST(Plane, BlendBltWeighsEachChannel) {
  Plane src, dst;
  src.Create(2, 1);
  src.SetPixel(0, 0, Rgb(200, 100, 50));
  src.SetPixel(1, 0, 0);  // keyed
  src.SetColorKey(0);
  dst.Create(3, 1);
  dst.Clear(Rgb(100, 200, 250));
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
  const int32_t sw[3] = {-1000, INT32_MAX, 0};
  const int32_t dw[3] = {0, INT32_MAX, 0};
  dst.BlendBlt(0, 0, src, nullptr, sw, dw);
  EXPECT_EQ(dst.Pixel(0, 0), Rgb(0, 255, 0));
}

TEST(Plane, ColorrefConversion) {
  EXPECT_EQ(RgbFromColorref(0x7F), Rgb(127, 0, 0));
  EXPECT_EQ(RgbFromColorref(0x800000), Rgb(0, 0, 128));
}

}  // namespace
}  // namespace koravi::platform
