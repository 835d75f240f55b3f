// Preview compositions: the music select, the result screen and the play font laid out the
// way those screens cut the pieces, with sample texts, so the art can be judged in place.
// Only written next to the PNG previews; the game never reads them.
#include "mock.h"

#include "canvas.h"

namespace koravi::artgen {
namespace {

using platform::Plane;
using platform::Rect;

// Each mock starts a fresh plane, lays down a background, copies pieces cut from the image slots
// onto it, and adds sample text over them. Later draws cover earlier ones, so backgrounds,
// highlight bars and text shadows must come before the text they belong to. The planes passed in
// are only read, and they must already carry their colour keys for the pieces that are copied with
// transparency. Source and target positions are fixed pixel numbers tied to the layout of the
// artwork, so moving a piece there means changing its rectangle here.
Rect R(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// Draws on a scratch canvas as large as the target, so x and y mean the same in both and the
// result is copied at (0, 0). Untouched canvas pixels turn into the black key and leave the target
// as it was; dark text survives because ToPlane keeps covered pixels off pure black.
void Text(Plane& dst, const std::string& s, int x, int y, int size, uint32_t rgb,
          bool prop = false) {
  Canvas c(dst.Width(), dst.Height());
  TextStyle st;
  st.size = size;
  st.proportional = prop;
  DrawText(c, s, x, y, st, Solid(Hex(rgb)));
  Plane p = c.ToPlane(true);
  p.SetColorKey(0);
  dst.Blt(0, 0, p);
}

// Padding to seven characters right-aligns the value: 412 becomes four blanks and three digits,
// drawn at x + 64, x + 80 and x + 96. Anything that isn't a digit is skipped but keeps its 16
// pixel place.
void ResultNumber(Plane& dst, const Plane& labels, int x, int y, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%7d", value);
  for (int i = 0; buf[i]; ++i) {
    if (buf[i] < '0' || buf[i] > '9') continue;
    const int d = buf[i] - '0';
    // The digits lie in two rows of five, starting at x 80: 7 is cut from x 112, y 32.
    const Rect src = R(80 + 16 * (d % 5), d < 5 ? 0 : 32, 16, 20);
    dst.Blt(x + 16 * i, y, labels, &src, false);
  }
}

// Must build the same style as Text does, or centred text, right-aligned text and highlight bars
// no longer fit what is drawn.
int Width(const std::string& s, int size, bool prop) {
  TextStyle st;
  st.size = size;
  st.proportional = prop;
  return MeasureText(s, st);
}

}  // namespace

Plane MockMainMenu(const std::vector<Plane>& img) {
  Plane s;
  s.Create(640, 480);
  s.Blt(0, 0, img[0], nullptr, false);
  const char* items[] = {"START",   "CHANGE PATH", "RANKING", "OPTION",
                         "KEY SET", "MIDI DEVICE", "EXIT"};
  for (int n = 0; n < 7; ++n) {
    const int w = Width(items[n], 16, false);
    // The bar goes under the first item before its text is drawn, and takes the width measured for
    // that text.
    if (n == 0) s.FillRect(R(320 - w / 2, 300, w, 16), platform::Rgb(192, 0, 0));
    Text(s, items[n], 320 - w / 2, 300 + 16 * n, 16, 0xFFFFFF);
  }
  return s;
}

Plane MockSongMenu(const std::vector<Plane>& img) {
  Plane s;
  s.Create(640, 480);
  s.Blt(0, 0, img[1], nullptr, false);
  // Each heading is drawn twice, first in grey two pixels right and down, then in white on top as
  // the lit face.
  Text(s, "CLASSICAL", 42, 62, 24, 0x808080, true);
  Text(s, "CLASSICAL", 40, 60, 24, 0xFFFFFF, true);
  const int tw = Width("Minuet in G", 32, true);
  Text(s, "Minuet in G", 322 - tw / 2, 122, 32, 0x808080, true);
  Text(s, "Minuet in G", 320 - tw / 2, 120, 32, 0xFFFFFF, true);
  const int aw = Width("J. S. Bach", 24, true);
  // Right-aligned by taking the measured width off the edge: the white text ends at x 600 and its
  // shadow at 602.
  Text(s, "J. S. Bach", 602 - aw, 202, 24, 0x808080, true);
  Text(s, "J. S. Bach", 600 - aw, 200, 24, 0xFFFFFF, true);
  const char* items[] = {"NORMAL", "AUTO PLAY", "VIEW MODE", "DOCUMENT", "MUSIC SELECT"};
  for (int n = 0; n < 5; ++n) {
    if (n == 1)
      s.FillRect(R(500, 340 + 16 * n, Width(items[n], 16, false), 16), platform::Rgb(192, 0, 0));
    Text(s, items[n], 500, 340 + 16 * n, 16, 0xFFFFFF);
  }
  Text(s, "BPM 120%", 0, 420, 16, 0xFFFFFF);
  Text(s, "x2 speed", 0, 440, 16, 0xFFFFFF);
  return s;
}

Plane MockTextScreen(const std::vector<Plane>& img) {
  Plane s;
  s.Create(640, 480);
  s.Blt(0, 0, img[7], nullptr, false);
  const char* lines[] = {"[boot folder]", "/home/player/songs", "songs/classics", "songs/practice"};
  for (int i = 0; i < 4; ++i) {
    if (i == 1) s.FillRect(R(0, 16 * i, Width(lines[i], 16, false), 16), platform::Rgb(127, 0, 0));
    Text(s, lines[i], 0, 16 * i, 16, 0xFFFFFF);
  }
  // The 24 rows start at y 96 and the last one at 464, so they end exactly at the bottom of the
  // 480 pixel screen.
  for (int i = 0; i < 24; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%2d Song title number %d", i + 1, i + 1);
    Text(s, buf, 32, 96 + 16 * i, 16, 0xFFFFFF);
  }
  return s;
}

Plane MockMusicSelect(const std::vector<Plane>& img) {
  Plane s;
  s.Create(640, 480);
  s.Blt(0, 0, img[5], nullptr, false);
  const Rect panel = R(0, 0, 320, 240), mark = R(324, 28, 44, 40), frame = R(16, 272, 192, 56),
             bar = R(16, 240, 32 * 7, 32);  // level 7: past the frame's six cells
  s.Blt(16, 96, img[6], &panel);
  s.Blt(290, 98, img[6], &mark);
  s.Blt(32, 224, img[6], &frame);
  s.Blt(32, 248, img[6], &bar);
  Text(s, "Track:003/012", 32, 100, 24, 0x000010, true);
  Text(s, "CLASSICAL", 40, 128, 24, 0x000010, true);
  Text(s, "Minuet in G", 110, 160, 24, 0x000010, true);
  // Right-aligned to x 310 of the info plate, which lies at (16, 96).
  Text(s, "J. S. Bach", 326 - Width("J. S. Bach", 24, true), 192, 24, 0x000010, true);
  Text(s, "412 - 37 - 5", 32, 284, 24, 0x000010, true);
  Text(s, " 948120", 326 - Width(" 948120", 24, true), 284, 24, 0x000010, true);
  Text(s, "songs\\minuet\\minuet.pms", 18, 324, 12, 0x000010);
  const char* titles[] = {"Ode to Joy",      "Canon in D", "Minuet in G",   "Gymnopedie No.1",
                          "Twinkle Twinkle", "Fur Elise",  "Turkish March", "Greensleeves"};
  // The eight titles repeat to fill 26 rows. Row 14 is the highlighted one, at y 256, and shows
  // titles[6].
  for (int r = 0; r < 26; ++r) {
    const int y = 32 + 16 * r;
    if (r == 14) s.FillRect(R(418, y, 204, 16), platform::Rgb(192, 0, 0));
    Text(s, titles[r % 8], 418, y, 16, 0xFFFFFF);
  }
  Text(s, "A gentle dance in three four time.", 16, 368, 24, 0xFFFFFF, true);
  Text(s, "x2 speed", 0, 440, 16, 0xFFFFFF);
  Text(s, "hidden", 100, 440, 16, 0xFFFFFF);
  return s;
}

Plane MockResult(const std::vector<Plane>& img) {
  Plane s;
  s.Create(640, 480);
  s.Blt(0, 0, img[4], nullptr, false);
  const Rect column = R(620, 0, 12, 400);
  s.Blt(600, 40, img[3], &column);
  for (int k = 0; k < 100; ++k) {
    // A made-up gauge history: it climbs from 40 to 69, sinks from 70 to 61, then climbs from 60
    // to 99.
    const int gauge = k < 30 ? 40 + k : (k < 60 ? 70 - (k - 30) / 3 : 60 + (k - 60));
    int h = gauge / 2, band;
    if (h < 1) {
      h = 1;
      // The band picks one of three 100 pixel high strips of the source by bar height. A gauge of
      // 70 gives h 35 and strip 0, while 69 gives h 34 and strip 1.
      band = 2;
    } else
      band = h < 5 ? 2 : (h < 35 ? 1 : 0);
    // The bar is cut from the top of its strip and stands on y 150; the reflection is cut from the
    // bottom of the strip and hangs below that line. For k 0, h is 20, so the cuts start at y 100
    // and y 180.
    const Rect top = R(4 * k, 100 * band, 4, h), refl = R(4 * k, 100 * band + 100 - h, 4, h);
    s.Blt(120 + 4 * k, 150 - h, img[3], &top);
    s.Blt(120 + 4 * k, 150, img[3], &refl);
    // The order of the tests matters where both match: k 56 fits both and gets column 2.
    const int col = k % 17 == 5 ? 2 : (k % 5 == 1 ? 1 : 0);
    const Rect m = R(572 + 16 * col, 4 * k, 12, 4);
    // Cells are stacked upwards while the source is read downwards: k 0 lands at y 436 and k 99 at
    // y 40, filling the 400 pixel column drawn above.
    s.Blt(600, 436 - 4 * k, img[3], &m);
  }
  const Rect cleared = R(0, 310, 420, 52), best = R(0, 144, 80, 18), news = R(0, 176, 128, 20);
  s.Blt(110, 125, img[3], &cleared);
  s.Blt(400, 216, img[8], &best, false);
  const struct {
    int labelY, labelH, screenY, numY, now, best;
  } rows[] = {{0, 24, 240, 240, 412, 398},   {24, 24, 270, 270, 37, 40},
              {48, 24, 300, 300, 5, 9},      {96, 32, 337, 340, 188, 150},
              {128, 12, 376, 370, 301, 288}, {72, 24, 410, 410, 948120, 921003}};
  for (const auto& r : rows) {
    const Rect label = R(0, r.labelY, 80, r.labelH);
    s.Blt(100, r.screenY, img[8], &label, false);
    ResultNumber(s, img[8], 200, r.numY, r.now);
    ResultNumber(s, img[8], 360, r.numY, r.best);
  }
  s.Blt(200, 430, img[8], &news, false);
  return s;
}

Plane MockSmallFont(const std::vector<Plane>& img) {
  Plane s;
  s.Create(320, 60);
  s.FillRect(R(0, 0, 320, 60), platform::Rgb(40, 30, 70));
  const char* lines[] = {"SCORE  948120 100%", "GREAT@ROCK&ROLL 12.3"};
  for (int l = 0; l < 2; ++l) {
    int x = 8;
    for (const char* p = lines[l]; *p; ++p, x += 10) {
      const char ch = *p;
      // A negative gx marks a character without a glyph, such as the space: nothing is drawn, but
      // x still moves on by 10.
      int gx = -1, gy = 0;
      if (ch >= '0' && ch <= '9') {
        gx = (ch - '0') * 16;
        gy = 48;
      } else if (ch >= 'A' && ch <= 'J') {
        gx = (ch - 'A') * 16;
        gy = 0;
      } else if (ch >= 'K' && ch <= 'T') {
        gx = (ch - 'K') * 16;
        gy = 16;
      } else if (ch >= 'U' && ch <= 'Z') {
        gx = (ch - 'U') * 16;
        gy = 32;
      } else if (ch == '.') {
        gx = 96;
        gy = 32;
      } else if (ch == '@') {
        gx = 112;
        gy = 32;
      } else if (ch == '&') {
        gx = 128;
        gy = 32;
      } else if (ch == '%') {
        gx = 144;
        gy = 32;
      }
      if (gx < 0) continue;
      // Cells are 16 pixels apart in the sheet but only 12 are copied, at a pitch of 10, so
      // neighbours overlap by two pixels. R, for example, is cut from x 112, y 16.
      const Rect g = R(gx, gy, 12, 12);
      s.Blt(x, 12 + 24 * l, img[2], &g);
    }
  }
  return s;
}

}  // namespace koravi::artgen
