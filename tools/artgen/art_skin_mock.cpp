// Preview frames of the default skins: a play screen drawn from a skin's records in the order
// the play screen draws one (pictures, octave bases, wheels, pressed keys, guides, words and
// overlays, gauge, history, title, flashes, chips, numbers), with sample scenes. Written next
// to the PNG previews so the skins can be judged before and apart from the game.
#include <algorithm>
#include <cstdio>

#include "art_skin.h"
#include "canvas.h"

namespace koravi::artgen {

using platform::Plane;
using platform::Rect;

namespace {

// Paints one still 640 by 480 play screen from skin records and a hand-filled scene. Frame owns
// the screen plane and turns sprite numbers into clipped copies; the free functions turn note
// slots into columns and choose the sprite or animation to draw. MockPlayFrame runs them back to
// front, so the order of its steps decides what covers what. Frame keeps references to the skin,
// planes and font, which must outlive it.
class Frame {
 public:
  Frame(const SkinData& skin, const std::vector<Plane>& planes, const Plane& font)
      : s_(skin), planes_(planes), font_(font) {
    screen_.Create(640, 480);
  }
  Plane& Screen() { return screen_; }

  // Sprite 0 stands for nothing drawn, and plane 0 is refused too, so a plane number indexes the
  // plane list directly with entry 0 unused. Null tells the callers to skip, which lets tables
  // hold 0 for a piece the skin lacks.
  const SkinSprite* SpriteOf(int n) const {
    if (n <= 0 || n >= kSkinSprites) return nullptr;
    const SkinSprite& sp = s_.sprites[n];
    if (sp.plane < 1 || sp.plane >= kSkinBitmaps || sp.plane >= int(planes_.size())) return nullptr;
    return &sp;
  }
  void Sprite(int n, int x, int y) { Clipped(n, x, y, 0, 480); }
  // Rows outside [top, bottom) of the screen are cut away.
  void Clipped(int n, int x, int y, int top, int bottom, int srcCut = 0) {
    const SkinSprite* sp = SpriteOf(n);
    if (!sp) return;
    Rect r{sp->sx, sp->sy, sp->sx + sp->w, sp->sy + sp->h};
    int dy = y + sp->dy;
    // Rows cut from the top move source and target together: with top 40 and dy 36 the copy starts
    // four rows into the sprite and lands on row 40.
    if (dy < top) {
      r.top += top - dy;
      dy = top;
    }
    // A sprite wholly above the range ends with top past bottom, and one wholly below gets height
    // 0; the test below drops both.
    r.bottom = std::min(r.bottom, r.top + std::max(0, bottom - dy));
    // Columns cut from the left also shift the target, so the right end stays in place; the gauge
    // relies on this.
    r.left += srcCut;
    if (r.top >= r.bottom || r.left >= r.right) return;
    screen_.Blt(x + sp->dx + srcCut, dy, planes_[sp->plane], &r);
  }
  void Blend(int n, int x, int y, int frame) {
    const SkinSprite* sp = SpriteOf(n);
    if (!sp) return;
    const Rect r{sp->sx, sp->sy, sp->sx + sp->w, sp->sy + sp->h};
    const int32_t sw[3] = {175 + 16 * frame, 175 + 16 * frame, 175 + 16 * frame};
    const int32_t dw[3] = {79 - 16 * frame, 79 - 16 * frame, 79 - 16 * frame};
    screen_.BlendBlt(x + sp->dx, y + sp->dy, planes_[sp->plane], &r, sw, dw);
  }
  int AnimSprite(int a, int frame) const {
    return a > 0 && a < kSkinAnimations ? s_.animations[a][frame & 3] : 0;
  }

  void Text(int x, int y, const char* text) {
    for (const char* p = text; *p; ++p, x += 10) {
      char ch = *p;
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      int gx = -1, gy = 0;
      if (ch >= '0' && ch <= '9')
        gx = (ch - '0') * 16, gy = 48;
      else if (ch >= 'A' && ch <= 'J')
        gx = (ch - 'A') * 16, gy = 0;
      else if (ch >= 'K' && ch <= 'T')
        gx = (ch - 'K') * 16, gy = 16;
      else if (ch >= 'U' && ch <= 'Z')
        gx = (ch - 'U') * 16, gy = 32;
      else if (ch == '.')
        gx = 96, gy = 32;
      else if (ch == '@')
        gx = 112, gy = 32;
      else if (ch == '&')
        gx = 128, gy = 32;
      else if (ch == '%')
        gx = 144, gy = 32;
      // The loop's own step still adds 10 to x, so a space or an unlisted character leaves a gap.
      // The padding of "%8d" depends on that to keep numbers right-aligned.
      if (gx < 0) continue;
      const Rect g{gx, gy, gx + 12, gy + 12};
      screen_.Blt(x, y, font_, &g);
    }
  }

 private:
  const SkinData& s_;
  const std::vector<Plane>& planes_;
  const Plane& font_;
  Plane screen_;
};

// An octave has 14 slot positions for 12 semitones: 4 stays 4, 6 becomes 5 and 12 becomes 11.
// Position 13 would give 12, past the key table, so Column has to turn it away first.
int Semitone(int position) { return position - (position >= 5 ? 1 : 0); }

// A beat is 48 ticks, split into four frames of 12 and shifted by 6 so that frame 0 is centred on
// the beat: ticks 42..47 and 0..5 give 0, 6..17 give 1. Negative ticks clamp to frame 0.
int AnimFrame(int tick) { return ((std::max(tick % 48, 0) + 6) % 48) / 12; }

// The column top of a slot: a key of a shown octave, or a wheel's layer A; false otherwise.
bool Column(const SkinData& s, int slot, int* x, int* y) {
  if (slot >= 101 && slot <= 106) {
    const SkinWheel& w = s.wheels[slot >= 104];
    // An x of -1 marks a part the skin does not show; x and y are then left unset, so callers must
    // test the result.
    if (w.x == -1) return false;
    *x = w.x + w.layerA[0];
    *y = w.y + w.layerA[1];
    return true;
  }
  if (slot < 0 || slot >= 98 || slot % 14 == 13) return false;
  const SkinOctave& o = s.octaves[slot / 14];
  if (o.x == -1) return false;
  const SkinKey& k = s.keys[Semitone(slot % 14)];
  *x = o.x + k.x;
  *y = o.y + k.y;
  return true;
}

// A chip's place is its distance in ticks scaled to pixels and taken upwards from the judgment
// line, measured from the band's top. A long chip gets its body first, then the tail and head on
// top.
void DrawChip(Frame& f, const SkinData& s, const MockScene& sc, const MockChip& c) {
  int x, top;
  if (!Column(s, c.slot, &x, &top)) return;
  const int band = top + s.laneLength;
  // At speed factor 2 a beat of 48 ticks spans exactly scrollScale pixels: 2 * scale * 48 / 96.
  const auto px = [&](int ticks) { return sc.speedFactor * s.scrollScale * ticks / 96; };
  const int h = c.beats16 * 3;
  const int t = c.held ? 2 * sc.tick : sc.tick;
  const int frame = AnimFrame(t);
  const auto single = [&](int anim, int ticks) {
    const int y = s.lineOffset - px(ticks);
    if (y < 0 || y > s.laneLength) return;
    f.Clipped(f.AnimSprite(anim, frame), x, top + y, top, band);
  };
  if (c.slot >= 101) {
    const int which = (c.slot - 101) % 3;  // 101 down, 102 middle, 103 up
    const SkinWheel& w = s.wheels[c.slot >= 104];
    // The chip table runs middle, up, down while the slots run down, middle, up, hence the
    // reordering.
    single(w.chip[which == 0 ? 2 : which == 1 ? 0 : 1], h);
    return;
  }
  const SkinKey& k = s.keys[Semitone(c.slot % 14)];
  if (c.kind == 0) return single(k.chip[0], h);
  // Groups of head, tail and body start at 1, 4, 7 and 10; a held ilong chip starts at 10 and its
  // body is entry 12, the last.
  const int base = 1 + (c.kind == 2 ? 6 : 0) + (c.held ? 3 : 0);
  const int e = h + c.length16 * 3;
  const auto clampY = [&](int v) { return std::min(std::max(v, 0), s.laneLength); };
  // Both ends are clamped to the band so the body still shows when the head or tail is outside it.
  const int a = clampY(s.lineOffset - px(h)), b = clampY(s.lineOffset - px(e));
  const int body = f.AnimSprite(k.chip[base + 2], frame);
  if (const SkinSprite* sp = f.SpriteOf(body); sp && sp->h > 0 && a > b) {
    int y = top + b;
    // Tiles fill the span downwards from the tail end: 30 rows with an 8-row body make three whole
    // tiles and a cut one of 6. The height test above also prevents a division by zero.
    for (int n = 0; n < (a - b) / sp->h; ++n, y += sp->h) f.Sprite(body, x, y);
    if ((a - b) % sp->h) f.Clipped(body, x, y, 0, y + (a - b) % sp->h);
  }
  single(k.chip[base + 1], e);
  single(k.chip[base], h);
}

void Pressed(Frame& f, const SkinData& s, int slot) {
  if (slot >= 101 && slot <= 106) {
    const SkinWheel& w = s.wheels[slot >= 104];
    const int which = (slot - 101) % 3;
    if (which == 1) return;
    const int i = which == 0 ? 4 : 3;
    f.Sprite(w.layerA[i], w.x + w.layerA[0], w.y + w.layerA[1]);
    f.Sprite(w.layerB[i], w.x + w.layerB[0], w.y + w.layerB[1]);
    return;
  }
  int x, y;
  if (!Column(s, slot, &x, &y)) return;
  const SkinKey& k = s.keys[Semitone(slot % 14)];
  // The second pressed sprite goes down first so that the first lies over it.
  f.Sprite(k.pressed[3], x, y + k.pressed[2]);
  f.Sprite(k.pressed[1], x, y + k.pressed[0]);
}

// Wheel records keep four values per judgment and key records three, because a key flash takes its
// x from the column; hence the different strides for kind.
void KeyFlash(Frame& f, const SkinData& s, const MockScene::Flash& fl, bool translucent) {
  int x, y, anim;
  if (fl.slot >= 100) {
    const SkinWheel& w = s.wheels[fl.slot >= 104];
    if (w.x == -1) return;
    x = w.x + w.flash[fl.kind * 4];
    y = w.y + w.flash[fl.kind * 4 + 1];
    anim = w.flash[fl.kind * 4 + 2];
  } else {
    if (!Column(s, fl.slot, &x, &y)) return;
    const SkinKey& k = s.keys[Semitone(fl.slot % 14)];
    y += k.flash[fl.kind * 3];
    anim = k.flash[fl.kind * 3 + 1];
  }
  if (translucent)
    f.Blend(f.AnimSprite(anim, fl.frame), x, y, fl.frame);
  else
    f.Sprite(f.AnimSprite(anim, fl.frame), x, y);
}

void TitlePlate(Plane& screen, const SkinData& s, const std::string& title) {
  if (s.titleX < 0 || title.empty()) return;
  Canvas c(640, 480);
  TextStyle st;
  st.size = 24;
  DrawText(c, title, s.titleX + 2, s.titleY + 2, st, Solid(Hex(0x808080)));
  DrawText(c, title, s.titleX, s.titleY, st, Solid(Hex(0xFFFFFF)));
  Plane p = c.ToPlane(true);
  p.SetColorKey(0);
  screen.Blt(0, 0, p);
}

// Number records without a case still print, as 0, when the skin shows them.
int NumberValue(const MockScene& sc, int record) {
  switch (record) {
    case 50: return sc.great;
    case 51: return sc.good;
    case 52: return sc.miss;
    case 53: return sc.combo;
    case 54: return sc.maxCombo;
    case 57: return sc.score;
    case 58: return sc.gauge;
    case 64: return sc.bpm;
    case 65: return sc.progress;
    default: return 0;
  }
}

}  // namespace

Plane MockPlayFrame(const SkinData& s, const std::vector<Plane>& planes, const Plane& font,
                    const MockScene& sc) {
  Frame f(s, planes, font);
  for (int k = 0; k < kFirstNumberRecord; ++k)
    if (s.pictures[k][2]) f.Sprite(s.pictures[k][2], s.pictures[k][0], s.pictures[k][1]);
  for (const SkinOctave& o : s.octaves) {
    if (o.x == -1) continue;
    f.Sprite(o.base[2], o.x + o.base[0], o.y + o.base[1]);
    f.Sprite(o.base[5], o.x + o.base[3], o.y + o.base[4]);
  }
  for (const SkinWheel& w : s.wheels) {
    if (w.x == -1) continue;
    f.Sprite(w.layerA[2], w.x + w.layerA[0], w.y + w.layerA[1]);
    f.Sprite(w.layerB[2], w.x + w.layerB[0], w.y + w.layerB[1]);
  }
  for (int slot : sc.pressed) Pressed(f, s, slot);
  for (int slot : sc.guides) {
    int x, y;
    // Column accepts wheel slots too, and 101 % 14 is 3, so without the first test a wheel guide
    // would be drawn with a key's sprite.
    if (slot < 98 && Column(s, slot, &x, &y)) {
      const SkinKey& k = s.keys[Semitone(slot % 14)];
      f.Sprite(k.guide[1], x, y + k.guide[0]);
    }
  }
  for (int i = 0; i < kSkinOctaves; ++i) {
    const SkinOctave& o = s.octaves[i];
    if (o.x == -1) continue;
    // Lights 1..3 reach word entries 3..5, the GREAT, GOOD and MISS sprites; entry 2 is a time.
    if (sc.lights[i]) f.Sprite(o.word[2 + sc.lights[i]], o.x + o.word[0], o.y + o.word[1]);
    f.Sprite(o.overlay[2], o.x + o.overlay[0], o.y + o.overlay[1]);
  }
  for (const SkinWheel& w : s.wheels)
    if (w.x != -1) f.Sprite(w.overlay[2], w.x + w.overlay[0], w.y + w.overlay[1]);
  // The gauge shows whole percents and fills from the right: 41600 gives 41, so a 200-pixel bar
  // loses its left 118 columns and shows 82.
  const int p = sc.gauge / 1000;
  if (p > 0 && s.gaugeX >= 0)
    if (const SkinSprite* g = f.SpriteOf(s.gaugeSprite))
      f.Clipped(s.gaugeSprite, s.gaugeX, s.gaugeY, 0, 480, g->w * (100 - p) / 100);
  if (s.historyX >= 0) {
    f.Sprite(s.history[3], s.historyX, s.historyY);
    // Zero ends the list and 1 leaves its place empty. Equal neighbours are drawn as one strip,
    // with entry 0 at the bottom and four rows per entry: entries 14..16 take rows 332..343 of the
    // bar.
    for (int i = 0; i < 100 && sc.history[i];) {
      if (sc.history[i] == 1) {
        ++i;
        continue;
      }
      int j = i;
      while (j + 1 < 100 && sc.history[j + 1] == sc.history[i]) ++j;
      const int bar = sc.history[i] == 8 ? 0 : sc.history[i] == 4 ? 1 : 2;
      if (const SkinSprite* sp = f.SpriteOf(s.history[bar])) {
        const Rect r{sp->sx, sp->sy + (99 - j) * 4, sp->sx + sp->w, sp->sy + (99 - i) * 4 + 4};
        f.Screen().Blt(s.historyX + sp->dx, s.historyY + sp->dy + (99 - j) * 4, planes[sp->plane],
                       &r);
      }
      i = j + 1;
    }
  }
  TitlePlate(f.Screen(), s, sc.title);
  for (const MockScene::Flash& fl : sc.flashes) KeyFlash(f, s, fl, sc.translucent);
  for (const MockChip& c : sc.chips) DrawChip(f, s, sc, c);
  for (int r = kFirstNumberRecord; r <= kLastNumberRecord; ++r) {
    if (!s.pictures[r][2]) continue;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%8d", NumberValue(sc, r));
    f.Text(s.pictures[r][0], s.pictures[r][1], buf);
  }
  return f.Screen();
}

namespace {

// Reverses Semitone by skipping position 5: octave 3, semitone 7 is 3 * 14 + 7 + 1 = 50.
int Slot(int octave, int semitone) { return octave * 14 + semitone + (semitone >= 5 ? 1 : 0); }

}  // namespace

MockScene MockSceneOpening(bool wide) {
  MockScene sc;
  sc.tick = 40;
  sc.title = wide ? "Gymnopedie No.1" : "Ode to Joy";
  sc.bpm = wide ? 78 : 120;
  sc.progress = 3;
  sc.great = 2;
  sc.combo = sc.maxCombo = 2;
  sc.score = 8130;
  sc.gauge = 41600;
  sc.history[0] = 8;
  sc.history[1] = 8;
  const int lo = wide ? 2 : 3;
  // A rising line, one chip a beat, and a wheel turn to come.
  const int line[] = {4, 4, 5, 7, 7, 5, 4, 2, 0, 0};
  for (int i = 0; i < 10; ++i) sc.chips.push_back({Slot(lo, line[i]), 0, 4 + 16 * i, 0, false});
  sc.chips.push_back({Slot(lo + 1, 0), 1, 52, 32, false});
  sc.chips.push_back({103, 0, 70, 0, false});
  if (wide) {
    sc.chips.push_back({Slot(4, 9), 0, 20, 0, false});
    sc.chips.push_back({Slot(5, 1), 0, 36, 0, false});
    sc.chips.push_back({Slot(1, 7), 2, 28, 24, false});
    sc.chips.push_back({Slot(0, 3), 0, 60, 0, false});
    sc.chips.push_back({104, 0, 44, 0, false});
  }
  sc.guides = {Slot(lo, 4)};
  sc.flashes.push_back({Slot(lo, 2), 0, 1});
  return sc;
}

MockScene MockSceneMiddle(bool wide) {
  MockScene sc;
  // At tick 3000 free chips show frame 2, as 24 ticks into the beat plus 6 is 30; held ones use
  // 6000, a whole number of beats, and show frame 0.
  sc.tick = 3000;
  sc.title = wide ? "Gymnopedie No.1" : "Ode to Joy";
  sc.bpm = wide ? 78 : 120;
  sc.progress = 52;
  sc.great = 131;
  sc.good = 12;
  sc.miss = 3;
  sc.combo = 87;
  sc.maxCombo = 87;
  sc.score = 512340;
  sc.gauge = 78000;
  for (int i = 0; i < 50; ++i) sc.history[i] = (i >= 14 && i < 17) ? 4 : (i == 9 ? 2 : 8);
  const int lo = wide ? 2 : 3;
  // Held: a long chip on c and an ilong chip on g with their keys down and lit.
  sc.chips.push_back({Slot(lo, 0), 1, 0, 40, true});
  sc.chips.push_back({Slot(lo, 7), 2, 0, 24, true});
  sc.pressed = {Slot(lo, 0), Slot(lo, 7), 103};
  sc.flashes = {{Slot(lo, 0), 0, 3}, {Slot(lo, 7), 0, 2}, {103, 1, 2}, {Slot(lo + 1, 4), 1, 1}};
  sc.lights[lo] = 1;
  sc.lights[lo + 1] = 2;
  const int tune[] = {4, 2, 0, 2, 4, 4, 4, 2, 2, 2};
  for (int i = 0; i < 10; ++i) sc.chips.push_back({Slot(lo + 1, tune[i]), 0, 12 + 8 * i, 0, false});
  sc.chips.push_back({Slot(lo, 3), 0, 30, 0, false});
  sc.chips.push_back({Slot(lo, 10), 1, 46, 20, false});
  sc.chips.push_back({Slot(lo + 1, 6), 2, 64, 16, false});
  sc.chips.push_back({101, 0, 24, 0, false});
  sc.chips.push_back({102, 0, 56, 0, false});
  sc.chips.push_back({105, 0, 40, 0, false});
  if (wide) {
    sc.chips.push_back({Slot(0, 5), 1, 16, 48, false});
    sc.chips.push_back({Slot(6, 2), 0, 28, 0, false});
    sc.chips.push_back({Slot(5, 8), 0, 44, 0, false});
    sc.chips.push_back({Slot(1, 11), 0, 8, 0, false});
    sc.pressed.push_back(Slot(6, 0));
    sc.flashes.push_back({Slot(6, 0), 1, 3});
  }
  sc.guides = {Slot(lo + 1, 4)};
  return sc;
}

}  // namespace koravi::artgen
