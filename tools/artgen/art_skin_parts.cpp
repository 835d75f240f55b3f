// Pieces of the default skins: the stage (lanes, keyboard, wheels), the chips, the flashes and
// words, and the HUD. Colours follow the title screen: a night-blue stage, cyan and magenta
// light, gold for the clear and the wheels. Every piece is keyed, so anything meant to show
// is kept off pure black by Canvas::ToPlane.
#include "art_skin_parts.h"

#include <algorithm>
#include <cmath>

namespace koravi::artgen {

using platform::Plane;
using platform::Rect;

namespace {

// Draws the skin's pieces as small keyed planes in which black is see-through. Pieces are painted
// on a fresh Canvas and converted by FromCanvas, and no state is carried from one call to the
// next. Black lanes, pressed keys and beams take their columns from KeyColumnX, which has to agree
// with the steps of whiteW used for the white keys. The beams are cut from a lane that is already
// drawn, so LaneBack and WheelLane must run before them. Animated pieces take a frame from 0 to 3.
constexpr bool kBlack[12] = {false, true,  false, true,  false, false,
                             true,  false, true,  false, true,  false};
// White key of each semitone; a black key gets the white key on its left, so semitone 1 gives 0
// and 6 gives 3.
constexpr int kWhiteOf[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

Color Lighten(Color c, float t) { return Mix(c, Hex(0xFFFFFF), t); }

// Adds light to every shown pixel of a keyed plane; `amount` gives the light at (x, y).
template <typename Amount>
void AddLight(Plane& p, Color light, Amount amount) {
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) {
      const uint32_t px = p.Pixel(x, y);
      // Zero is the see-through colour; lighting it would turn holes into solid pixels.
      if (px == 0) continue;
      const float a = amount(x, y);
      const Color c = Hex(px);
      const auto ch = [&](float v, float l) {
        return static_cast<uint32_t>(std::clamp(v + l * a, 0.f, 1.f) * 255.f + .5f);
      };
      uint32_t out = platform::Rgb(ch(c.r, light.r), ch(c.g, light.g), ch(c.b, light.b));
      // A lit pixel that still rounds to black would vanish as transparent, so it becomes the
      // near-black (1, 1, 2).
      p.SetPixel(x, y, out ? out : platform::Rgb(1, 1, 2));
    }
}

struct ChipColors {
  Color top, mid, bottom, edge;
};

// The kind indexes both tables, so their rows must stay in the order of the ChipKind values.
ChipColors ColorsOf(ChipKind kind, bool blackKey, bool held) {
  static const ChipColors kWhite[4] = {
      {Hex(0xFFFFFF), Hex(0xB8F4FF), Hex(0x40B8FF), Hex(0x0C3C88)},   // normal: ice blue
      {Hex(0xF0FFD8), Hex(0x98F070), Hex(0x30B040), Hex(0x0C4414)},   // long: green
      {Hex(0xFFE8F6), Hex(0xFF80C8), Hex(0xD02080), Hex(0x5A0A34)},   // ilong: magenta
      {Hex(0xFFF6C0), Hex(0xFFD040), Hex(0xFF8A20), Hex(0x5A2800)}};  // wheel: gold
  static const ChipColors kBlackKey[4] = {
      {Hex(0xC0E8FF), Hex(0x4C88FF), Hex(0x2848D8), Hex(0x060E48)},
      {Hex(0xC0F0A0), Hex(0x3CB048), Hex(0x1A6A28), Hex(0x04260A)},
      {Hex(0xF4B0E4), Hex(0xC03098), Hex(0x7A1060), Hex(0x300424)},
      {Hex(0xFFE8A0), Hex(0xF0A020), Hex(0xB05810), Hex(0x3A1800)}};
  ChipColors c = (blackKey ? kBlackKey : kWhite)[kind];
  if (held) {
    // Lit from inside: a white-hot top, the colour kept below, a bright rim.
    c.top = Lighten(c.top, 0.7f);
    c.mid = Lighten(c.mid, 0.25f);
    // Built from the mid colour already lightened above; swapping the two lines would dull the
    // rim.
    c.edge = Lighten(c.mid, 0.35f);
  }
  return c;
}

// A rounded chip face with rim, gloss and a highlight that moves across with the frame.
void ChipFace(Canvas& c, float x0, float y0, float x1, float y1, const ChipColors& col, int frame,
              float radius) {
  c.RoundRect(x0, y0, x1, y1, radius, Solid(col.edge));
  c.RoundRect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, std::max(0.5f, radius - 1),
              VGradient(y0 + 1, y1 - 1, {col.top, col.mid, col.bottom}));
  const float w = x1 - x0, h = y1 - y0;
  if (h >= 5) c.Rect(x0 + 2, y0 + 1, x1 - 2, y0 + 2, Solid(Hex(0xFFFFFF)), 0.7f);
  // The sweep: a slanted band of light, a quarter of the width further each frame.
  const float bx = x0 + w * (frame + 0.5f) / 4.f, bw = std::max(1.5f, w * 0.14f);
  // On a chip 20 wide bx goes to 2.5, 7.5, 12.5 and 17.5 over the four frames. The band's foot
  // leans left by bw, which is at least 1.5 pixels so it still shows on narrow chips.
  c.Polygon({{bx - bw, y1 - 1}, {bx, y0 + 1}, {bx + bw, y0 + 1}, {bx, y1 - 1}},
            Solid(Hex(0xFFFFFF)), 0.55f);
}

// Weights grow with the size but have floors that keep small words solid: size 30 gives bold 2.5,
// spacing 3 and outline 3, size 10 gives 1, 1 and 1.5.
TextStyle WordStyle(int size) {
  TextStyle s;
  s.size = size;
  s.bold = std::max(1.f, size / 12.f);
  s.slant = 0.16f;
  s.spacing = std::max(1.f, size / 10.f);
  s.outline = std::max(1.5f, size / 10.f);
  s.outlineColor = Hex(0x06041A);
  return s;
}

// Text drawn onto its own canvas and cut to its ink.
Plane TextPiece(const std::string& text, const TextStyle& s, std::vector<Color> face) {
  // The margin covers the outline, glow and bold strokes, which reach outside the measured text
  // and would otherwise be cut by the canvas edge.
  const int pad = static_cast<int>(std::ceil(s.outline + s.glow + s.bold)) + 2;
  const int w = MeasureText(text, s) + 2 * pad + 4, h = s.size * 3 / 2 + 2 * pad;
  Canvas c(w, h);
  DrawText(c, text, pad, pad, s, VGradient(pad + s.size * 0.15f, pad + s.size * 1.05f, face));
  Plane p = FromCanvas(c);
  // The box starts inside out, so the first inked pixel sets all four sides. A negative x1
  // afterwards means nothing was drawn, and the plane is then returned uncut.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (p.Pixel(x, y)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return p;
  // The right and bottom edges are exclusive, hence the added ones. The final size depends on the
  // text, so callers have to read it from the plane.
  return Cut(p, {x0, y0, x1 + 1, y1 + 1});
}

}  // namespace

bool IsBlackKey(int s) { return kBlack[s]; }
int WhiteIndex(int s) { return kWhiteOf[s]; }

// A black key is centred on the border between its white key and the next: with whiteW 20 and
// blackW 12, semitone 1 starts at 20 - 6 = 14 and ends at 26.
int KeyColumnX(const SkinGeometry& g, int s) {
  const int white = kWhiteOf[s];
  return kBlack[s] ? (white + 1) * g.whiteW - g.blackW / 2 : white * g.whiteW;
}

// White columns give up their last pixel to the divider between the keys.
int KeyColumnW(const SkinGeometry& g, int s) { return kBlack[s] ? g.blackW : g.whiteW - 1; }

Plane FromCanvas(const Canvas& c) { return c.ToPlane(true); }

Plane Cut(const Plane& p, Rect r) {
  Plane out;
  out.Create(r.Width(), r.Height());
  out.Blt(0, 0, p, &r, false);
  return out;
}

// The layers go on in order: base, white sheen, the zone past the line, glow, black columns,
// dividers. Moving the dividers earlier would let the black columns cover them.
Plane LaneBack(const SkinGeometry& g) {
  const int w = g.OctaveWidth(), h = g.laneLength;
  Canvas c(w, h);
  c.Fill(VGradient(0, h, {Hex(0x05071A), Hex(0x080C26), Hex(0x0E1638), Hex(0x0A0E28)}));
  // White-key columns carry a faint sheen down their middle, so each lane reads as a lane.
  for (int i = 0; i < 7; ++i) {
    const float x0 = i * g.whiteW, x1 = x0 + g.whiteW - 1;
    c.Rect(x0, 0, x1, h, HGradient(x0, x1, {Hex(0x0A0E28), Hex(0x18204A), Hex(0x0A0E28)}), 0.45f);
  }
  // Below the line the band darkens towards red: chips there have passed.
  c.Rect(0, g.lineOffset, w, h, VGradient(g.lineOffset, h, {Hex(0x141A44), Hex(0x1C0C2A)}));
  c.Glow(w / 2.f, g.lineOffset, w * 0.9f, 46, Hex(0x2C60C0), 0.35f);
  for (int s = 0; s < 12; ++s) {
    if (!kBlack[s]) continue;
    const int x = KeyColumnX(g, s);
    c.Rect(x, 0, x + g.blackW, g.lineOffset,
           VGradient(0, g.lineOffset, {Hex(0x010208), Hex(0x04061A)}), 0.7f);
    c.Rect(x, 0, x + 1, g.lineOffset, Solid(Hex(0x1C2458)), 0.6f);
    c.Rect(x + g.blackW - 1, 0, x + g.blackW, g.lineOffset, Solid(Hex(0x1C2458)), 0.6f);
  }
  // Border 3 lies between E and F, where no black key sits, and is drawn stronger.
  for (int i = 1; i < 7; ++i)
    c.Rect(i * g.whiteW - 1, 0, i * g.whiteW, h, Solid(Hex(0x303C80)), i == 3 ? 0.8f : 0.6f);
  c.Rect(0, 0, 1, h, VGradient(0, h, {Hex(0x3848A0), Hex(0x70A0FF)}));
  return FromCanvas(c);
}

Plane JudgmentLine(int width, Color core, Color glow) {
  Canvas c(width, 7);
  c.Rect(0, 0, width, 7, VGradient(0, 7, {Scale(glow, 0.35f), glow, Scale(glow, 0.35f)}), 0.9f);
  c.Rect(0, 2, width, 5, VGradient(2, 5, {Lighten(core, 0.3f), core, Lighten(core, 0.3f)}));
  c.Rect(0, 3, width, 4, Solid(Hex(0xFFFFFF)));
  return FromCanvas(c);
}

namespace {

constexpr int kFelt = 3;  // the felt strip above the keys

// The face starts under the felt strip and ends one pixel short on the right, which leaves a gap
// to the next key. A pressed key loses a row at the bottom and has a lip 0.6 as high, so it looks
// pushed down.
void WhiteKeyFace(Canvas& c, const SkinGeometry& g, int i, bool pressed) {
  const float x0 = i * g.whiteW, x1 = (i + 1) * g.whiteW - 1, y1 = g.whiteH;
  const float lip = std::max(4.f, g.whiteH * 0.09f), r = g.whiteW >= 20 ? 3.f : 1.5f;
  const float bottom = pressed ? y1 - 1 : y1;
  if (pressed) {
    c.RoundRect(x0, kFelt, x1, bottom, r,
                VGradient(kFelt, bottom, {Hex(0x9CE4FF), Hex(0xD8F6FF), Hex(0x78C8F8)}));
    c.RoundRect(x0, bottom - lip * 0.6f, x1, bottom, r, Solid(Hex(0x4C94E0)));
    c.Rect(x0, kFelt, x1, kFelt + 4, VGradient(kFelt, kFelt + 4, {Hex(0x3060B0), Hex(0x9CE4FF)}));
    return;
  }
  c.RoundRect(x0, kFelt, x1, bottom, r,
              VGradient(kFelt, bottom, {Hex(0xDCE0F4), Hex(0xFFFFFF), Hex(0xE8ECFA)}));
  c.RoundRect(x0, bottom - lip, x1, bottom, r,
              VGradient(bottom - lip, bottom, {Hex(0xB4BAD8), Hex(0x8088B0)}));
  c.Rect(x0, kFelt, x0 + 1, bottom - lip, Solid(Hex(0xFFFFFF)), 0.9f);
  c.Rect(x1 - 1, kFelt, x1, bottom - lip, Solid(Hex(0xA8AECC)), 0.8f);
  c.Rect(x0, kFelt, x1, kFelt + 3, VGradient(kFelt, kFelt + 3, {Hex(0x60648A), Hex(0xDCE0F4)}));
}

void BlackKeyFace(Canvas& c, const SkinGeometry& g, int s, bool pressed) {
  const float x0 = KeyColumnX(g, s), x1 = x0 + g.blackW, y1 = g.blackH;
  const float lip = std::max(3.f, g.blackH * 0.1f), r = g.blackW >= 14 ? 2.f : 1.f;
  if (pressed) {
    c.RoundRect(x0, kFelt, x1, y1 - 1, r,
                VGradient(kFelt, y1, {Hex(0x5030A8), Hex(0x9060F0), Hex(0x6038C8)}));
    c.RoundRect(x0 + 1, kFelt, x1 - 1, y1 - lip, r, Solid(Hex(0xC8A8FF)), 0.35f);
    return;
  }
  c.RoundRect(x0, kFelt, x1, y1, r, VGradient(kFelt, y1, {Hex(0x1C1A2C), Hex(0x0C0B14)}));
  c.RoundRect(x0 + 1, kFelt, x1 - 1, y1 - lip, r,
              VGradient(kFelt, y1 - lip, {Hex(0x2E2A48), Hex(0x3A3658), Hex(0x1A1828)}));
  c.Rect(x0 + 1, y1 - lip, x1 - 1, y1 - 1, Solid(Hex(0x4A4670)), 0.8f);
  if (g.blackW >= 10) c.Rect(x0 + 2, kFelt + 2, x0 + 3, y1 - lip - 2, Solid(Hex(0x8A86B8)), 0.5f);
}

}  // namespace

Plane Keyboard(const SkinGeometry& g, int octave) {
  const int w = g.OctaveWidth();
  Canvas c(w, g.whiteH);
  // This dark bed is what shows in the one-pixel gaps between white keys.
  c.Rect(0, 0, w, g.whiteH, Solid(Hex(0x14122A)));
  c.Rect(0, 0, w, kFelt, VGradient(0, kFelt, {Hex(0x802048), Hex(0x400A24)}));
  // White keys come first because a black key, with its shadow, lies across two of them.
  for (int i = 0; i < 7; ++i) WhiteKeyFace(c, g, i, false);
  for (int s = 0; s < 12; ++s) {
    if (!kBlack[s]) continue;
    const float x0 = KeyColumnX(g, s);
    // The black key's shadow on the white keys.
    c.Rect(x0 + 1, kFelt, x0 + g.blackW + 2, g.blackH + 2, Solid(Hex(0x505878)), 0.35f);
    BlackKeyFace(c, g, s, false);
  }
  // "C3" on wide keys, the digit alone where a key is too narrow for two letters.
  TextStyle mark;
  mark.size = g.whiteW >= 20 ? 11 : 8;
  const std::string name = (g.whiteW >= 20 ? "C" : "") + std::to_string(octave);
  const int textW = MeasureText(name, mark);
  const float lip = std::max(4.f, g.whiteH * 0.09f);
  DrawText(c, name, (g.whiteW - 1 - textW) / 2, static_cast<int>(g.whiteH - lip - mark.size - 2),
           mark, Solid(Hex(0x8088B0)));
  return FromCanvas(c);
}

// The key is painted at its usual place on a canvas of the whole octave and then cut out, so the
// face functions need no separate coordinates and the piece fits over the Keyboard picture.
Plane PressedKey(const SkinGeometry& g, int s) {
  const int x = KeyColumnX(g, s), w = kBlack[s] ? g.blackW : g.whiteW - 1;
  Canvas c(g.OctaveWidth(), g.whiteH);
  if (kBlack[s]) {
    BlackKeyFace(c, g, s, true);
  } else {
    WhiteKeyFace(c, g, kWhiteOf[s], true);
  }
  Plane p = FromCanvas(c);
  if (!kBlack[s]) {
    // Leave the neighbouring black keys showing: they lie over this key.
    for (int b = 0; b < 12; ++b) {
      if (!kBlack[b]) continue;
      const int bx = KeyColumnX(g, b);
      // The cleared area is one pixel wider than the black key on both sides and one row longer,
      // so the pressed face does not touch it.
      for (int yy = 0; yy < g.blackH + 1; ++yy)
        for (int xx = bx - 1; xx < bx + g.blackW + 1; ++xx) p.SetPixel(xx, yy, 0);
    }
  }
  // Black keys are cut at full height too, so both sorts of key are placed at the same y.
  return Cut(p, {x, 0, x + w, g.whiteH});
}

// A beam is a copy of the lane's own pixels with light added, to be laid back over the same spot.
// White beams leave out one pixel at the left and two at the right so the dividers stay unlit.
Plane KeyBeam(const Plane& laneBack, const SkinGeometry& g, int s) {
  const int x = KeyColumnX(g, s) + (kBlack[s] ? 0 : 1), w = kBlack[s] ? g.blackW : g.whiteW - 3;
  const int y1 = g.lineOffset, y0 = std::max(0, y1 - g.beamH);
  Plane p = Cut(laneBack, {x, y0, x + w, y1});
  const Color light = kBlack[s] ? Hex(0xB070FF) : Hex(0x50C8FF);
  const float h = static_cast<float>(y1 - y0);
  AddLight(p, light, [&](int xx, int yy) {
    const float t = (yy + 1) / h;
    const float across = 1 - std::fabs((xx + .5f) / w - .5f) * 1.2f;
    // Light grows with the square of the way down: in the middle of the column it is 0.85 * 0.25,
    // about 0.21, at half height and 0.85 at the line. The sides get about 0.4 of that.
    return 0.85f * t * t * across;
  });
  return p;
}

Plane GuideMark(int size) {
  Canvas c(size, size);
  const float m = size / 2.f;
  c.Polygon({{m, 0}, {float(size), m}, {m, float(size)}, {0, m}}, Solid(Hex(0x5A3000)));
  c.Polygon({{m, 1}, {size - 1.f, m}, {m, size - 1.f}, {1, m}},
            VGradient(0, size, {Hex(0xFFF4B0), Hex(0xFFC030), Hex(0xFF8A20)}));
  if (size >= 9)
    c.Ellipse(m - size * 0.1f, m - size * 0.12f, size * 0.12f, size * 0.1f, Solid(Hex(0xFFFFFF)),
              0.9f);
  return FromCanvas(c);
}

// The body ignores h and the tail shortens it, so the height has to be read from the plane: for h
// 12 a head is 12 rows, a tail 8 and a body 8.
Plane Chip(ChipKind kind, ChipPart part, bool blackKey, bool held, int w, int h, int frame) {
  const ChipColors col = ColorsOf(kind, blackKey, held);
  const float r = h >= 10 ? 3.f : 2.f;
  if (part == kPartBody) {
    // A rounded rail with light stripes flowing down a quarter period per frame.
    const int bh = 8;
    Canvas c(w, bh);
    c.Rect(0, 0, w, bh, Solid(col.edge));
    c.Rect(1, 0, w - 1, bh,
           HGradient(1, w - 1, {col.bottom, col.mid, col.top, col.mid, col.bottom}));
    for (int y = 0; y < bh; ++y) {
      // The added bh keeps the remainder positive: row 0 at frame 1 is -2, which becomes 6.
      // Stripes move two rows per frame, so four frames cover the 8-row period, and both the loop
      // and stacked tiles join without a jump.
      const int phase = ((y - frame * 2) % bh + bh) % bh;
      if (phase < 2) c.Rect(1, y, w - 1, y + 1, Solid(Hex(0xFFFFFF)), held ? 0.45f : 0.25f);
    }
    return FromCanvas(c);
  }
  if (part == kPartTail) {
    // The far end of a long chip: a shorter cap with its rounded side up.
    const int th = std::max(4, h * 2 / 3);
    Canvas c(w, th);
    // The face is made r taller than the canvas, so its rounded bottom falls outside and the tail
    // ends flat against the body.
    ChipFace(c, 0, 0, w, th + r, col, frame, r);
    c.Rect(0, th - 1, w, th, Solid(col.edge));
    return FromCanvas(c);
  }
  Canvas c(w, h);
  ChipFace(c, 0, 0, w, h, col, frame, r);
  if (part == kPartHead && h >= 8) {
    // Heads carry a bright bar so a long chip's start reads at a glance.
    c.Rect(2, h - 3, w - 2, h - 2, Solid(Lighten(col.top, 0.5f)), 0.9f);
  }
  return FromCanvas(c);
}

Plane WheelChip(int which, int w, int h, int frame) {
  const ChipColors col = ColorsOf(kChipWheel, false, false);
  Canvas c(w, h);
  const float m = w / 2.f;
  // Light that swells over the four frames of a beat.
  const float pulse = frame / 3.f;
  if (which == 0) {
    c.RoundRect(0, 0, w, h, h / 2.f, Solid(col.edge));
    c.RoundRect(1, 1, w - 1, h - 1, h / 2.f - 1,
                VGradient(1, h - 1, {col.top, col.mid, col.bottom}));
    c.Polygon({{m, 1}, {m + h / 2.f, h / 2.f}, {m, h - 1.f}, {m - h / 2.f, h / 2.f}},
              Solid(Hex(0xFFFFFF)), 0.5f + 0.4f * pulse);
    return FromCanvas(c);
  }
  // Chevrons: up for 103/106, down for 101/104.
  const bool up = which == 1;
  // One set of points serves both directions: tip and base swap ends and k flips the sign, so tip
  // + k * t lies inside the chip either way.
  const float tip = up ? 0.f : float(h), base = up ? float(h) : 0.f;
  const float k = up ? 1.f : -1.f, t = std::max(3.f, h * 0.4f);
  c.Polygon({{m, tip},
             {float(w), base - k * 0.f},
             {float(w) - t, base},
             {m, tip + k * t},
             {t, base},
             {0, base}},
            Solid(col.edge));
  // The inner chevron is inset to leave the edge colour as a rim. Its gradient is reversed for the
  // down chip so the light colour stays at the tip.
  c.Polygon({{m, tip + k * 1.5f},
             {w - 1.5f, base - k * 1.f},
             {w - t - 0.5f, base - k * 1.f},
             {m, tip + k * (t + 1)},
             {t + 0.5f, base - k * 1.f},
             {1.5f, base - k * 1.f}},
            VGradient(0, h,
                      up ? std::vector<Color>{col.top, col.mid, col.bottom}
                         : std::vector<Color>{col.bottom, col.mid, col.top}));
  c.Line(m, tip + k * 2.f, m - (m - t) * 0.7f, tip + k * (h * 0.7f), 1, Solid(Hex(0xFFFFFF)),
         0.4f + 0.5f * pulse);
  return FromCanvas(c);
}

Plane WheelLane(const SkinGeometry& g) {
  const int w = g.wheelW, h = g.laneLength;
  Canvas c(w, h);
  c.Fill(VGradient(0, h, {Hex(0x0A0618), Hex(0x140A2A), Hex(0x201040), Hex(0x180A24)}));
  c.Glow(w / 2.f, g.lineOffset, w * 1.2f, 40, Hex(0xC07020), 0.3f);
  // WheelBeam leaves the two border columns out of its cut, so they keep their colour while the
  // wheel is held.
  c.Rect(0, 0, 1, h, VGradient(0, h, {Hex(0x503070), Hex(0xFFB040)}));
  c.Rect(w - 1, 0, w, h, VGradient(0, h, {Hex(0x503070), Hex(0xFFB040)}));
  for (int y = 12; y < h; y += 24)
    c.Rect(w / 2.f - 0.5f, y, w / 2.f + 0.5f, y + 8, Solid(Hex(0x60407A)), 0.35f);
  return FromCanvas(c);
}

Plane WheelBeam(const Plane& lane, const SkinGeometry& g, bool up) {
  const int y1 = g.lineOffset, y0 = std::max(0, y1 - g.beamH);
  Plane p = Cut(lane, {1, y0, g.wheelW - 1, y1});
  const float h = static_cast<float>(y1 - y0), w = static_cast<float>(p.Width());
  const Color light = up ? Hex(0xFFC040) : Hex(0xFF7030);
  AddLight(p, light, [&](int xx, int yy) {
    const float t = (yy + 1) / h;
    // Chevron stripes in the light show the direction of the turn.
    const float ax = std::fabs(xx + .5f - w / 2) * 0.6f;
    // fmod keeps the sign of its input, and a negative value would count as below 4. The 64
    // prevents that: on a down beam row 0 with ax 10 gives 54, remainder 6, no stripe. It holds
    // while ax stays within 64.
    const float band = std::fmod(yy + (up ? ax : -ax) + 64.f, 12.f) < 4 ? 0.35f : 0.f;
    return (0.7f * t * t + band * t);
  });
  return p;
}

// held is 0 at rest, 1 for up and 2 for down; it picks the roller's colour, the lit half and the
// bright arrow. The three pictures share one size, so one can replace another in place.
Plane WheelRoller(const SkinGeometry& g, int held) {
  const int w = g.wheelW, h = g.whiteH;
  Canvas c(w, h);
  c.RoundRect(0, kFelt, w, h, 4, VGradient(kFelt, h, {Hex(0x2A2240), Hex(0x141026)}));
  c.RoundFrame(0, kFelt, w, h, 4, 1, Solid(Hex(0x8060B0)), 0.9f);
  const float ix0 = w * 0.22f, ix1 = w * 0.78f, iy0 = kFelt + h * 0.18f, iy1 = h - h * 0.16f;
  c.RoundRect(ix0 - 1, iy0 - 1, ix1 + 1, iy1 + 1, 3, Solid(Hex(0x06040E)));
  // The roller: shaded across like a cylinder, ribbed along.
  const Color lit = held == 1 ? Hex(0xFFD060) : held == 2 ? Hex(0xFF9040) : Hex(0xB0A8D8);
  c.RoundRect(ix0, iy0, ix1, iy1, 2,
              HGradient(ix0, ix1, {Scale(lit, 0.3f), lit, Lighten(lit, 0.3f), Scale(lit, 0.35f)}));
  for (float y = iy0 + 2; y < iy1 - 1; y += 3)
    c.Rect(ix0, y, ix1, y + 1, Solid(Hex(0x000000)), 0.3f);
  const float ym = (iy0 + iy1) / 2;
  if (held) {
    const bool up = held == 1;
    c.Rect(ix0, up ? iy0 : ym, ix1, up ? ym : iy1, Solid(Hex(0xFFFFFF)), 0.25f);
  }
  const float m = w / 2.f, a = std::max(3.f, w * 0.14f);
  const Color upCol = held == 1 ? Hex(0xFFF0A0) : Hex(0x8068B0);
  const Color downCol = held == 2 ? Hex(0xFFC080) : Hex(0x8068B0);
  c.Polygon({{m, kFelt + 2.f}, {m + a, kFelt + 2 + a}, {m - a, kFelt + 2 + a}}, Solid(upCol));
  c.Polygon({{m, h - 2.f}, {m + a, h - 2 - a}, {m - a, h - 2 - a}}, Solid(downCol));
  return FromCanvas(c);
}

Plane Flash(int kind, int size, int frame) {
  Canvas c(size, size);
  const float m = size / 2.f;
  // Frame 3 shows first: a hot core; by frame 0 only a wide thin ring is left.
  const float grow = (3 - frame) / 3.f;
  const Color hot = kind == 0 ? Hex(0xE8FCFF) : Hex(0xF8FFD8);
  const Color body = kind == 0 ? Hex(0x50D8FF) : Hex(0x80F050);
  const Color deep = kind == 0 ? Hex(0x2070F0) : Hex(0x30A030);
  const float ring = size * (0.2f + 0.27f * grow),
              thick = std::max(1.5f, size * (0.1f - 0.06f * grow));
  c.Ellipse(m, m, ring + thick, ring + thick, Solid(deep), 0.9f);
  c.Ellipse(m, m, ring + thick * 0.5f, ring + thick * 0.5f, Solid(body));
  // This black disc punches the hole in the ring. Rays and core are drawn afterwards, or the disc
  // would cover them.
  c.Ellipse(m, m, ring - thick * 0.5f, ring - thick * 0.5f, Solid(Hex(0)), 1.f);
  const int rays = kind == 0 ? 8 : 4;
  const float rayLen = size * (0.3f + 0.2f * grow) * (frame == 0 ? 0.8f : 1.f);
  for (int i = 0; i < rays; ++i) {
    const float a = i * 6.2832f / rays + (kind == 0 ? 0.3927f : 0.7854f) + grow * 0.3f;
    const float wdt = std::max(1.f, size * (0.06f - 0.03f * grow));
    // The ray is a triangle with its base across the centre, at right angles to its direction, and
    // its tip at rayLen.
    c.Polygon({{m + std::cos(a + 1.5708f) * wdt, m + std::sin(a + 1.5708f) * wdt},
               {m + std::cos(a) * rayLen, m + std::sin(a) * rayLen},
               {m + std::cos(a - 1.5708f) * wdt, m + std::sin(a - 1.5708f) * wdt}},
              Solid(frame >= 2 ? hot : body));
  }
  if (frame >= 1) {
    const float cr = size * (0.16f - 0.04f * grow) * (frame == 3 ? 1.2f : 1.f);
    c.Ellipse(m, m, cr * 1.4f, cr * 1.4f, Solid(body));
    c.Ellipse(m, m, cr, cr, Solid(hot));
  }
  // Sparks thrown outwards as the flash opens, further out each frame.
  if (frame <= 2 && size >= 24) {
    const int sparks = kind == 0 ? 6 : 4;
    const float r = size * (0.3f + 0.17f * grow), s4 = std::max(1.5f, size * 0.05f);
    for (int i = 0; i < sparks; ++i) {
      // frame counts down, so the angle drops by 0.35 from one frame to the next and the sparks
      // swirl while moving out.
      const float a = i * 6.2832f / sparks + 0.2f + 0.35f * frame;
      const float sx = m + std::cos(a) * r, sy = m + std::sin(a) * r;
      c.Polygon({{sx, sy - s4}, {sx + s4 * 0.35f, sy}, {sx, sy + s4}, {sx - s4 * 0.35f, sy}},
                Solid(hot));
      c.Polygon({{sx - s4, sy}, {sx, sy - s4 * 0.35f}, {sx + s4, sy}, {sx, sy + s4 * 0.35f}},
                Solid(hot));
    }
  }
  // The hole inside the ring was painted black on purpose: clear it to see-through.
  Plane p = FromCanvas(c);
  // This depends on painted black coming out of FromCanvas as exactly (1, 1, 2). If that colour
  // changes, this test has to change with it.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (p.Pixel(x, y) == platform::Rgb(1, 1, 2)) p.SetPixel(x, y, 0);
  return p;
}

// kind must be 0..2. The glow has to be set before TextPiece runs, which sizes its margin from it.
// The words differ in width after trimming, so centring one needs the returned plane's width.
Plane JudgmentWord(int kind, int size) {
  static const char* const kText[3] = {"GREAT", "GOOD", "MISS"};
  static const std::vector<Color> kFace[3] = {
      {Hex(0xFFFFFF), Hex(0xB8F4FF), Hex(0x40B8FF), Hex(0x3050E0)},
      {Hex(0xFFFFF0), Hex(0xD0FFA0), Hex(0x70E050), Hex(0x309030)},
      {Hex(0xFFE8F0), Hex(0xFF90A8), Hex(0xFF4060), Hex(0xA01038)}};
  TextStyle s = WordStyle(size);
  s.glow = std::max(2.f, size / 7.f);
  s.glowColor = kind == 0 ? Hex(0x2060E0) : kind == 1 ? Hex(0x208020) : Hex(0x800828);
  s.glowAlpha = 1.f;
  return TextPiece(kText[kind], s, kFace[kind]);
}

Plane HudLabel(const std::string& text, int size, Color top, Color bottom) {
  TextStyle s;
  s.size = size;
  s.bold = size >= 14 ? 1.f : 0.5f;
  s.slant = 0.12f;
  s.spacing = 1;
  s.outline = 1;
  s.outlineColor = Hex(0x04061A);
  return TextPiece(text, s, {top, bottom});
}

Plane NumberWell(int w, int h) {
  Canvas c(w, h);
  c.RoundRect(0, 0, w, h, 4, Solid(Hex(0x3A4488)));
  c.RoundRect(1, 1, w - 1, h - 1, 3, VGradient(1, h - 1, {Hex(0x02030C), Hex(0x0A0E26)}));
  c.Rect(3, h - 2, w - 3, h - 1, Solid(Hex(0x5060B0)), 0.5f);
  return FromCanvas(c);
}

Plane GaugeBar(int w, int h) {
  // Filled from the right: the right 70 % is the way to the clear, the left 30 % above it.
  Canvas c(w, h);
  const int clearX = w * 30 / 100;
  for (int x = 0; x < w; ++x) {
    // Segments are counted from the right end, three lit columns and a dark one, which matches the
    // empty track in GaugeFrame when both use the same width.
    const bool gap = (w - 1 - x) % 4 == 3;
    Color col;
    if (x < clearX) {
      const float t = float(x) / std::max(1, clearX - 1);
      col = Mix(Hex(0xFF4FA0), Hex(0xFFD040), t);
    } else {
      const float t = float(x - clearX) / std::max(1, w - clearX - 1);
      col = Mix(Hex(0x70F0FF), Hex(0x1848C8), t);
    }
    for (int y = 0; y < h; ++y) {
      const float across = 1 - std::fabs((y + .5f) / h - 0.35f) * 1.2f;
      Color px = Mix(Scale(col, 0.55f), Lighten(col, 0.35f), std::clamp(across, 0.f, 1.f));
      if (gap) px = Scale(px, 0.45f);
      c.Blend(x, y, px, 1);
    }
  }
  c.Rect(clearX - 1, 0, clearX + 1, h, Solid(Hex(0xFFFFFF)));
  return FromCanvas(c);
}

Plane GaugeFrame(int w, int h, int pad) {
  // The bar belongs at (pad, pad + 4) inside the frame: for w 200, h 12 and pad 4 the frame is 208
  // by 28 and the track lies within columns 4..203 and rows 8..19.
  const int fw = w + 2 * pad, fh = h + 2 * pad + 8;  // room for the marks above and below
  Canvas c(fw, fh);
  const float top = 4, bottom = fh - 4.f;
  c.RoundRect(0, top, fw, bottom, 4, Solid(Hex(0x5060B0)));
  c.RoundRect(1, top + 1, fw - 1, bottom - 1, 3,
              VGradient(top, bottom, {Hex(0x03040E), Hex(0x0C1030)}));
  // The empty track: dim segments so the gauge's scale shows when it is low.
  for (int x = 0; x < w; x += 4)
    c.Rect(pad + w - x - 3, top + pad, pad + w - x, bottom - pad, Solid(Hex(0x1A2250)));
  // The 30 % split must agree with clearX in GaugeBar, or the mark and the colour change drift
  // apart.
  const float cx = pad + w * 30 / 100.f;
  c.Rect(cx - 1, top + 1, cx + 1, bottom - 1, Solid(Hex(0xFFD040)));
  c.Polygon({{cx - 4, 0}, {cx + 4, 0}, {cx, 5}}, Solid(Hex(0xFFD040)));
  c.Polygon({{cx - 4, float(fh)}, {cx + 4, float(fh)}, {cx, fh - 5.f}}, Solid(Hex(0xFFD040)));
  return FromCanvas(c);
}

// One history entry is four rows, so 400 rows hold 100. The first row of each group is dark, and
// MockPlayFrame cuts at multiples of four, so a strip keeps whole segments.
Plane HistoryBar(int kind, int w) {
  static const Color kMark[3] = {Hex(0x60E8FF), Hex(0x70F070), Hex(0xFF4060)};
  Canvas c(w, 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < w; ++x) {
      const float across = 1 - std::fabs(x - (w - 1) / 2.f) / (w * 0.6f);
      float shade = 0.55f + 0.55f * across;
      if (y % 4 == 0) shade *= 0.45f;
      c.Blend(x, y, Scale(Mix(kMark[kind], Hex(0xFFFFFF), across * 0.35f), shade), 1);
    }
  return FromCanvas(c);
}

// The inner area is w by 400 and starts at (pad, pad). A rule every 40 rows marks ten entries,
// counted the same from either end.
Plane HistoryFrame(int w, int pad) {
  const int fw = w + 2 * pad, fh = 400 + 2 * pad;
  Canvas c(fw, fh);
  c.RoundRect(0, 0, fw, fh, 4, VGradient(0, fh, {Hex(0x8898D0), Hex(0x404880)}));
  c.RoundRect(1, 1, fw - 1, fh - 1, 3, Solid(Hex(0x060820)));
  for (int y = 40; y < 400; y += 40)
    c.Rect(pad, pad + y, pad + w, pad + y + 1, Solid(Hex(0x283470)));
  return FromCanvas(c);
}

// Outline and glow are fixed while the stroke follows the size. TextPiece trims the result, so its
// width and height have to be read from the plane.
Plane SmallLogo(int size) {
  TextStyle s;
  s.size = size;
  s.bold = size / 14.f;
  s.slant = 0.14f;
  s.spacing = 2;
  s.outline = 1.5f;
  s.outlineColor = Hex(0x0A0620);
  s.glow = 3;
  s.glowColor = Hex(0xC03090);
  s.glowAlpha = 0.8f;
  return TextPiece("KORAVI STAGE", s, {Hex(0xFFFFFF), Hex(0xB8F4FF), Hex(0x40B8FF)});
}

}  // namespace koravi::artgen
