// Building the two default skins: the geometry of each, the pieces drawn for it, their packing
// into the skin bitmaps, and the records that point at them. Both skins share the stage, the
// chips and the effects, drawn at their own sizes; the HUD is laid out per skin.
//
// Bitmap slots: 1 the backdrop (640 x 480), 2 the stage (lanes, keyboard, pressed keys,
// wheels, guides), 3 the chips, 4 the flashes and judgment words, 5 the HUD.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "art_skin.h"
#include "art_skin_parts.h"
#include "artwork.h"

namespace koravi::artgen {

using platform::Plane;
using platform::Rect;

namespace {

// Builds each skin in two stages: pieces are drawn and named by sprites first, and only then
// packed into bitmaps. A geometry function fixes the sizes, BuildStage and the HUD helpers add
// pieces, sprites and animations to one SkinBuilder, and Finish packs the sheets and turns
// piece-relative sprites into bitmap rectangles. The same SkinData is filled from both sides:
// positions go in directly through Data(), while sprite and bitmap records wait for Finish. Piece
// numbers start at 0 but sprite and animation numbers at 1, so the two kinds must not be mixed up.
constexpr int kFlashGreatMs = 250, kFlashGoodMs = 200, kLightMs = 500;

// Pieces go into sheets by shelves; sprites name a piece (or a part of one) and are numbered
// from 1, since sprite 0 is never drawn. Animations likewise from 1.
class SkinBuilder {
 public:
  SkinBuilder(const char* name, std::string title) : name_(name), title_(std::move(title)) {}

  // Declare one sheet for each slot that pieces use, before Finish: only declared sheets are
  // packed, and a piece in another slot would never get a position. The width is a minimum that
  // Pack may raise.
  void Sheet(int slot, const char* suffix, int width) {
    sheets_.push_back({slot, std::string(name_) + "_" + suffix + ".bmp", width, {}});
  }
  // Returns the index into pieces_. Adding a piece may reallocate the vector, so a reference
  // obtained earlier from PieceOf must not be used after this call.
  int Piece(int slot, Plane p) {
    pieces_.push_back({slot, std::move(p), 0, 0});
    return static_cast<int>(pieces_.size()) - 1;
  }
  // Covers the whole piece. The offset (dx, dy) is stored with the sprite, which lets several
  // sprites share one piece and differ only in how they sit around their drawing point.
  int Sprite(int piece, int dx = 0, int dy = 0) {
    const Plane& p = pieces_[piece].plane;
    return SpritePart(piece, {0, 0, p.Width(), p.Height()}, dx, dy);
  }
  int SpritePart(int piece, Rect part, int dx, int dy) {
    // The new sprite's number is size() + 1, because entry 0 stays reserved, so that number has to
    // be below kSkinSprites. Throwing here keeps Finish from writing past the table.
    if (sprites_.size() + 1 >= kSkinSprites) throw std::length_error("more than 255 sprites");
    sprites_.push_back({piece, part, dx, dy});
    return static_cast<int>(sprites_.size());
  }
  int Anim(std::array<int32_t, 4> frames) {
    if (animations_ + 1 >= kSkinAnimations) throw std::length_error("more than 127 animations");
    // The increment comes before the store, so the first animation lands in entry 1 and entry 0 is
    // left untouched.
    data_.animations[++animations_] = frames;
    return animations_;
  }
  const Plane& PieceOf(int piece) const { return pieces_[piece].plane; }
  SkinData& Data() { return data_; }

  DefaultSkin Finish() {
    DefaultSkin skin;
    skin.file = std::string(name_) + ".txt";
    // Packing has to come first: it assigns the x and y of each piece, which the sprite loop below
    // adds to the part rectangles.
    for (Sheet_& s : sheets_) skin.bitmaps.push_back(Pack(s));
    for (size_t n = 0; n < sprites_.size(); ++n) {
      const SpriteRef& r = sprites_[n];
      const PieceAt& p = pieces_[r.piece];
      // The part is relative to its piece, so a part starting at (4, 2) of a piece packed at (101,
      // 50) becomes bitmap position (105, 52). n + 1 matches the number SpritePart returned.
      data_.sprites[n + 1] = {
          p.slot, p.x + r.part.left, p.y + r.part.top, r.part.Width(), r.part.Height(), r.dx, r.dy};
    }
    for (const SkinBitmapFile& b : skin.bitmaps) data_.bitmaps[b.slot] = "skin\\" + b.file;
    // Copied and written out only now, when the sprite and bitmap tables are complete, so the data
    // and the text describe the same skin.
    skin.data = data_;
    skin.text = WriteSkinText(data_, title_);
    return skin;
  }

 private:
  struct Sheet_ {
    int slot;
    std::string file;
    int width;
    std::vector<int> pieces;
  };
  struct PieceAt {
    int slot;
    Plane plane;
    int x, y;
  };
  struct SpriteRef {
    int piece;
    Rect part;
    int dx, dy;
  };

  // Shelves, tallest pieces first, so that rows waste little.
  SkinBitmapFile Pack(Sheet_& s) {
    // Pointers into pieces_ let the sort reorder the packing without moving the pieces themselves,
    // whose indices the sprites hold. Nothing may be added to pieces_ while they are in use.
    std::vector<PieceAt*> order;
    for (PieceAt& p : pieces_)
      if (p.slot == s.slot) {
        order.push_back(&p);
        // Widens the sheet to its widest piece, so that every piece fits on a shelf of its own at
        // worst.
        s.width = std::max(s.width, p.plane.Width());
      }
    // The stable sort keeps pieces of equal height in the order they were added, which keeps the
    // layout the same from run to run.
    std::stable_sort(order.begin(), order.end(), [](const PieceAt* a, const PieceAt* b) {
      return a->plane.Height() > b->plane.Height();
    });
    int x = 0, y = 0, rowH = 0;
    for (PieceAt* piece : order) {
      PieceAt& p = *piece;
      // Starts a new shelf when the piece would cross the right edge. In a 256-pixel sheet, pieces
      // 100 wide go to x 0 and 101; the third would end at 302 and wraps. The + 1 steps leave a
      // one-pixel gap between neighbours and between shelves.
      if (x > 0 && x + p.plane.Width() > s.width) {
        x = 0;
        y += rowH + 1;
        rowH = 0;
      }
      p.x = x;
      p.y = y;
      x += p.plane.Width() + 1;
      rowH = std::max(rowH, p.plane.Height());
    }
    SkinBitmapFile out{s.slot, s.file, {}};
    // The height ends with the last shelf, without a trailing gap. A sheet with no pieces still
    // gets one row rather than a height of zero.
    out.plane.Create(s.width, std::max(1, y + rowH));
    for (const PieceAt& p : pieces_)
      if (p.slot == s.slot) out.plane.Blt(p.x, p.y, p.plane, nullptr, false);
    return out;
  }

  // Only the pointer is kept, so the name must outlive the builder; the geometries pass string
  // literals.
  const char* name_;
  std::string title_;
  std::vector<Sheet_> sheets_;
  std::vector<PieceAt> pieces_;
  std::vector<SpriteRef> sprites_;
  int animations_ = 0;
  SkinData data_;
};

// Four-frame animation of one chip part.
int ChipAnim(SkinBuilder& b, ChipKind kind, ChipPart part, bool black, bool held, int w, int h,
             int dx) {
  std::array<int32_t, 4> frames{};
  for (int f = 0; f < 4; ++f) {
    const int piece = b.Piece(3, Chip(kind, part, black, held, w, h, f));
    const int ph = b.PieceOf(piece).Height();
    // Heads, tails and single chips are centred vertically on their drawing point, using the
    // height of the piece as actually drawn. Bodies hang down from the point instead.
    frames[f] = b.Sprite(piece, dx, part == kPartBody ? 0 : -ph / 2);
  }
  return b.Anim(frames);
}

// The 13 chip animations of a white or a black key.
std::array<int32_t, 13> KeyChips(SkinBuilder& b, const SkinGeometry& g, bool black) {
  const int w = black ? g.blackW : g.whiteW - 1;
  // The body is about three fifths of the chip, forced odd and at least 3 wide, then centred. A
  // 27-pixel white chip gives 81 / 5 = 16, made 17 by the | 1, with an offset of 5; an 18-pixel
  // black chip gives 11 and 3.
  const int bodyW = std::max(3, w * 3 / 5 | 1), bodyDx = (w - bodyW) / 2;
  std::array<int32_t, 13> a{};
  a[0] = ChipAnim(b, kChipNormal, kPartSingle, black, false, w, g.chipH, 0);
  // Entry 0 is the normal chip. The loops then fill head, tail, body for long not held (1-3), long
  // held (4-6), ilong not held (7-9) and ilong held (10-12); changing the nesting would renumber
  // them.
  int i = 1;
  for (ChipKind kind : {kChipLong, kChipIlong})
    for (bool held : {false, true}) {
      a[i++] = ChipAnim(b, kind, kPartHead, black, held, w, g.chipH, 0);
      a[i++] = ChipAnim(b, kind, kPartTail, black, held, w, g.chipH, 0);
      a[i++] = ChipAnim(b, kind, kPartBody, black, held, bodyW, g.chipH, bodyDx);
    }
  return a;
}

// Flash animations for a column of width w (centred on it) or, with w = 0, centred on the
// point they are drawn at.
int FlashAnim(SkinBuilder& b, const std::array<int, 4>& pieces, int size, int w) {
  // A flash is usually wider than its column, so the offset turns negative: size 72 on a 27-pixel
  // column gives -45 / 2 = -22. With w = 0 it is simply -36.
  const int dx = w ? (w - size) / 2 : -size / 2;
  std::array<int32_t, 4> frames{};
  for (int f = 0; f < 4; ++f) frames[f] = b.Sprite(pieces[f], dx, -size / 2);
  return b.Anim(frames);
}

// Fills the lane, octave, key and wheel records common to both skins. Sheets 2, 3 and 4 must be
// declared by the caller, which also does the HUD. Shared pictures are added once, before the
// loops, to save sprite numbers and sheet space.
void BuildStage(SkinBuilder& b, const SkinGeometry& g) {
  SkinData& d = b.Data();
  d.laneLength = g.laneLength;
  d.lineOffset = g.lineOffset;
  d.hiddenLength = g.hiddenLength;
  d.scrollScale = g.scrollScale;
  const int octW = g.OctaveWidth();

  const Plane laneBack = LaneBack(g);
  const int lane = b.Sprite(b.Piece(2, laneBack));
  const int line = b.Sprite(b.Piece(2, JudgmentLine(octW, Hex(0xB8F4FF), Hex(0x2C80E0))));

  std::array<int, 3> words{};
  for (int k = 0; k < 3; ++k) {
    const int piece = b.Piece(4, JudgmentWord(k, g.wordSize));
    const Plane& p = b.PieceOf(piece);
    // The words carry half their own size as a negative offset, so the octave records can give the
    // centre point whatever the length of the word. Sprite adds no piece, so the reference p stays
    // valid here.
    words[k] = b.Sprite(piece, -p.Width() / 2, -p.Height() / 2);
  }
  // Three quarters of the way down to the judgment line: 272 - 68 = 204 in the two-octave skin.
  const int wordY = g.lineOffset - g.lineOffset / 4;
  for (int i = 0; i < g.octaves; ++i) {
    // Only the octaves the skin shows are filled, at their absolute numbers: 3 and 4 for the
    // two-octave skin, 0 to 6 for the wide one.
    SkinOctave& o = d.octaves[g.firstOctave + i];
    o.x = g.x0 + i * octW;
    o.y = g.laneTop;
    const int keyboard = b.Sprite(b.Piece(2, Keyboard(g, g.firstOctave + i)));
    o.base = {0, 0, lane, 0, g.laneLength, keyboard};
    o.overlay = {0, g.lineOffset - 3, line};
    o.word = {octW / 2, wordY, kLightMs, words[0], words[1], words[2]};
  }

  // Each flash frame is drawn once; the white, black and wheel animations below reuse these pieces
  // with different offsets.
  std::array<int, 4> great{}, good{};
  for (int f = 0; f < 4; ++f) {
    great[f] = b.Piece(4, Flash(0, g.flashSize, f));
    good[f] = b.Piece(4, Flash(1, g.flashSize, f));
  }
  const std::array<int32_t, 13> whiteChips = KeyChips(b, g, false);
  const std::array<int32_t, 13> blackChips = KeyChips(b, g, true);
  // Flashes and guide marks centred on a white or a black key's column.
  const int whiteW = g.whiteW - 1;
  const int flashWhite[2] = {FlashAnim(b, great, g.flashSize, whiteW),
                             FlashAnim(b, good, g.flashSize, whiteW)};
  const int flashBlack[2] = {FlashAnim(b, great, g.flashSize, g.blackW),
                             FlashAnim(b, good, g.flashSize, g.blackW)};
  // Half the key width, forced odd, with a lower limit for narrow keys. The 28 and 18 pixel keys
  // give 15 and 9, while the wide skin's 11 and 7 would give 5 and 3 and are raised to 7 and 5.
  const int guideW = std::max(7, g.whiteW / 2 | 1), guideB = std::max(5, g.blackW / 2 | 1);
  const int guideWhite = b.Sprite(b.Piece(2, GuideMark(guideW)), (whiteW - guideW) / 2, 0);
  const int guideBlack = b.Sprite(b.Piece(2, GuideMark(guideB)), (g.blackW - guideB) / 2, 0);
  // Puts the bottom of the beam on the judgment line: 272 - 120 = 152. The limit of 0 keeps a beam
  // longer than that distance from starting above the lane.
  const int beamY = std::max(0, g.lineOffset - g.beamH);
  // One set of twelve key records serves all octaves, so nothing in this loop may depend on the
  // octave number.
  for (int s = 0; s < 12; ++s) {
    const bool black = IsBlackKey(s);
    SkinKey& k = d.keys[s];
    k.x = KeyColumnX(g, s);
    k.y = 0;
    k.chip = black ? blackChips : whiteChips;
    const int pressed = b.Sprite(b.Piece(2, PressedKey(g, s)));
    const int beam = b.Sprite(b.Piece(2, KeyBeam(laneBack, g, s)), black ? 0 : 1, 0);
    k.pressed = {g.laneLength, pressed, beamY, beam};
    const int* flash = black ? flashBlack : flashWhite;
    k.flash = {g.lineOffset, flash[0], kFlashGreatMs, g.lineOffset, flash[1], kFlashGoodMs};
    const int gs = black ? guideB : guideW, keyH = black ? g.blackH : g.whiteH;
    // Leaves a tenth of the key's height, at least 4 pixels, below the mark. For a large white key
    // that is 290 + 84 - 15 - 8 = 351, and for a small black one 290 + 34 - 5 - 4 = 315.
    k.guide = {g.laneLength + keyH - gs - std::max(4, keyH / 10), black ? guideBlack : guideWhite};
  }

  // Wheels: the lane is layer A (and the chips' column), the roller under it layer B.
  const Plane wheelLane = WheelLane(g);
  const int wLane = b.Sprite(b.Piece(2, wheelLane));
  // Layer A has a single position shared by the lane and both beams, so the beam's height on the
  // lane goes into the sprite offset. Key beams have a y of their own in the record.
  const int wUp = b.Sprite(b.Piece(2, WheelBeam(wheelLane, g, true)), 1, beamY);
  const int wDown = b.Sprite(b.Piece(2, WheelBeam(wheelLane, g, false)), 1, beamY);
  const int roller = b.Sprite(b.Piece(2, WheelRoller(g, 0)));
  const int rollerUp = b.Sprite(b.Piece(2, WheelRoller(g, 1)));
  const int rollerDown = b.Sprite(b.Piece(2, WheelRoller(g, 2)));
  const int wLine = b.Sprite(b.Piece(2, JudgmentLine(g.wheelW, Hex(0xFFF0B0), Hex(0xE08020))));
  // Two pixels narrower than the lane on each side, which is why the sprites below start at x 2.
  const int chipW = g.wheelW - 4, chipH = g.chipH + 4;
  std::array<int32_t, 3> wheelChips{};
  for (int which = 0; which < 3; ++which) {
    std::array<int32_t, 4> frames{};
    for (int f = 0; f < 4; ++f)
      frames[f] = b.Sprite(b.Piece(3, WheelChip(which, chipW, chipH, f)), 2, -chipH / 2);
    wheelChips[which] = b.Anim(frames);
  }
  // Width 0 centres the flash on its point, because the wheel record below gives the middle of the
  // lane, wheelW / 2, rather than its left edge.
  const int wheelGreat = FlashAnim(b, great, g.flashSize, 0);
  const int wheelGood = FlashAnim(b, good, g.flashSize, 0);
  for (int i = 0; i < 2; ++i) {
    SkinWheel& w = d.wheels[i];
    w.x = g.wheelX[i];
    w.y = g.laneTop;
    w.chip = wheelChips;
    w.layerA = {0, 0, wLane, wUp, wDown};
    w.layerB = {0, g.laneLength, roller, rollerUp, rollerDown};
    w.overlay = {0, g.lineOffset - 3, wLine};
    w.flash = {g.wheelW / 2, g.lineOffset, wheelGreat, kFlashGreatMs,
               g.wheelW / 2, g.lineOffset, wheelGood,  kFlashGoodMs};
    // The left wheel goes with the first octave shown and the right wheel with the last: 3 and 4,
    // or 0 and 6 in the wide skin.
    w.lightGroup = i == 0 ? g.firstOctave : g.firstOctave + g.octaves - 1;
  }
}

// HUD helpers: a static picture, a number display with its well, a label.
class Hud {
 public:
  explicit Hud(SkinBuilder& b) : b_(b) {}
  int Picture(int sprite, int x, int y) {
    // Pictures take records from 0 upwards, in the same array where Number writes to fixed records
    // from 50 on. The count has to stay below those; the two-octave skin uses 21 records, 0 to 20.
    b_.Data().pictures[next_] = {x, y, sprite};
    return next_++;
  }
  // A label sprite; returns its piece so callers can measure it.
  int Label(const std::string& text, int size, Color top, Color bottom) {
    return b_.Piece(5, HudLabel(text, size, top, bottom));
  }
  int Width(int piece) const { return b_.PieceOf(piece).Width(); }
  int Height(int piece) const { return b_.PieceOf(piece).Height(); }
  void Place(int piece, int x, int y) { Picture(b_.Sprite(piece), x, y); }
  // Number record `record` (eight characters of the 10-pixel small font) in a well whose
  // top-left is (x, y).
  void Number(int record, int x, int y) {
    // The well is drawn on first use and its sprite shared by all numbers, so a skin without
    // numbers carries no well.
    if (well_ < 0) well_ = b_.Sprite(b_.Piece(5, NumberWell(kWellW, kWellH)));
    Picture(well_, x, y);
    // The text starts 4 pixels inside the well; eight characters of 10 pixels then end 6 pixels
    // before its right edge.
    b_.Data().pictures[record] = {x + kWellW - 86, y + 3, 1};
  }
  static constexpr int kWellW = 90, kWellH = 18;

 private:
  SkinBuilder& b_;
  int next_ = 0;
  int well_ = -1;
};

const Color kGold[2] = {Hex(0xFFFFE0), Hex(0xFFC030)};
const Color kCyan[2] = {Hex(0xFFFFFF), Hex(0x50D8FF)};
const Color kGreen[2] = {Hex(0xFFFFFF), Hex(0x60E860)};
const Color kRed[2] = {Hex(0xFFE0E8), Hex(0xFF4060)};
const Color kViolet[2] = {Hex(0xFFFFFF), Hex(0xB090FF)};

// (x, y) is the top-left of the bar itself. The frame is drawn at the same point but shifted by
// its sprite offset, 3 pixels left and 7 up, so moving the gauge takes only one pair of
// coordinates.
void Gauge(SkinBuilder& b, Hud& hud, int x, int y, int w, int h) {
  SkinData& d = b.Data();
  constexpr int pad = 3;
  const int frame = b.Piece(5, GaugeFrame(w, h, pad));
  hud.Picture(b.Sprite(frame, -pad, -pad - 4), x, y);
  d.gaugeX = x;
  d.gaugeY = y;
  d.gaugeSprite = b.Sprite(b.Piece(5, GaugeBar(w, h)));
}

// Entries 0 to 2 are the bars and entry 3 is the frame, whose offset lets it surround the bars
// from the same origin.
void History(SkinBuilder& b, int x, int y, int w) {
  SkinData& d = b.Data();
  constexpr int pad = 3;
  d.historyX = x;
  d.historyY = y;
  for (int k = 0; k < 3; ++k) d.history[k] = b.Sprite(b.Piece(5, HistoryBar(k, w)));
  d.history[3] = b.Sprite(b.Piece(5, HistoryFrame(w, pad)), -pad, -pad);
}

// The backdrop: the title's night stage, dimmed, with the frame of the play field and the
// panels the HUD sits on.
Plane Backdrop(const SkinGeometry& g, bool sidePanel) {
  Canvas c(640, 480);
  // The first octave tells the two skins apart here, giving each its own sky.
  DrawNightSky(c, g.firstOctave == 0 ? 0x7A11C3u : 0x2B3C4Du, 480);
  c.Glow(320, 480, 460, 200, Hex(0xD02C80), 0.35f);
  c.Glow(320, 0, 380, 90, Hex(0x3070FF), 0.25f);
  // Header strip.
  c.Rect(0, 0, 640, 36, VGradient(0, 36, {Hex(0x0A0C2A), Hex(0x140C34)}), 0.85f);
  c.Line(0, 36, 640, 36, 2, HGradient(0, 640, {Hex(0x40D8FF), Hex(0xFFFFFF), Hex(0xE040A0)}));
  // Play field: wheels, octaves and keyboard inside one glowing frame.
  const float fx0 = g.wheelX[0] - 4, fx1 = g.wheelX[1] + g.wheelW + 4;
  // The frame follows the geometry, from just above the lanes to just below the white keys: 38 to
  // 417 in the two-octave skin and 38 to 389 in the wide one.
  const float fy0 = g.laneTop - 2, fy1 = g.laneTop + g.laneLength + g.whiteH + 3;
  c.Glow((fx0 + fx1) / 2, (fy0 + fy1) / 2, (fx1 - fx0) * 0.62f, (fy1 - fy0) * 0.6f, Hex(0x3050C0),
         0.3f);
  c.RoundRect(fx0, fy0, fx1, fy1, 5, Solid(Hex(0x04040E)), 0.9f);
  c.RoundFrame(fx0 - 2, fy0 - 2, fx1 + 2, fy1 + 2, 6, 2,
               VGradient(fy0, fy1, {Hex(0x40D8FF), Hex(0xA060FF), Hex(0xE040A0)}), 0.9f);
  if (sidePanel) DrawPanel(c, 496, 40, 612, 404, 8, Hex(0x60D8FF), 0.8f);
  // The foot strip under the play field: the lyric line and the numbers.
  c.Rect(0, 446, 640, 480, VGradient(446, 480, {Hex(0x0A0822), Hex(0x06041A)}), 0.7f);
  c.Line(0, 446, 640, 446, 1, HGradient(0, 640, {Hex(0x202060), Hex(0x6060C0), Hex(0x202060)}),
         0.8f);
  return c.ToPlane(false);
}

// Lane distances such as lineOffset count from laneTop, so the judgment line is at screen y 40 +
// 272 = 312.
SkinGeometry Geometry2Oct() {
  SkinGeometry g{};
  g.name = "def2oct";
  g.firstOctave = 3;
  g.octaves = 2;
  g.whiteW = 28;
  g.blackW = 18;
  g.whiteH = 84;
  g.blackH = 52;
  g.wheelW = 36;
  g.wheelX[0] = 12;
  g.x0 = 54;
  // Has to follow x0 and the key widths, since it is computed from them. The gap of 6 mirrors the
  // left side, where the wheel ends at 48 and the keys start at 54.
  g.wheelX[1] = g.x0 + 2 * g.OctaveWidth() + 6;
  g.laneTop = 40;
  g.laneLength = 290;
  g.lineOffset = 272;
  g.hiddenLength = 150;
  g.scrollScale = 80;
  g.chipH = 12;
  g.flashSize = 72;
  g.wordSize = 30;
  g.beamH = 120;
  return g;
}

SkinGeometry GeometryWide() {
  SkinGeometry g{};
  g.name = "defwide";
  g.firstOctave = 0;
  g.octaves = 7;
  g.whiteW = 11;
  g.blackW = 7;
  g.whiteH = 56;
  g.blackH = 34;
  g.wheelW = 28;
  g.wheelX[0] = 7;
  g.x0 = 39;
  // The same dependency on x0 and the key widths holds here, with gaps of 4: the left wheel ends
  // at 35 and the keys start at 39.
  g.wheelX[1] = g.x0 + 7 * g.OctaveWidth() + 4;
  g.laneTop = 40;
  g.laneLength = 290;
  g.lineOffset = 276;
  g.hiddenLength = 160;
  g.scrollScale = 64;
  g.chipH = 7;
  g.flashSize = 36;
  g.wordSize = 15;
  g.beamH = 90;
  return g;
}

}  // namespace

// Sheets are declared first and Finish comes last; in between, the backdrop is placed before all
// else and so takes picture record 0.
DefaultSkin BuildSkin2Oct() {
  const SkinGeometry g = Geometry2Oct();
  SkinBuilder b(g.name, "two octaves (3 and 4) with large keys and both wheels");
  b.Sheet(1, "back", 640);
  b.Sheet(2, "stage", 512);
  b.Sheet(3, "chips", 256);
  b.Sheet(4, "effects", 512);
  b.Sheet(5, "hud", 256);
  Hud hud(b);
  hud.Place(b.Piece(1, Backdrop(g, true)), 0, 0);
  BuildStage(b, g);
  SkinData& d = b.Data();
  d.titleX = 14;
  d.titleY = 6;
  const int logo = b.Piece(5, SmallLogo(14));
  hud.Place(logo, 632 - hud.Width(logo), 10);
  // Side panel: a label over a number well per row.
  const struct {
    const char* label;
    const Color* colors;
    int record;
  } rows[] = {{"SCORE", kGold, 57}, {"COMBO", kCyan, 53},     {"MAX COMBO", kCyan, 54},
              {"GREAT", kCyan, 50}, {"GOOD", kGreen, 51},     {"MISS", kRed, 52},
              {"BPM", kViolet, 64}, {"PROGRESS", kViolet, 65}};
  // Eight rows, 38 pixels apart, put the last label at y 312 and its well at 325 to 343. Another
  // row would run into the GAUGE label at 352.
  int y = 46;
  for (const auto& r : rows) {
    hud.Place(hud.Label(r.label, 11, r.colors[0], r.colors[1]), 504, y);
    hud.Number(r.record, 502, y + 13);
    y += 38;
  }
  const int percent = hud.Label("%", 11, kViolet[0], kViolet[1]);
  // The loop has already moved y past the last row, so y - 38 steps back to it. The sign lands
  // beside the PROGRESS well, which therefore has to stay the last row.
  hud.Place(percent, 502 + Hud::kWellW + 3, y - 38 + 16);
  hud.Place(hud.Label("GAUGE", 11, kGold[0], kGold[1]), 504, 352);
  Gauge(b, hud, 503, 374, 100, 10);
  History(b, 620, 40, 12);
  return b.Finish();
}

// The play field takes nearly the full width here, so there is no side panel; the numbers go into
// the header and the foot strip instead.
DefaultSkin BuildSkinWide() {
  const SkinGeometry g = GeometryWide();
  SkinBuilder b(g.name, "all seven octaves and both wheels");
  b.Sheet(1, "back", 640);
  b.Sheet(2, "stage", 640);
  b.Sheet(3, "chips", 256);
  b.Sheet(4, "effects", 512);
  b.Sheet(5, "hud", 256);
  Hud hud(b);
  hud.Place(b.Piece(1, Backdrop(g, false)), 0, 0);
  BuildStage(b, g);
  SkinData& d = b.Data();
  d.titleX = 10;
  d.titleY = 6;
  // Header: the score on the right.
  const int score = hud.Label("SCORE", 13, kGold[0], kGold[1]);
  // Right-aligned to end 4 pixels before the well, and centred on y 18, the middle of a well 18
  // high that starts at 9.
  hud.Place(score, 514 - hud.Width(score), 18 - hud.Height(score) / 2);
  hud.Number(57, 518, 9);
  // Foot strip: combo, BPM and progress in one row.
  const struct {
    const char* label;
    const Color* colors;
    int record;
  } row[] = {{"COMBO", kCyan, 53}, {"BPM", kViolet, 64}, {"PROGRESS", kViolet, 65}};
  // kItems must equal the number of entries in row, as it bounds the loops that index it.
  constexpr int kItems = 3, kGap = 40;
  int labels[kItems], total = 0;
  for (int i = 0; i < kItems; ++i) {
    labels[i] = hud.Label(row[i].label, 11, row[i].colors[0], row[i].colors[1]);
    // The whole row is measured before anything is placed, so that it can be centred on x 320. The
    // gap is counted only between items, and the percent sign is added afterwards.
    total += hud.Width(labels[i]) + 6 + Hud::kWellW + (i + 1 < kItems ? kGap : 0);
  }
  const int percent = hud.Label("%", 11, kViolet[0], kViolet[1]);
  total += 3 + hud.Width(percent);
  int x = 320 - total / 2;
  const int wellY = 454;
  for (int i = 0; i < kItems; ++i) {
    hud.Place(labels[i], x, wellY + Hud::kWellH / 2 - hud.Height(labels[i]) / 2);
    x += hud.Width(labels[i]) + 6;
    hud.Number(row[i].record, x, wellY);
    x += Hud::kWellW + kGap;
  }
  // After the loop x is one gap beyond the last well, so taking kGap off again puts the sign 3
  // pixels after that well.
  hud.Place(percent, x - kGap + 3, wellY + Hud::kWellH / 2 - hud.Height(percent) / 2);
  // The gauge under the keyboard, labelled on its left.
  const int gaugeW = 400, gaugeX = g.x0 + (7 * g.OctaveWidth() - gaugeW) / 2, gaugeY = 397;
  const int label = hud.Label("GAUGE", 11, kGold[0], kGold[1]);
  hud.Place(label, gaugeX - 10 - hud.Width(label), gaugeY + 5 - hud.Height(label) / 2);
  Gauge(b, hud, gaugeX, gaugeY, gaugeW, 10);
  History(b, 620, 40, 12);
  return b.Finish();
}

// Returns the two-octave skin first, then the wide one; a length_error from either builder passes
// through to the caller.
std::vector<DefaultSkin> BuildDefaultSkins() {
  std::vector<DefaultSkin> skins;
  skins.push_back(BuildSkin2Oct());
  skins.push_back(BuildSkinWide());
  return skins;
}

}  // namespace koravi::artgen
