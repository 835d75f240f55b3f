// Result screen art and the small play-screen font.
//   resultobj: graph bands (0, 100 b) 400 x 100 for b = 0 (70 % and more), 1, 2, rows 0-49
//   the bar (its top row at the bar's top), rows 50-99 its reflection; judgment marks
//   (572 + 16 c, 0) 12 x 400 for GREAT, GOOD, MISS, one mark every 4 rows; the column frame
//   (620, 0) 12 x 400; banners cleared (0, 310) 420 x 52, failed (0, 365) 420 x 52, aborted
//   (0, 420) 440 x 52.
//   result_moji2 (opaque, on the panel colour): GREAT (0, 0), GOOD (0, 24), MISS (0, 48),
//   SCORE (0, 72) 80 x 24; max great combo (0, 96) 80 x 32; max combo (0, 128) 80 x 12;
//   best heading (0, 144) 80 x 18; new record (0, 176) 128 x 20; digits 16 x 20, 0-4 at
//   x 80 + 16 d, y 0 and 5-9 at the same x, y 32.
//   resultbg: the table behind those labels is the same flat panel colour.
//   font: 12 x 12 glyphs on a 16-pixel grid: A-J row 0, K-T row 16, U-Z then . @ & % row 32,
//   digits row 48.
#include <algorithm>
#include <cmath>

#include "artwork.h"

namespace koravi::artgen {
namespace {

const Color kBand[3][2] = {
    {Hex(0x90F8FF), Hex(0x1870F0)}, {Hex(0xFFF0A0), Hex(0xF08020)}, {Hex(0xFF98B0), Hex(0xB01038)}};
const Color kMark[3] = {Hex(0x60E8FF), Hex(0x70F070), Hex(0xFF4060)};

void GraphBands(Canvas& c) {
  for (int b = 0; b < 3; ++b) {
    for (int y = 0; y < 100; ++y) {
      Color col;
      if (y < 50) {
        col = Mix(kBand[b][0], kBand[b][1], y / 49.f);
        if (y == 0) col = Mix(col, Hex(0xFFFFFF), 0.6f);
      } else {
        col = Scale(Mix(kBand[b][1], kBand[b][0], (y - 50) / 60.f), 0.55f - (y - 50) * 0.007f);
      }
      for (int x = 0; x < 400; ++x) {
        const float edge = (x % 4 == 3) ? 0.55f : (x % 4 == 0 ? 1.1f : 1.f);
        c.Blend(x, 100 * b + y, Scale(col, edge), 1);
      }
    }
  }
}

void JudgeMarks(Canvas& c) {
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 12; ++x) {
        const float across = 1 - std::fabs(x - 5.5f) / 7.f;
        float shade = 0.55f + 0.55f * across;
        if (y % 4 == 3) shade *= 0.45f;
        c.Blend(572 + 16 * k + x, y, Scale(Mix(kMark[k], Hex(0xFFFFFF), across * 0.35f), shade), 1);
      }
}

void ColumnFrame(Canvas& c) {
  c.Rect(620, 0, 632, 400, Solid(Hex(0x0A0C24)));
  c.Rect(620, 0, 621, 400, Solid(Hex(0x8898D0)));
  c.Rect(631, 0, 632, 400, Solid(Hex(0x404880)));
  for (int y = 0; y < 400; y += 40) c.Rect(621, y, 631, y + 1, Solid(Hex(0x303C78)));
  c.Rect(620, 0, 632, 2, Solid(Hex(0xB0C0F0)));
  c.Rect(620, 398, 632, 400, Solid(Hex(0x404880)));
  c.Rect(621, 120, 631, 121, Solid(Hex(0xFFD040)));  // the 70 % line
}

void Banner(Canvas& c, const char* text, int x, int y, int w, std::vector<Color> fill, Color glow) {
  TextStyle s;
  s.size = 40;
  s.bold = 2;
  s.slant = 0.18f;
  s.spacing = 5;
  s.outline = 3;
  s.outlineColor = Hex(0x08041A);
  s.glow = 4;
  s.glowColor = glow;
  s.glowAlpha = 1.f;
  DrawTextCentered(c, text, x + w / 2, y + 4, s, VGradient(y + 10, y + 46, std::move(fill)));
}

}  // namespace

platform::Plane DrawResultObjects() {
  Canvas c(640, 480);
  GraphBands(c);
  JudgeMarks(c);
  ColumnFrame(c);
  Banner(c, "STAGE CLEAR", 0, 310, 420, {Hex(0xFFFFFF), Hex(0xFFE060), Hex(0xFF9020)},
         Hex(0xC06010));
  Banner(c, "STAGE FAILED", 0, 365, 420, {Hex(0xF0D0FF), Hex(0xA060FF), Hex(0x5020A0)},
         Hex(0x401060));
  Banner(c, "PLAY ABORTED", 0, 420, 440, {Hex(0xFFFFFF), Hex(0xA0B0C8), Hex(0x607090)},
         Hex(0x303848));
  return c.ToPlane(true);
}

namespace {

TextStyle LabelStyle(int size) {
  TextStyle s;
  s.size = size;
  s.bold = size >= 16 ? 1.f : 0.5f;
  s.slant = 0.12f;
  s.outline = 1;
  s.outlineColor = Hex(0x04061A);
  return s;
}

void Label(Canvas& c, const char* text, int y, int h, int size, Color top, Color bottom) {
  const TextStyle s = LabelStyle(size);
  const int ty = y + (h - size) / 2 - size / 8;
  DrawText(c, text, 4, ty, s, VGradient(ty + 2, ty + size, {top, bottom}));
}

// A glyph centred in a cell by its ink horizontally and by the capital height vertically
// (so "." sits on the baseline), with a dark rim one pixel wide. Ink that would leave the
// cell is cut, never spilled into the neighbour.
void CellGlyph(Canvas& c, char ch, int x, int y, int cellW, int cellH, int size, float bold,
               bool proportional, const std::vector<Color>& face, Color rim) {
  const Mask capital = Grow(TextMask("H", size, proportional), bold);
  int capTop = capital.height, capBottom = -1;
  for (int yy = 0; yy < capital.height; ++yy)
    for (int xx = 0; xx < capital.width; ++xx)
      if (capital.At(xx, yy) > 0.04f) {
        capTop = std::min(capTop, yy);
        capBottom = std::max(capBottom, yy);
      }
  const Mask full = Grow(TextMask(std::string(1, ch), size, proportional), bold);
  Mask ink = Crop(full);
  // Firm up the anti-aliased strokes: small glyphs read better solid than soft.
  for (float& a : ink.a) a = std::clamp((a - 0.12f) * 1.8f, 0.f, 1.f);
  int inkTop = 0;  // the row of `full` where the ink starts
  while (inkTop < full.height && [&] {
    for (int xx = 0; xx < full.width; ++xx)
      if (full.At(xx, inkTop) > 0.04f) return false;
    return true;
  }())
    ++inkTop;
  const int gx = (cellW - ink.width) / 2;
  const int gy = (cellH - (capBottom - capTop + 1)) / 2 + (inkTop - capTop);
  Canvas cell(cellW, cellH);
  cell.PaintMask(Grow(ink, 1.f), gx - 1, gy - 1, Solid(rim));
  cell.PaintMask(ink, gx, gy, VGradient(gy, gy + ink.height, face));
  const platform::Plane p = cell.ToPlane(true);
  for (int yy = 0; yy < cellH; ++yy)
    for (int xx = 0; xx < cellW; ++xx)
      if (const uint32_t px = p.Pixel(xx, yy)) c.Blend(x + xx, y + yy, Hex(px), 1);
}

void DrawResultDigits(Canvas& c) {
  for (int d = 0; d < 10; ++d) {
    CellGlyph(c, static_cast<char>('0' + d), 80 + 16 * (d % 5), d < 5 ? 0 : 32, 16, 20, 21, 1.1f,
              true, {Hex(0xFFFFFF), Hex(0xE0F0FF), Hex(0x90C0FF)}, Hex(0x04061A));
  }
}

}  // namespace

platform::Plane DrawResultLabels() {
  Canvas c(160, 200);
  c.Fill(Solid(ResultPanelColor()));
  Label(c, "GREAT", 0, 24, 18, Hex(0xFFFFFF), Hex(0x50D8FF));
  Label(c, "GOOD", 24, 24, 18, Hex(0xFFFFFF), Hex(0x60E860));
  Label(c, "MISS", 48, 24, 18, Hex(0xFFE0E8), Hex(0xFF4060));
  Label(c, "SCORE", 72, 24, 18, Hex(0xFFFFE0), Hex(0xFFC030));
  Label(c, "MAX GREAT", 96, 16, 12, Hex(0xFFFFFF), Hex(0x50D8FF));
  Label(c, "COMBO", 112, 16, 12, Hex(0xFFFFFF), Hex(0x50D8FF));
  Label(c, "MAX COMBO", 128, 12, 11, Hex(0xFFFFFF), Hex(0x90F090));
  // Best heading over the right column.
  TextStyle best = LabelStyle(14);
  best.spacing = 3;
  DrawText(c, "BEST", 6, 145, best, VGradient(147, 159, {Hex(0xFFF0B0), Hex(0xFFB030)}));
  c.Line(4, 161, 76, 161, 1, HGradient(4, 76, {Hex(0xFFC040), ResultPanelColor()}));
  // New record: a pill badge, drawn opaque on the panel colour.
  c.RoundRect(1, 177, 127, 195, 9, HGradient(0, 128, {Hex(0xD02070), Hex(0xFF7040)}));
  c.RoundRect(4, 179, 124, 186, 4, Solid(Hex(0xFFFFFF)), 0.25f);
  TextStyle nr = LabelStyle(14);
  nr.spacing = 1;
  DrawTextCentered(c, "NEW RECORD!", 64, 177, nr,
                   VGradient(179, 192, {Hex(0xFFFFFF), Hex(0xFFF0A0)}));
  DrawResultDigits(c);
  return c.ToPlane(false);
}

platform::Plane DrawResultBack() {
  Canvas c(640, 480);
  c.Fill(VGradient(0, 480, {Hex(0x0A0C2A), Hex(0x180C3C), Hex(0x0C0A22)}));
  for (int x = -480; x < 640; x += 40) c.Line(x, 480, x + 480, 0, 14, Solid(Hex(0x8060FF)), 0.03f);
  c.Glow(320, 150, 340, 120, Hex(0x3060E0), 0.3f);
  TextStyle head;
  head.size = 38;
  head.bold = 1.5f;
  head.slant = 0.15f;
  head.spacing = 6;
  head.outline = 2;
  head.outlineColor = Hex(0x060418);
  head.glow = 8;
  head.glowColor = Hex(0xFF9020);
  head.glowAlpha = 0.5f;
  DrawText(c, "RESULT", 24, 22, head,
           VGradient(26, 62, {Hex(0xFFFFF0), Hex(0xFFD040), Hex(0xFF8A20)}));
  c.Line(22, 72, 300, 72, 2, HGradient(22, 300, {Hex(0xFFC040), Hex(0x0A0C2A)}));
  // Graph well: columns from x 120 to 520, bars above y 150 and reflections below.
  DrawPanel(c, 108, 90, 532, 210, 8, Hex(0x60D8FF), 0.85f);
  for (int p = 10; p <= 50; p += 10)
    c.Line(118, 150 - p, 522, 150 - p, 1, Solid(Hex(0x4050A0)), 0.35f);
  c.Line(116, 115, 524, 115, 1, Solid(Hex(0xFFD040)), 0.7f);  // 70 %
  c.Line(116, 150, 524, 150, 1.5f, Solid(Hex(0x80E8FF)), 0.8f);
  TextStyle tiny;
  tiny.size = 10;
  DrawText(c, "CLEAR", 476, 103, tiny, Solid(Hex(0xFFD040)));
  DrawText(c, "GAUGE", 114, 76, tiny, Solid(Hex(0x90A0E0)));
  // Table: flat panel colour where the opaque labels and digits land.
  const Color panel = ResultPanelColor();
  c.RoundRect(84, 206, 496, 458, 10,
              HGradient(84, 496, {Hex(0x60D8FF), Hex(0xA060FF), Hex(0xE040A0)}));
  c.RoundRect(87, 209, 493, 455, 8, Solid(panel));
  for (float y : {237.f, 267.f, 297.f, 331.f, 400.f})
    c.Line(96, y, 484, y, 1, Solid(Mix(panel, Hex(0x6080FF), 0.35f)));
  TextStyle now;
  now.size = 14;
  now.bold = 1;
  now.slant = 0.12f;
  now.spacing = 3;
  now.outline = 1;
  now.outlineColor = Hex(0x04061A);
  DrawText(c, "YOUR PLAY", 226, 217, now, VGradient(219, 231, {Hex(0xFFFFFF), Hex(0x70D8FF)}));
  // Judgment column slot at x 600, y 40..440.
  DrawPanel(c, 594, 34, 618, 446, 6, Hex(0x8090D0), 0.9f);
  DrawText(c, "JUDGE", 586, 452, tiny, Solid(Hex(0x90A0E0)));
  TextStyle hint;
  hint.size = 12;
  DrawText(c, "RETURN / SPACE : SONG MENU      ESC : MUSIC SELECT", 96, 462, hint,
           Solid(Hex(0xB0B0E0)));
  return c.ToPlane(false);
}

platform::Plane DrawSmallFont() {
  Canvas c(160, 64);
  const std::string rows[4] = {"ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZ.@&%", "0123456789"};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 10; ++i)
      CellGlyph(c, rows[r][i], i * 16, r * 16, 12, 12, 13, 0.5f, false,
                {Hex(0xFFFFFF), Hex(0xD8F8FF), Hex(0x70D0FF)}, Hex(0x0A1238));
  return c.ToPlane(true);
}

}  // namespace koravi::artgen
