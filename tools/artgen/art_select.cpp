// Music select art. The background leaves room for the info panel at (16, 96), the song
// list plate at (418, 32) (204 x 416, cursor row at y 256), the comment line at (16, 368)
// and the status line at y 440. The parts image holds the pieces the screen cuts:
//   panel frame      (0, 0)     320 x 240  light card: the info texts are dark blue
//   cleared mark     (324, 28)  44 x 40
//   not-played mark  (368, 28)  44 x 40
//   level bar        (16, 240)  256 x 32   eight 32-pixel steps, cut to 32 x level
//   level frame      (16, 272)  192 x 56   "LEVEL" and the trough the bar fills
// The bar reaches 256 pixels (eight levels) but the frame only 192, so the whole eight-cell
// trough is also part of the panel, right under where the screen puts the bar; frame and
// panel carry the same pixels there, so the frame lies on the panel without a seam.
#include <cmath>

#include "artwork.h"

namespace koravi::artgen {

platform::Plane DrawSelectBack() {
  Canvas c(640, 480);
  c.Fill(VGradient(0, 480, {Hex(0x0B0C2C), Hex(0x17103C), Hex(0x0E0A24)}));
  for (int x = -480; x < 640; x += 32) c.Line(x, 480, x + 480, 0, 10, Solid(Hex(0x6050C0)), 0.035f);
  c.Glow(180, 220, 260, 200, Hex(0x3060E0), 0.28f);
  c.Glow(520, 240, 200, 260, Hex(0xB03090), 0.18f);
  // Heading.
  TextStyle head;
  head.size = 34;
  head.bold = 1.5f;
  head.slant = 0.15f;
  head.spacing = 3;
  head.outline = 2;
  head.outlineColor = Hex(0x060418);
  head.glow = 8;
  head.glowColor = Hex(0x2080FF);
  head.glowAlpha = 0.6f;
  DrawText(c, "MUSIC SELECT", 22, 26, head,
           VGradient(30, 66, {Hex(0xFFFFFF), Hex(0xA8ECFF), Hex(0x40A0FF)}));
  c.Line(20, 76, 392, 76, 2, HGradient(20, 392, {Hex(0x40D8FF), Hex(0xE040A0), Hex(0x0B0C2C)}));
  // Shadow of the info panel the screen draws at (16, 96).
  c.RoundRect(22, 103, 342, 343, 12, Solid(Hex(0x000004)), 0.55f);
  // Comment line at (16, 368), 24 high.
  DrawPanel(c, 10, 360, 342, 400, 8, Hex(0x6070D0), 0.75f);
  // Song list: 26 rows of 16 pixels from y 32; the cursor's song is on row 14.
  DrawPanel(c, 408, 22, 632, 458, 10, Hex(0x40D8FF), 0.8f);
  for (int r = 0; r < 26; ++r) {
    if (r % 2 == 0) c.Rect(414, 32 + 16 * r, 626, 48 + 16 * r, Solid(Hex(0x3040A0)), 0.12f);
  }
  c.RoundFrame(412, 253, 628, 275, 4, 2, HGradient(412, 628, {Hex(0xFFE060), Hex(0xFF8030)}));
  c.Polygon({{396, 256}, {408, 264}, {396, 272}},
            VGradient(256, 272, {Hex(0xFFF0A0), Hex(0xFF9030)}));
  // Status line under everything at y 440, and a keyboard strip along the bottom edge.
  c.Rect(0, 436, 400, 460, HGradient(0, 400, {Hex(0x000010), Hex(0x0B0C2C)}), 0.6f);
  for (int k = 0; k < 640 / 12; ++k) {
    c.Rect(k * 12 + 0.5f, 464, k * 12 + 11.5f, 480,
           VGradient(464, 480, {Hex(0xD8DCF8), Hex(0x9098C8)}), 0.85f);
    if (k % 7 != 2 && k % 7 != 6) c.Rect(k * 12 + 8, 464, k * 12 + 16, 473, Solid(Hex(0x141028)));
  }
  return c.ToPlane(false);
}

namespace {

void Star(Canvas& c, float cx, float cy, float ro, float ri, const Paint& p, float rot = 0) {
  std::vector<Point> pts;
  for (int i = 0; i < 10; ++i) {
    const float a = rot - 1.5707963f + i * 3.14159265f / 5;
    const float r = i % 2 ? ri : ro;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  c.Polygon(pts, p);
}

// The trough drawn once with hard edges, so that stamping it onto the opaque panel and onto
// the keyed frame gives the same pixels.
constexpr int kTroughW = 256, kTroughH = 32;

platform::Plane LevelTrough() {
  Canvas t(kTroughW, kTroughH);
  t.RoundRect(0, 0, kTroughW, kTroughH, 6, VGradient(0, kTroughH, {Hex(0x9AA0D0), Hex(0xB8BEE4)}));
  for (int i = 1; i < 8; ++i)
    t.Line(32 * i, 3, 32 * i, kTroughH - 3, 1, Solid(Hex(0xE0E4FF)), 0.8f);
  t.RoundFrame(0, 0, kTroughW, kTroughH, 6, 1, Solid(Hex(0x6A70A8)));
  return t.ToPlane(true);
}

// Copies the covered pixels of the first `width` columns of `src` to (x, y).
void Stamp(Canvas& c, const platform::Plane& src, int x, int y, int width) {
  for (int yy = 0; yy < src.Height(); ++yy)
    for (int xx = 0; xx < width; ++xx)
      if (const uint32_t px = src.Pixel(xx, yy)) c.Blend(x + xx, y + yy, Hex(px), 1);
}

void InfoPanel(Canvas& c) {
  c.RoundRect(0, 0, 320, 240, 12, VGradient(0, 240, {Hex(0x5A4AB0), Hex(0x2A6AD0)}));
  // The pale inside reaches to a 1-pixel foot: the song's path is drawn at y 228 in a 12-pixel
  // font, and its descenders go down to y 239.
  c.RoundRect(4, 4, 316, 239, 9, VGradient(4, 239, {Hex(0xF8F6FF), Hex(0xE4E8FF), Hex(0xD4DCFA)}));
  // Bands behind the title (y 64..88) and the best score line (y 188..212).
  c.Rect(6, 61, 314, 91, HGradient(6, 314, {Hex(0xC8D4FF), Hex(0xE8ECFF), Hex(0xC8D4FF)}));
  c.Rect(6, 185, 314, 215, HGradient(6, 314, {Hex(0xFFF0C8), Hex(0xFFF8E8), Hex(0xFFF0C8)}));
  c.Line(10, 30, 310, 30, 1, HGradient(10, 310, {Hex(0x8070D0), Hex(0xE4E8FF)}));
  c.Line(10, 224, 310, 224, 1, HGradient(10, 310, {Hex(0xE4E8FF), Hex(0x8070D0)}));
  c.RoundFrame(4, 4, 316, 239, 9, 1, Solid(Hex(0xFFFFFF)), 0.8f);
  // The screen puts the level frame at panel (16, 128) and the bar at (16, 152).
  Stamp(c, LevelTrough(), 16, 152, kTroughW);
}

void ClearedMark(Canvas& c, float x, float y) {
  c.RoundRect(x + 1, y + 1, x + 43, y + 39, 7,
              VGradient(y, y + 40, {Hex(0xFFF2A0), Hex(0xF0A820), Hex(0xB06010)}));
  c.RoundFrame(x + 1, y + 1, x + 43, y + 39, 7, 1.5f, Solid(Hex(0x6A3008)));
  Star(c, x + 22, y + 15, 11, 4.6f, VGradient(y + 4, y + 26, {Hex(0xFFFFFF), Hex(0xFFE860)}));
  TextStyle t;
  t.size = 10;
  t.bold = 0.6f;
  DrawTextCentered(c, "CLEAR", static_cast<int>(x + 22), static_cast<int>(y + 27), t,
                   Solid(Hex(0x5A2000)));
}

void NewMark(Canvas& c, float x, float y) {
  std::vector<Point> burst;
  for (int i = 0; i < 24; ++i) {
    const float a = i * 3.14159265f / 12;
    const float r = i % 2 ? 15.f : 20.f;
    burst.push_back({x + 22 + r * std::cos(a), y + 20 + r * 0.92f * std::sin(a)});
  }
  c.Polygon(burst, VGradient(y, y + 40, {Hex(0xFF80C0), Hex(0xE02070), Hex(0xA01050)}));
  c.Ellipse(x + 22, y + 20, 13, 12, Solid(Hex(0xFFFFFF)), 0.15f);
  TextStyle t;
  t.size = 13;
  t.bold = 0.8f;
  t.outline = 1;
  t.outlineColor = Hex(0x600030);
  DrawTextCentered(c, "NEW", static_cast<int>(x + 22), static_cast<int>(y + 13), t,
                   Solid(Hex(0xFFFFFF)));
}

void LevelBar(Canvas& c, float x, float y) {
  const Color ramp[] = {Hex(0x40E070), Hex(0x80E850), Hex(0xC8E840), Hex(0xFFD840),
                        Hex(0xFFA030), Hex(0xFF7030), Hex(0xF04050), Hex(0xD02090)};
  for (int i = 0; i < 8; ++i) {
    const float sx = x + i * 32;
    c.RoundRect(sx + 2, y + 3, sx + 30, y + 29, 5,
                VGradient(y + 3, y + 29,
                          {Mix(ramp[i], Hex(0xFFFFFF), 0.45f), ramp[i], Scale(ramp[i], 0.6f)}));
    c.RoundRect(sx + 5, y + 5, sx + 27, y + 13, 3, Solid(Hex(0xFFFFFF)), 0.35f);
    c.RoundFrame(sx + 2, y + 3, sx + 30, y + 29, 5, 1, Solid(Scale(ramp[i], 0.4f)));
  }
}

void LevelFrame(Canvas& c, float x, float y) {
  TextStyle t;
  t.size = 14;
  t.bold = 0.8f;
  t.spacing = 2;
  t.slant = 0.15f;
  DrawText(c, "LEVEL", static_cast<int>(x + 2), static_cast<int>(y + 5), t,
           VGradient(y + 5, y + 20, {Hex(0x6040C0), Hex(0x2A3A90)}));
  c.Line(x + 66, y + 14, x + 190, y + 14, 1,
         HGradient(x + 66, x + 190, {Hex(0x6040C0), Hex(0xD4DCFA)}));
  // The first six cells of the trough under the bar (drawn 24 pixels below the frame's top).
  Stamp(c, LevelTrough(), static_cast<int>(x), static_cast<int>(y) + 24, 192);
}

}  // namespace

platform::Plane DrawSelectParts() {
  Canvas c(416, 336);
  InfoPanel(c);
  ClearedMark(c, 324, 28);
  NewMark(c, 368, 28);
  LevelBar(c, 16, 240);
  LevelFrame(c, 16, 272);
  return c.ToPlane(true);
}

}  // namespace koravi::artgen
