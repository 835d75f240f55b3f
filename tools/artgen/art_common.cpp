// Motifs shared by several images: the night-stage sky, keyboards, framed panels.
#include <cmath>

#include "artwork.h"

namespace koravi::artgen {

// Draws the motifs that several pictures share and pairs each bitmap name with the function that
// draws it. The drawing functions paint onto the caller's canvas from back to front, so their
// order of calls decides what ends up on top. Nothing is kept between calls except constant
// tables.
Color ResultPanelColor() { return Hex(0x141A3C); }

const std::vector<ArtImage>& AllArtwork() {
  // Built on the first call and kept until exit, so the returned reference stays valid; listing a
  // function here does not run it.
  static const std::vector<ArtImage> images = {
      {"title.bmp", DrawTitle},
      {"dataload.bmp", DrawDataLoad},
      {"font.bmp", DrawSmallFont},
      {"resultobj.bmp", DrawResultObjects},
      {"resultbg.bmp", DrawResultBack},
      {"selback.bmp", DrawSelectBack},
      {"koravi_selectm_obj0.bmp", DrawSelectParts},
      {"kabe.bmp", DrawMenuBack},
      {"result_moji2.bmp", DrawResultLabels},
  };
  return images;
}

// The generator runs on a local copy of the seed, so the same seed and size repeat the same sky.
// starsUntilY must be at least 1, as its whole part is a divisor.
void DrawNightSky(Canvas& c, uint32_t seed, float starsUntilY) {
  c.Fill(VGradient(0, c.Height(), {Hex(0x04051A), Hex(0x120A38), Hex(0x2A0C48), Hex(0x3A1050)}));
  uint32_t s = seed;
  for (int i = 0; i < 220; ++i) {
    const int x = NextRandom(&s) % c.Width();
    const int y = NextRandom(&s) % static_cast<int>(starsUntilY);
    const float b = 0.25f + (NextRandom(&s) % 100) / 140.f;
    const Color tint = Mix(Hex(0xFFFFFF), Hex(0x9FD8FF), (NextRandom(&s) % 100) / 100.f);
    // Stars fade towards the horizon: halfway down, the factor is 1 - 0.5 * 0.7 = 0.65.
    c.Add(x, y, tint, b * (1 - y / starsUntilY * 0.7f));
    if (b > 0.8f) {
      for (int d = 1; d <= 2; ++d) {
        const float a = b * 0.35f / d;
        c.Add(x + d, y, tint, a);
        c.Add(x - d, y, tint, a);
        c.Add(x, y + d, tint, a);
        c.Add(x, y - d, tint, a);
      }
    }
  }
}

void DrawPerspectiveKeyboard(Canvas& c, float y0, float y1, float topL, float topR, float botL,
                             float botR, int whiteKeys, float alpha) {
  // With edges 70..570 above and -60..700 below, at(0.5, 0.5) lies midway between 5 and 635, at x
  // 320.
  const auto at = [&](float u, float v) {  // u across 0..1, v down 0..1
    const float l = topL + (botL - topL) * v, r = topR + (botR - topR) * v;
    return Point{l + (r - l) * u, y0 + (y1 - y0) * v};
  };
  const Paint white = VGradient(y0, y1, {Hex(0xE8ECFF), Hex(0xFFFFFF), Hex(0xC8CCE8)});
  for (int k = 0; k < whiteKeys; ++k) {
    // The gap takes 0.003 of the full width per key, so 333 keys is the limit before u0 passes u1.
    const float u0 = float(k) / whiteKeys + 0.0015f, u1 = float(k + 1) / whiteKeys - 0.0015f;
    c.Polygon({at(u0, 0), at(u1, 0), at(u1, 1), at(u0, 1)}, white, alpha);
    // A shaded lower lip gives the keys their depth.
    c.Polygon({at(u0, 0.9f), at(u1, 0.9f), at(u1, 1), at(u0, 1)}, Solid(Hex(0x9CA0C8)), alpha);
  }
  static const bool kHasBlack[7] = {true, true, false, true, true, true, false};  // C D E F G A B
  // Black keys straddle the boundary after key k, hence none after the last white key.
  for (int k = 0; k < whiteKeys - 1; ++k) {
    if (!kHasBlack[k % 7]) continue;
    const float uc = float(k + 1) / whiteKeys, hw = 0.3f / whiteKeys;
    c.Polygon({at(uc - hw, 0), at(uc + hw, 0), at(uc + hw, 0.6f), at(uc - hw, 0.6f)},
              VGradient(y0, y0 + (y1 - y0) * 0.6f, {Hex(0x2A2440), Hex(0x0C0A18)}), alpha);
    c.Polygon({at(uc - hw * 0.6f, 0), at(uc + hw * 0.6f, 0), at(uc + hw * 0.6f, 0.5f),
               at(uc - hw * 0.6f, 0.5f)},
              Solid(Hex(0x4A4470)), alpha * 0.6f);
  }
}

void DrawPanel(Canvas& c, float x0, float y0, float x1, float y1, float radius, Color edge,
               float fillAlpha) {
  c.RoundRect(x0 + 4, y0 + 5, x1 + 4, y1 + 5, radius, Solid(Hex(0x000008)), 0.45f);
  c.RoundRect(x0, y0, x1, y1, radius, VGradient(y0, y1, {Hex(0x0E1030), Hex(0x07081C)}), fillAlpha);
  c.RoundFrame(x0, y0, x1, y1, radius, 2, VGradient(y0, y1, {edge, Scale(edge, 0.45f)}), 0.9f);
  // The inset highlight's radius shrinks with it, 10 to 7, but stays at least 1.
  c.RoundFrame(x0 + 3, y0 + 3, x1 - 3, y1 - 3, std::max(1.f, radius - 3), 1, Solid(Hex(0xFFFFFF)),
               0.10f);
}

}  // namespace koravi::artgen
