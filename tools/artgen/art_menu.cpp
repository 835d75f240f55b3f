// Menu backgrounds: the title picture (main menu items are written centred on x 320 from
// y 300 down), the song menu / loading picture (title card texts across the upper band,
// items from (500, 340)), and the plain background of the text screens (white lines of
// text anywhere, so it stays dark and quiet).
#include <cmath>

#include "artwork.h"

namespace koravi::artgen {
namespace {

void StageBeams(Canvas& c, float bottomY) {
  const struct {
    float x, spread;
    uint32_t color;
    float alpha;
  } beams[] = {{70, 150, 0x40D8FF, 0.10f},
               {230, 110, 0xE040A0, 0.08f},
               {410, 110, 0xE040A0, 0.08f},
               {570, 150, 0x40D8FF, 0.10f}};
  for (const auto& b : beams) {
    const float target = 320 + (b.x - 320) * 0.4f;
    for (int layer = 0; layer < 4; ++layer) {
      const float w = b.spread * (0.35f + layer * 0.22f);
      c.Polygon({{b.x - 6, 0}, {b.x + 6, 0}, {target + w, bottomY}, {target - w, bottomY}},
                VGradient(0, bottomY, {Hex(b.color), Scale(Hex(b.color), 0.3f)}), b.alpha * 0.6f);
    }
    c.Glow(b.x, 0, 40, 26, Hex(0xFFFFFF), 0.5f);
  }
}

void Logo(Canvas& c, int cx, int y) {
  TextStyle big;
  big.size = 92;
  big.bold = 2.5f;
  big.slant = 0.12f;
  big.spacing = 4;
  big.outline = 3.5f;
  big.outlineColor = Hex(0x0A0620);
  big.glow = 14;
  big.glowColor = Hex(0xC03090);
  big.glowAlpha = 0.75f;
  DrawTextCentered(
      c, "KORAVI", cx, y, big,
      VGradient(y + 10, y + 96, {Hex(0xFFFFFF), Hex(0xB8F4FF), Hex(0x40B8FF), Hex(0x3050E0)}));
  // A gloss line across the upper half of the letters.
  TextStyle stage = big;
  stage.size = 46;
  stage.bold = 1.5f;
  stage.spacing = 16;
  stage.outline = 2.5f;
  stage.glow = 8;
  stage.glowColor = Hex(0xFF9030);
  stage.glowAlpha = 0.5f;
  const int sy = y + 104;
  DrawTextCentered(c, "STAGE", cx, sy, stage,
                   VGradient(sy + 6, sy + 50, {Hex(0xFFF6C0), Hex(0xFFD040), Hex(0xFF8A20)}));
  // Ornament lines either side of STAGE, ending in small diamonds.
  const float ly = sy + 28;
  for (int side = -1; side <= 1; side += 2) {
    const float a = cx + side * 118, b = cx + side * 238;
    c.Line(a, ly, b, ly, 2,
           HGradient(std::min(a, b), std::max(a, b),
                     side < 0 ? std::vector<Color>{Hex(0x402060), Hex(0xFFD040)}
                              : std::vector<Color>{Hex(0xFFD040), Hex(0x402060)}),
           0.9f);
    c.Polygon({{b, ly - 5}, {b + side * 5, ly}, {b, ly + 5}, {b - side * 5, ly}},
              Solid(Hex(0xFFE080)));
  }
}

}  // namespace

platform::Plane DrawTitle() {
  Canvas c(640, 480);
  DrawNightSky(c, 0x1234567u, 300);
  c.Glow(320, 330, 420, 150, Hex(0xD02C80), 0.55f);
  c.Glow(320, 420, 300, 80, Hex(0x40C8FF), 0.35f);
  StageBeams(c, 420);
  // The stage floor: a keyboard running towards the viewer.
  c.Rect(0, 424, 640, 480, VGradient(424, 480, {Hex(0x1A0830), Hex(0x080414)}));
  DrawPerspectiveKeyboard(c, 428, 480, 70, 570, -60, 700, 22, 1.f);
  c.Line(60, 427, 580, 427, 2.5f,
         HGradient(60, 580, {Hex(0x40D8FF), Hex(0xFFFFFF), Hex(0xE040A0)}));
  c.Glow(320, 427, 300, 14, Hex(0x80E8FF), 0.6f);
  Logo(c, 320, 64);
  TextStyle sub;
  sub.size = 14;
  sub.spacing = 3;
  sub.shadow = 1;
  sub.shadowColor = Hex(0x000000);
  DrawTextCentered(c, "THE PIANO KEYBOARD RHYTHM GAME", 320, 242, sub, Solid(Hex(0xD8D0FF)));
  // Menu plate behind the eight items (drawn centred on x 320 from y 300, 16 apart, the last
  // ending at 428), over the near edge of the floor.
  DrawPanel(c, 232, 290, 408, 438, 10, Hex(0x60D8FF), 0.72f);
  TextStyle tiny;
  tiny.size = 10;
  tiny.spacing = 1;
  DrawText(c, "VER 1.0", 584, 8, tiny, Solid(Hex(0x9088C0)));
  return c.ToPlane(false);
}

namespace {

void NoteHead(Canvas& c, float x, float y, Color col, float a) {
  c.Ellipse(x, y, 7, 5, Solid(col), a);
  c.Line(x + 6, y - 1, x + 6, y - 34, 1.6f, Solid(col), a);
}

void Staff(Canvas& c, float y0, float alpha) {
  for (int i = 0; i < 5; ++i) {
    const float y = y0 + i * 10;
    c.Line(0, y, 470, y - 30, 1.2f,
           HGradient(0, 470, {Hex(0x6050A0), Hex(0x50C0FF), Hex(0x201840)}), alpha);
  }
  const float xs[] = {50, 100, 150, 195, 240, 290, 340, 385, 430};
  const int steps[] = {2, 4, 1, 5, 3, 6, 2, 4, 7};
  for (int i = 0; i < 9; ++i) {
    const float x = xs[i];
    const float base = y0 + 40 - x * 30 / 470;
    NoteHead(c, x, base - steps[i] * 5, Hex(0xB8E8FF), alpha * 1.6f);
  }
}

}  // namespace

platform::Plane DrawDataLoad() {
  Canvas c(640, 480);
  c.Fill(VGradient(0, 480, {Hex(0x0A1030), Hex(0x160C38), Hex(0x220A36)}));
  c.Glow(160, 330, 320, 170, Hex(0x3070FF), 0.30f);
  c.Glow(560, 120, 260, 160, Hex(0xC03090), 0.25f);
  Staff(c, 340, 0.35f);
  // Title card band: genre at (40, 60), title centred at y 120, artist right-aligned at 200.
  c.RoundRect(24, 48, 616, 236, 14, VGradient(48, 236, {Hex(0x101840), Hex(0x080A20)}), 0.78f);
  c.RoundFrame(24, 48, 616, 236, 14, 2,
               HGradient(24, 616, {Hex(0x40D8FF), Hex(0xA060FF), Hex(0xE040A0)}));
  c.Line(40, 108, 600, 108, 1, HGradient(40, 600, {Hex(0x40D8FF), Hex(0x202050)}), 0.5f);
  c.Line(40, 168, 600, 168, 1, HGradient(40, 600, {Hex(0x202050), Hex(0xE040A0)}), 0.5f);
  TextStyle head;
  head.size = 20;
  head.bold = 1;
  head.spacing = 4;
  head.slant = 0.15f;
  head.outline = 1.5f;
  head.outlineColor = Hex(0x060418);
  DrawText(c, "SONG MENU", 24, 14, head, VGradient(14, 36, {Hex(0xFFFFFF), Hex(0x70D8FF)}));
  // A small keyboard under the band, the game's signature.
  c.Glow(320, 270, 330, 30, Hex(0x40C8FF), 0.25f);
  DrawPerspectiveKeyboard(c, 250, 292, 60, 580, 24, 616, 28, 0.9f);
  c.Line(60, 249, 580, 249, 2, HGradient(60, 580, {Hex(0x40D8FF), Hex(0xFFFFFF), Hex(0xE040A0)}));
  // Menu plate for the items from (500, 340) and "Now Loading..." at (500, 460).
  DrawPanel(c, 488, 330, 634, 478, 10, Hex(0xE060B0), 0.8f);
  TextStyle mark;
  mark.size = 11;
  mark.spacing = 2;
  DrawText(c, "SELECT MODE", 498, 316, mark, Solid(Hex(0xE0A8E0)));
  return c.ToPlane(false);
}

platform::Plane DrawMenuBack() {
  Canvas c(640, 480);
  c.Fill(VGradient(0, 480, {Hex(0x070A1E), Hex(0x0C0A24), Hex(0x140A28)}));
  for (int x = -480; x < 640; x += 24) c.Line(x, 480, x + 480, 0, 1, Solid(Hex(0x4060C0)), 0.05f);
  for (int y = 16; y < 480; y += 16) c.Line(0, y, 640, y, 1, Solid(Hex(0x3040A0)), 0.06f);
  // Faint piano keys down the right edge and the name in the corner, kept dim under text.
  for (int k = 0; k < 14; ++k) {
    const float y = 10 + k * 33;
    c.RoundRect(560, y, 636, y + 31, 3, Solid(Hex(0x8090D0)), 0.10f);
    if (k % 7 != 2 && k % 7 != 6)
      c.RoundRect(560, y + 22, 600, y + 42, 2, Solid(Hex(0x141830)), 0.5f);
  }
  TextStyle mark;
  mark.size = 40;
  mark.bold = 1.5f;
  mark.slant = 0.12f;
  mark.spacing = 4;
  const int w = MeasureText("KORAVI STAGE", mark);
  DrawText(c, "KORAVI STAGE", 548 - w, 424, mark,
           VGradient(424, 470, {Hex(0x30407A), Hex(0x201848)}));
  return c.ToPlane(false);
}

}  // namespace koravi::artgen
