// The play screen's frame in its fixed order (pictures, keyboard, marks, words, gauge,
// history, title, flashes, word plate, chips, numbers), the two plates, the sprite copies
// and the small font. Chips are in play_screen_chips.cpp.
#include "play/play_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "play/play_screen_layout.h"
#include "play/song_clock.h"

namespace koravi {
namespace {

constexpr int32_t kSpeedFactors[] = {1, 2, 4, 6, 8};  // x0.5, x1, x2, x3, x4
constexpr const PlayScreenLayout& kLayout = kPlayScreenLayout;
// VIEW MODE's keys, under the word plate.
constexpr const char* kViewHelp =
    "VIEW MODE  Space: play/stop  Up/Down: step  Left/Right: measure  PgUp/PgDn: page  "
    "Esc: leave";
// Past this many pixels drawn over the stage, one copy of the whole stage costs less than
// putting it back rectangle by rectangle.
constexpr int64_t kMostRestoredArea =
    int64_t{platform::kScreenWidth} * platform::kScreenHeight * 3 / 4;
// What one row of a copy costs beyond its pixels, in pixels (an estimate: a row's call and its
// unaligned ends), and how many of the last noted rectangles a new one may join.
constexpr int64_t kRowCostPixels = 48;
constexpr int32_t kJoinLookBack = 4;

// Where the small font keeps a character; false for a character it has not got.
bool GlyphOf(char c, int32_t* x, int32_t* y) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return *x = (c - '0') * kLayout.glyphCell, *y = 48, true;
  if (c >= 'A' && c <= 'J') return *x = (c - 'A') * kLayout.glyphCell, *y = 0, true;
  if (c >= 'K' && c <= 'T') return *x = (c - 'K') * kLayout.glyphCell, *y = 16, true;
  if (c >= 'U' && c <= 'Z') return *x = (c - 'U') * kLayout.glyphCell, *y = 32, true;
  constexpr char kSpecials[] = ".@&%";
  for (int32_t i = 0; i < 4; ++i)
    if (c == kSpecials[i]) return *x = 96 + i * kLayout.glyphCell, *y = 32, true;
  return false;
}

// The copy of (sx, sy, w, h) of src to (x, y) cut to both planes, in 64 bits so that skin
// values of any size are safe; false when nothing is left.
bool ClipCopy(const platform::Plane& src, const platform::Plane& dst, int64_t sx, int64_t sy,
              int64_t w, int64_t h, int64_t x, int64_t y, platform::Rect* rect, int32_t* dx,
              int32_t* dy) {
  // A negative source start moves the target along with it, so the remaining pixels stay where
  // they would have been. With sx = -3, w = 10 and x = 20 the copy becomes sx = 0, w = 7 and x =
  // 23.
  if (sx < 0) x -= sx, w += sx, sx = 0;
  if (sy < 0) y -= sy, h += sy, sy = 0;
  w = std::min<int64_t>(w, src.Width() - sx);
  h = std::min<int64_t>(h, src.Height() - sy);
  // Cutting at the target's left edge skips the same number of source pixels: x = -5 moves sx on
  // by 5 and takes 5 from w. The sum sx + w does not change, so the source limit set just before
  // still holds.
  if (x < 0) sx -= x, w += x, x = 0;
  if (y < 0) sy -= y, h += y, y = 0;
  w = std::min<int64_t>(w, dst.Width() - x);
  h = std::min<int64_t>(h, dst.Height() - y);
  // The narrowing casts below rely on this test: once a non-empty area lies inside both planes,
  // its coordinates fit in 32 bits.
  if (w <= 0 || h <= 0) return false;
  *rect = {static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(sx + w),
           static_cast<int32_t>(sy + h)};
  *dx = static_cast<int32_t>(x);
  *dy = static_cast<int32_t>(y);
  return true;
}

}  // namespace

// parts_ keeps references, so settings and the request are read from the caller's objects while
// drawing, and a changed speed index takes effect in the next frame.
PlayScreen::PlayScreen(const PlayScreenParts& parts)
    : parts_(parts), skin_(parts.skinPlanes, parts.errorLog) {}

int32_t PlayScreen::SpeedFactor(int32_t speedIndex) {
  // Factors are in half steps so that x0.5 stays a whole number. An index out of range takes the
  // nearest end: -1 gives 1 and 9 gives 8.
  return kSpeedFactors[std::clamp<int32_t>(speedIndex, 0, 4)];
}

int32_t PlayScreen::AnimationFrame(int64_t tick) {
  // Adding 6 centres each 12-tick frame on its mark: ticks 42 to 47 and 0 to 5 give frame 0, 6 to
  // 17 give frame 1, 18 to 29 frame 2 and 30 to 41 frame 3. A negative tick leaves a remainder of
  // zero or less, which is raised to 0 and gives frame 0.
  return static_cast<int32_t>((std::max<int64_t>(tick % 48, 0) + 6) % 48 / 12);
}

// Also after a skin that could not be read: judgment then takes the times of the reset layout.
void PlayScreen::LoadSkin(const char* skinFile) {
  skin_.Load(skinFile);
  ComposeStage();
  CreateNumberPlates();
  times_ = SkinTimesOf(skin_.Layout());
}

// ---- plates ---------------------------------------------------------------------------------

// VIEW MODE's keys, in one line under the keyboard: rendered once per play, copied per frame.
void PlayScreen::RenderViewHelp() {
  viewHelpPlate_.Release();
  if (parts_.request.mode != kModeView) return;
  const platform::TextStyle& style = kLayout.viewHelp;
  const platform::TextSize size = parts_.text.Measure(kViewHelp, style);
  if (size.width <= 0 || !viewHelpPlate_.Create(size.width, size.height)) return;
  viewHelpPlate_.SetColorKey(0);
  parts_.text.Draw(viewHelpPlate_, 0, 0, kViewHelp, style);
}

// The key names and the title are kept layers: the kept plane changes where the old ones stood
// and where the new ones stand (the same places, when neither the settings nor the title
// have changed).
void PlayScreen::BeginPlay(const char* title) {
  wordPlate_.Release();
  NoteKeptPlates();
  RenderKeyNames();
  RenderViewHelp();
  RenderTitle(title);
  NoteKeptPlates();
  numbersStale_ = true;
}

void PlayScreen::NoteKeptPlates() {
  if (!dirtyPending_) dirty_.Clear();
  dirtyPending_ = true;
  target_ = &keptPlane_;
  mode_ = CopyMode::kCollect;
  DrawKeyNames();
  DrawTitle();
  mode_ = CopyMode::kDraw;
  target_ = nullptr;
}

void PlayScreen::RenderTitle(const char* title) {
  const platform::TextStyle& style = kLayout.title;
  const std::string_view text = title != nullptr ? title : "";
  const platform::TextSize size = parts_.text.Measure(text, style);
  // Room for the shadow too, so the last glyph's shadow is not cut off.
  if (size.width <= 0 ||
      !titlePlate_.Create(size.width + kLayout.shadowOffset, size.height + kLayout.shadowOffset)) {
    titlePlate_.Release();
    return;
  }
  titlePlate_.SetColorKey(0);
  parts_.text.Draw(titlePlate_, 0, 0, text, style);
}

void PlayScreen::SetWord(const std::string& text) {
  platform::TextStyle style = kLayout.word;
  const platform::TextSize size = parts_.text.Measure(text, style);
  // The outline takes a pixel on each side; below the text's box the real fonts still draw
  // the descenders of g, j, p, q and y, which a plate of the box's height would cut off.
  if (size.width <= 0 ||
      !wordPlate_.Create(size.width + 2,
                         size.height + 2 + size.height / kLayout.descenderRoomPart)) {
    wordPlate_.Release();
    return;
  }
  wordPlate_.SetColorKey(0);
  style.color = kLayout.wordOutlineColor;
  constexpr int32_t kOutline[4][2] = {{1, 2}, {2, 1}, {1, 0}, {0, 1}};
  for (const auto& at : kOutline) parts_.text.Draw(wordPlate_, at[0], at[1], text, style);
  style.color = kLayout.word.color;
  parts_.text.Draw(wordPlate_, 1, 1, text, style);
}

// ---- the frame ------------------------------------------------------------------------------

void PlayScreen::DrawPlayScreen(const CompiledSong& song, const PlayState& state,
                                const ChipStates& chips, int32_t* drawingCursor, int32_t tick) {
  song_ = &song;
  state_ = &state;
  chips_ = &chips;
  drawingCursor_ = drawingCursor;
  tick_ = tick;
  const Settings& s = parts_.settings;
  DrawStage();
  DrawFlashes();
  if (s.musicTitle)
    Copy(wordPlate_, 0, 0, wordPlate_.Width(), wordPlate_.Height(),
         kLayout.wordPlateX - wordPlate_.Width() / 2, kLayout.wordPlateY);
  DrawChips();
  DrawNumbers();
  if (parts_.request.mode == kModeView && !viewHelpPlate_.Empty()) {
    Copy(viewHelpPlate_, 0, 0, viewHelpPlate_.Width(), viewHelpPlate_.Height(), kLayout.viewHelpX,
         kLayout.viewHelpY);
  }
  if (s.fastSlow) DrawTimingMarks();
  const platform::Plane& back = parts_.display.BackBuffer();
  drawnInto_ = &back;
  drawnStamp_ = back.WriteStamp();
}

// The layers under everything that moves (the frame's first steps: the clear, the static
// pictures, the octaves' and wheels' bases) depend on the skin alone. They are composed once
// into the stage plane, by the very steps a frame would take.
void PlayScreen::ComposeStage() {
  stageReady_ = keptReady_ = false;
  wholeNext_ = true;
  if (!stage_.Create(platform::kScreenWidth, platform::kScreenHeight) ||
      !keptPlane_.Create(platform::kScreenWidth, platform::kScreenHeight))
    return;
  target_ = &stage_;
  DrawPictures(DrawBackdrop());
  DrawBases();
  target_ = nullptr;
  stageStamp_ = stage_.WriteStamp();
  stageReady_ = true;
}

// The next layers (key names, pressed keys, guide marks, judge words, overlays, the gauge, its
// history and the title plate) depend on the KeptState alone, which changes a few times a
// second, not every frame. They are kept composed
// over the stage in the kept plane, and each frame starts from it: an opaque copy of it leaves
// exactly the pixels the frame's first steps would, and so does copying it back over only what
// the frame before drew and where the kept plane changed, when nothing else has drawn into the
// back buffer since.
void PlayScreen::DrawStage() {
  platform::Plane& back = parts_.display.BackBuffer();
  const KeptState next = KeptStateOf();
  if (!stageReady_ || back.Width() != stage_.Width() || back.Height() != stage_.Height()) {
    wholeNext_ = true;
    keptReady_ = false;
    kept_ = next;
    DrawPictures(DrawBackdrop());
    DrawBases();
    DrawKeptLayers();
    return;
  }
  if (stage_.WriteStamp() != stageStamp_) ComposeStage();
  if (!stageReady_) return DrawStage();  // the planes could not be made again
  if (wholeNext_ || !keptReady_ || keptPlane_.WriteStamp() != keptStamp_ || !UpdateKept(next)) {
    kept_ = next;
    ComposeKept();
    wholeNext_ = true;
  }
  keptStamp_ = keptPlane_.WriteStamp();
  const bool inStep = !wholeNext_ && !drawn_.overflow && drawnInto_ == &back &&
                      drawnStamp_ == back.WriteStamp() && drawn_.area <= kMostRestoredArea;
  if (inStep) {
    for (int32_t i = 0; i < drawn_.count; ++i) {
      const platform::Rect& r = drawn_.rects[i];
      back.Blt(r.left, r.top, keptPlane_, &r, false);
    }
  } else {
    back.Blt(0, 0, keptPlane_, nullptr, false);
    ++wholeStageCopies_;
  }
  wholeNext_ = false;
  drawn_.Clear();
}

PlayScreen::KeptState PlayScreen::KeptStateOf() const {
  KeptState k;
  for (int32_t slot = 0; slot <= kRightWheelUp; ++slot)
    k.down[slot] = state_->lanes[slot].down != 0;
  for (int32_t slot = 0; slot < kKeyboardSlotCount; ++slot)
    k.guide[slot] = parts_.settings.guide && state_->lanes[slot].guide != 0;
  for (int32_t g = 0; g < kJudgeLightCount; ++g) {
    const JudgeLight& light = state_->judgeLights[g];
    k.word[g] = static_cast<int8_t>(
        light.timer > 0 && light.kind >= 0 && light.kind <= 2 ? light.kind : -1);
  }
  k.gauge = std::clamp(state_->gauge / 1000, 0, 100);
  std::copy(std::begin(state_->judgmentHistory), std::end(state_->judgmentHistory),
            k.history.begin());
  k.title = parts_.settings.musicTitle && Layout().titleX != -1;
  return k;
}

void PlayScreen::ComposeKept() {
  dirtyPending_ = false;
  keptPlane_.Blt(0, 0, stage_, nullptr, false);
  target_ = &keptPlane_;
  DrawKeptLayers();
  target_ = nullptr;
  keptReady_ = true;
}

// Every kept item that changed notes where it is drawn (a word both where the old one stood and
// where the new one stands); there the stage is put back and all kept layers are drawn again
// in their order, cut to those rectangles, so that whatever overlaps the item comes out as a
// whole composition would leave it. Sprites copy with a colour key at most, so drawing a pixel
// twice where two rectangles overlap changes nothing.
bool PlayScreen::UpdateKept(const KeptState& next) {
  if (!dirtyPending_) dirty_.Clear();
  dirtyPending_ = false;
  target_ = &keptPlane_;
  mode_ = CopyMode::kCollect;
  for (int32_t slot = 0; slot <= kRightWheelUp; ++slot)
    if (next.down[slot] != kept_.down[slot]) DrawPressedKey(slot);
  for (int32_t slot = 0; slot < kKeyboardSlotCount; ++slot)
    if (next.guide[slot] != kept_.guide[slot]) DrawGuide(slot);
  for (int32_t g = 0; g < kJudgeLightCount; ++g) {
    if (next.word[g] == kept_.word[g]) continue;
    DrawWord(g, kept_.word[g]);
    DrawWord(g, next.word[g]);
  }
  if (next.gauge != kept_.gauge) DrawGauge(kept_.gauge), DrawGauge(next.gauge);
  if (next.history != kept_.history) DrawHistory(kept_.history), DrawHistory(next.history);
  if (next.title != kept_.title) DrawTitle();
  mode_ = CopyMode::kDraw;
  target_ = nullptr;
  kept_ = next;
  if (dirty_.overflow) return false;
  if (dirty_.count == 0) return true;
  dirtyBounds_ = dirty_.rects[0];
  for (int32_t i = 0; i < dirty_.count; ++i) {
    const platform::Rect& r = dirty_.rects[i];
    keptPlane_.Blt(r.left, r.top, stage_, &r, false);
    NoteDrawn(r.left, r.top, r.Width(), r.Height());
    dirtyBounds_ = {std::min(dirtyBounds_.left, r.left), std::min(dirtyBounds_.top, r.top),
                    std::max(dirtyBounds_.right, r.right), std::max(dirtyBounds_.bottom, r.bottom)};
  }
  target_ = &keptPlane_;
  mode_ = CopyMode::kClipped;
  DrawKeptLayers();
  mode_ = CopyMode::kDraw;
  target_ = nullptr;
  return true;
}

void PlayScreen::DrawKeptLayers() {
  DrawKeyNames();  // under the pressed keys: a key held shows itself pressed
  DrawPressedKeys();
  DrawGuides();
  DrawWordsAndOverlays();
  DrawGauge(kept_.gauge);
  DrawHistory(kept_.history);
  if (kept_.title) DrawTitle();
}

void PlayScreen::DrawTitle() {
  Copy(titlePlate_, 0, 0, titlePlate_.Width(), titlePlate_.Height(), Layout().titleX,
       Layout().titleY);
}

// Putting the stage back costs per row as well as per pixel, and over pixels nothing drew it is
// harmless. So a rectangle joins one of the last few noted when their bounding box costs no
// more than the two apart: the pressed keys of an octave become one band, the glyphs of a
// number one rectangle.
template <int32_t N>
void PlayScreen::RectList<N>::Add(const platform::Rect& r) {
  const auto cost = [](const platform::Rect& a) {
    return int64_t{a.Height()} * (kRowCostPixels + a.Width());
  };
  for (int32_t i = count - 1; i >= 0 && i >= count - kJoinLookBack; --i) {
    platform::Rect& other = rects[i];
    const platform::Rect joined{std::min(other.left, r.left), std::min(other.top, r.top),
                                std::max(other.right, r.right), std::max(other.bottom, r.bottom)};
    if (cost(joined) > cost(other) + cost(r)) continue;
    area += int64_t{joined.Width()} * joined.Height() - int64_t{other.Width()} * other.Height();
    other = joined;
    return;
  }
  if (count == N) {
    overflow = true;
    return;
  }
  rects[count++] = r;
  area += int64_t{r.Width()} * r.Height();
}

void PlayScreen::NoteDrawn(int32_t x, int32_t y, int32_t width, int32_t height) {
  drawn_.Add({x, y, x + width, y + height});
}

platform::Plane& PlayScreen::Target() {
  return target_ != nullptr ? *target_ : parts_.display.BackBuffer();
}

// Clearing to black and then copying a full-screen picture keyed on black gives exactly the
// picture copied whole: the keyed pixels are the black the clear left. Skins start with such
// a backdrop, so the frame saves a clear and a keyed pass over every pixel.
int32_t PlayScreen::DrawBackdrop() {
  platform::Plane& back = Target();
  int32_t k = 0;
  while (k < kStaticPictureCount && Layout().pictures[k].z == 0) ++k;
  const SkinSprite* s = k < kStaticPictureCount ? Sprite(Layout().pictures[k].z) : nullptr;
  if (s != nullptr) {
    const platform::Plane& plane = skin_.SkinPlane(s->plane);
    const int64_t x = int64_t{Layout().pictures[k].x} + s->offsetX;
    const int64_t y = int64_t{Layout().pictures[k].y} + s->offsetY;
    const int64_t left = int64_t{s->sourceX} - x, top = int64_t{s->sourceY} - y;
    const bool covers = x <= 0 && y <= 0 && int64_t{s->width} + x >= back.Width() &&
                        int64_t{s->height} + y >= back.Height() && left >= 0 && top >= 0 &&
                        left + back.Width() <= plane.Width() &&
                        top + back.Height() <= plane.Height();
    if (covers && (!plane.HasColorKey() || plane.ColorKey() == 0)) {
      const platform::Rect whole{static_cast<int32_t>(left), static_cast<int32_t>(top),
                                 static_cast<int32_t>(left) + back.Width(),
                                 static_cast<int32_t>(top) + back.Height()};
      back.Blt(0, 0, plane, &whole, false);
      return k + 1;
    }
  }
  back.Clear(0);
  return 0;
}

void PlayScreen::DrawPictures(int32_t first) {
  // Drawn in index order, so a picture with a higher index covers one with a lower index where
  // they overlap.
  for (int32_t k = first; k < kStaticPictureCount; ++k) {
    const SkinPicture& p = Layout().pictures[k];
    if (p.z != 0) DrawSprite(p.z, p.x, p.y);
  }
}

void PlayScreen::DrawBases() {
  for (const auto& o : Layout().octaves) {
    // An x of -1 marks an octave or wheel that the skin does not show. Its other fields are then
    // ignored, here and in the other drawing steps.
    if (o[kOctaveX] == -1) continue;
    DrawSprite(o[kOctaveBase1Sprite], int64_t{o[kOctaveX]} + o[kOctaveBase1X],
               int64_t{o[kOctaveY]} + o[kOctaveBase1Y]);
    DrawSprite(o[kOctaveBase2Sprite], int64_t{o[kOctaveX]} + o[kOctaveBase2X],
               int64_t{o[kOctaveY]} + o[kOctaveBase2Y]);
  }
  for (const auto& w : Layout().wheels) {
    if (w[kWheelX] == -1) continue;
    DrawSprite(w[kWheelABase], int64_t{w[kWheelX]} + w[kWheelAX],
               int64_t{w[kWheelY]} + w[kWheelAY]);
    DrawSprite(w[kWheelBBase], int64_t{w[kWheelX]} + w[kWheelBX],
               int64_t{w[kWheelY]} + w[kWheelBY]);
  }
}

const int32_t* PlayScreen::ShownOctave(int32_t slot) const {
  if (slot < 0 || slot >= kKeyboardSlotCount) return nullptr;
  const int32_t* o = Layout().octaves[slot / kSlotsPerOctave];
  return o[kOctaveX] == -1 ? nullptr : o;
}

// The first wheel slot itself passes this test and gets the left wheel, so a caller that wants
// only the real wheel positions must exclude it, as DrawPressedKeys does with its down and up
// tests.
const int32_t* PlayScreen::ShownWheel(int32_t slot) const {
  if (slot < kWheelSlotBase || slot > kRightWheelUp) return nullptr;
  const int32_t* w = Layout().wheels[slot >= kRightWheelDown ? 1 : 0];
  return w[kWheelX] == -1 ? nullptr : w;
}

const int32_t* PlayScreen::KeyRecord(int32_t slot) const {
  if (slot < 0 || slot >= kKeyboardSlotCount) return nullptr;
  const int32_t position = slot % kSlotsPerOctave;
  if (position == kSlotsPerOctave - 1) return nullptr;  // b# has no record
  // Positions 4 and 5 share a record: 4 stays 4 and 5 becomes 4. From there on each record is one
  // below its position, so position 6 takes record 5.
  return Layout().keys[position - (position >= 5 ? 1 : 0)];
}

void PlayScreen::DrawPressedKeys() {
  for (int32_t slot = 0; slot <= kRightWheelUp; ++slot)
    if (kept_.down[slot]) DrawPressedKey(slot);
}

void PlayScreen::DrawPressedKey(int32_t slot) {
  const int32_t* o = ShownOctave(slot);
  const int32_t* k = KeyRecord(slot);
  if (o != nullptr && k != nullptr) {
    const int64_t x = int64_t{o[kOctaveX]} + k[kKeyX];
    const int64_t y = int64_t{o[kOctaveY]} + k[kKeyY];
    DrawSprite(k[kKeyPressed2Sprite], x, y + k[kKeyPressed2OffsetY]);
    DrawSprite(k[kKeyPressed1Sprite], x, y + k[kKeyPressed1OffsetY]);
    return;
  }
  const bool down = slot == kLeftWheelDown || slot == kRightWheelDown;
  const bool up = slot == kLeftWheelUp || slot == kRightWheelUp;
  const int32_t* w = ShownWheel(slot);
  if (w == nullptr || !(down || up)) return;
  const int32_t field = down ? kWheelADownHeld : kWheelAUpHeld;
  DrawSprite(w[field], int64_t{w[kWheelX]} + w[kWheelAX], int64_t{w[kWheelY]} + w[kWheelAY]);
  DrawSprite(w[field + kWheelLayerFields], int64_t{w[kWheelX]} + w[kWheelBX],
             int64_t{w[kWheelY]} + w[kWheelBY]);
}

void PlayScreen::DrawGuides() {
  for (int32_t slot = 0; slot < kKeyboardSlotCount; ++slot)
    if (kept_.guide[slot]) DrawGuide(slot);
}

void PlayScreen::DrawGuide(int32_t slot) {
  const int32_t* o = ShownOctave(slot);
  const int32_t* k = KeyRecord(slot);
  if (o == nullptr || k == nullptr) return;
  DrawSprite(k[kKeyGuideSprite], int64_t{o[kOctaveX]} + k[kKeyX],
             int64_t{o[kOctaveY]} + k[kKeyY] + k[kKeyGuideOffsetY]);
}

// The judge word of `kind` (0 GREAT, 1 GOOD, 2 MISS; others: none) of an octave.
void PlayScreen::DrawWord(int32_t octave, int32_t kind) {
  const int32_t* o = Layout().octaves[octave];
  if (o[kOctaveX] == -1 || kind < 0 || kind > 2) return;
  DrawSprite(o[kOctaveGreatWord + kind], int64_t{o[kOctaveX]} + o[kOctaveWordX],
             int64_t{o[kOctaveY]} + o[kOctaveWordY]);
}

void PlayScreen::DrawWordsAndOverlays() {
  for (int32_t g = 0; g < kJudgeLightCount; ++g) {
    const int32_t* o = Layout().octaves[g];
    if (o[kOctaveX] == -1) continue;
    DrawWord(g, kept_.word[g]);
    DrawSprite(o[kOctaveOverlaySprite], int64_t{o[kOctaveX]} + o[kOctaveOverlayX],
               int64_t{o[kOctaveY]} + o[kOctaveOverlayY]);
  }
  for (const auto& w : Layout().wheels) {
    if (w[kWheelX] == -1) continue;
    DrawSprite(w[kWheelOverlaySprite], int64_t{w[kWheelX]} + w[kWheelOverlayX],
               int64_t{w[kWheelY]} + w[kWheelOverlayY]);
  }
}

// FAST or SLOW in the small font right of a lit GOOD word, centred on its height.
void PlayScreen::DrawTimingMarks() {
  for (int32_t g = 0; g < kJudgeLightCount; ++g) {
    const int32_t* o = Layout().octaves[g];
    const JudgeLight& light = state_->judgeLights[g];
    if (o[kOctaveX] == -1 || light.timer <= 0 || light.kind != 1 || light.timing == 0) continue;
    const SkinSprite* word = Sprite(o[kOctaveGreatWord + 1]);
    const int64_t width = word != nullptr ? word->width : 0;
    const int64_t height = word != nullptr ? word->height : kLayout.glyphSize;
    const int64_t x = int64_t{o[kOctaveX]} + o[kOctaveWordX] + width + kLayout.timingMarkGap;
    const int64_t y = int64_t{o[kOctaveY]} + o[kOctaveWordY] + (height - kLayout.glyphSize) / 2;
    DrawText(SaturateInt32(x), SaturateInt32(y), light.timing == kTimingFast ? "FAST" : "SLOW");
  }
}

// The gauge's left part is cut away: what is left shows the percent.
void PlayScreen::DrawGauge(int32_t percent) {
  const SkinLayout& l = Layout();
  const SkinSprite* s = Sprite(l.gaugeSprite);
  if (percent <= 0 || l.gaugeX < 0 || s == nullptr) return;
  const int64_t cut = int64_t{s->width} * (100 - percent) / 100;
  DrawSpritePart(l.gaugeSprite, l.gaugeX, l.gaugeY, cut, 0, s->width - cut, s->height);
}

// Entry 0 at the bottom of a 400-pixel column, one run of equal judgments per copy.
void PlayScreen::DrawHistory(const std::array<int32_t, kHistoryLength>& history) {
  const SkinLayout& l = Layout();
  if (l.historyX < 0) return;
  DrawSprite(l.historyFrame, l.historyX, l.historyY);
  for (int32_t i = 0; i < kHistoryLength && history[i] != 0; ++i) {
    const int32_t value = history[i];
    if (value == kJudgePlayed) continue;
    int32_t j = i;
    while (j + 1 < kHistoryLength && history[j + 1] == value) ++j;
    const int32_t sprite = value == kJudgeGreat  ? l.historyGreat
                           : value == kJudgeGood ? l.historyGood
                           : value == kJudgeMiss ? l.historyMiss
                                                 : 0;
    const int64_t row = int64_t{kHistoryLength - 1 - j} * kLayout.historyRowHeight;
    if (const SkinSprite* s = Sprite(sprite))
      DrawSpritePart(sprite, l.historyX, l.historyY, 0, row, s->width,
                     int64_t{j - i + 1} * kLayout.historyRowHeight);
    i = j;
  }
}

void PlayScreen::DrawFlashes() {
  for (int32_t slot = 0; slot <= kRightWheelUp; ++slot) {
    const LaneState& lane = state_->lanes[slot];
    if (lane.flashTimer > 0) DrawFlash(slot, lane);
  }
}

void PlayScreen::DrawFlash(int32_t slot, const LaneState& lane) {
  const int32_t kind = lane.flashKind == 0 ? 0 : 1;
  int64_t x = 0, y = 0;
  int32_t animation = 0, time = 0;
  const int32_t* o = ShownOctave(slot);
  const int32_t* k = KeyRecord(slot);
  const int32_t* w = ShownWheel(slot);
  if (o != nullptr && k != nullptr) {
    const int32_t* f = k + kKeyGreatFlashOffsetY + kind * kKeyFlashFields;
    x = int64_t{o[kOctaveX]} + k[kKeyX];
    y = int64_t{o[kOctaveY]} + k[kKeyY] + f[0];
    animation = f[1];
    time = f[2];
  } else if (w != nullptr) {
    const int32_t* f = w + kWheelGreatFlashX + kind * kWheelFlashFields;
    x = int64_t{w[kWheelX]} + f[0];
    y = int64_t{w[kWheelY]} + f[1];
    animation = f[2];
    time = f[3];
  } else {
    return;
  }
  int64_t frame = time == 0 ? 0 : int64_t{lane.flashTimer} * 4 / time;
  if (frame >= 4) frame = 3;
  if (frame < 0) return;
  // Flash at the chip: where the chip still was when it was judged.
  if (parts_.settings.flash == FlashStyle::kChip)
    y -= Scroll(SpeedFactor(parts_.request.speedIndex), Layout().scrollScale, lane.lastOffset, 48) /
         2;
  const int32_t sprite = AnimationSprite(animation, static_cast<int32_t>(frame));
  if (parts_.settings.translucent)
    BlendSprite(sprite, x, y, static_cast<int32_t>(frame));
  else
    DrawSprite(sprite, x, y);
}

// ---- numbers --------------------------------------------------------------------------------

void PlayScreen::DrawNumbers() {
  const PlayState& s = *state_;
  const CompiledSong& song = *song_;
  const int32_t drawn = std::max(tick_, 0);
  const int32_t fields[] = {
      s.greatCount,         s.goodCount,     s.missCount, s.combo, s.maxCombo,
      s.greatCombo,         s.maxGreatCombo, s.score,     s.gauge, std::max(song.chipCount, 1),
      MsFromTick(s, drawn), song.musicTimeMs};
  const platform::Plane& font = parts_.font;
  if (numbersStale_ || font.WriteStamp() != numberFontStamp_ || font.ColorKey() != numberFontKey_) {
    for (auto& shown : numberTexts_) shown[0] = '\0';
    numberFontStamp_ = font.WriteStamp();
    numberFontKey_ = font.ColorKey();
    numbersStale_ = false;
  }
  char text[kNumberLength];
  for (int32_t record = kFirstNumberRecord; record <= kLastNumberRecord; ++record) {
    const SkinPicture& p = Layout().pictures[record];
    if (p.z == 0) continue;
    const int32_t k = record - kFirstNumberRecord;
    if (k < static_cast<int32_t>(std::size(fields))) {
      std::snprintf(text, sizeof text, "%8d", fields[k]);
    } else if (k == 12 || k == 13) {  // measure and tick
      const int32_t t = k == 12 ? drawn : song.endTick;
      std::snprintf(text, sizeof text, "%4d.%3d", t / kTicksPerMeasure + 1, t % kTicksPerMeasure);
    } else if (k == 14) {
      std::snprintf(text, sizeof text, "%8d", s.bpm);
    } else if (k == 15) {
      const int64_t progress = song.endTick > 0 ? int64_t{drawn} * 100 / song.endTick : 0;
      std::snprintf(text, sizeof text, "%8lld", static_cast<long long>(progress));
    } else {
      std::snprintf(text, sizeof text, "%8d", s.framesPerSecond);
    }
    DrawNumber(record, text);
  }
}

void PlayScreen::CreateNumberPlates() {
  numbersStale_ = true;
  for (int32_t k = 0; k < kNumberRecords; ++k) {
    platform::Plane& plate = numberPlates_[k];
    if (Layout().pictures[kFirstNumberRecord + k].z == 0) {
      plate.Release();
      continue;
    }
    const int32_t width = (kNumberLength - 2) * kLayout.characterStep + kLayout.glyphSize;
    if (plate.Width() != width && !plate.Create(width, kLayout.glyphSize)) {
      plate.Release();
      continue;
    }
    // Keyed now, so that whatever a keyed plane prepares for its blits is made here and not in
    // the frame that first draws the plate (which sets the font's key then).
    plate.SetColorKey(parts_.font.ColorKey());
  }
}

const platform::Plane& PlayScreen::NumberPlate(int32_t record) const {
  static const platform::Plane kNone;
  if (record < kFirstNumberRecord || record > kLastNumberRecord) return kNone;
  return numberPlates_[record - kFirstNumberRecord];
}

// A number's glyphs go into its plate, keyed on the font's colour key, only when its text
// changes; the frame copies the plate keyed, which leaves the pixels the glyph copies would.
// A font without a colour key copies its glyphs opaque, which a keyed plate cannot repeat, so
// its numbers are drawn glyph by glyph.
void PlayScreen::DrawNumber(int32_t record, const char* text) {
  const SkinPicture& p = Layout().pictures[record];
  const platform::Plane& font = parts_.font;
  platform::Plane& plate = numberPlates_[record - kFirstNumberRecord];
  if (plate.Empty() || !font.HasColorKey()) return DrawText(p.x, p.y, text);
  std::array<char, kNumberLength>& shown = numberTexts_[record - kFirstNumberRecord];
  if (std::strcmp(shown.data(), text) != 0) {
    plate.Clear(font.ColorKey());
    plate.SetColorKey(font.ColorKey());
    target_ = &plate;
    DrawText(0, 0, text);
    target_ = nullptr;
    std::snprintf(shown.data(), shown.size(), "%s", text);
  }
  // Only the columns from the first glyph to the last.
  int32_t first = -1, last = -1;
  for (int32_t i = 0; text[i] != '\0'; ++i) {
    int32_t gx = 0, gy = 0;
    if (!GlyphOf(text[i], &gx, &gy)) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return;
  const int64_t left = int64_t{first} * kLayout.characterStep;
  Copy(plate, left, 0, int64_t{last - first} * kLayout.characterStep + kLayout.glyphSize,
       kLayout.glyphSize, p.x + left, p.y);
}

void PlayScreen::DrawText(int32_t x, int32_t y, const char* text) {
  for (int64_t i = 0; text[i] != '\0'; ++i) {
    int32_t gx = 0, gy = 0;
    if (GlyphOf(text[i], &gx, &gy))
      Copy(parts_.font, gx, gy, kLayout.glyphSize, kLayout.glyphSize, x + i * kLayout.characterStep,
           y);
  }
}

// ---- sprites --------------------------------------------------------------------------------

const SkinSprite* PlayScreen::Sprite(int32_t n) const {
  if (n <= 0 || n >= kSpriteCount) return nullptr;
  const SkinSprite& s = Layout().sprites[n];
  if (s.plane < 1 || s.plane >= kSkinPlaneCount || skin_.SkinPlane(s.plane).Empty()) return nullptr;
  return &s;
}

int32_t PlayScreen::AnimationSprite(int32_t animation, int32_t frame) const {
  // Returns 0 for a bad number, which Sprite also refuses, so callers can pass the result straight
  // on to a drawing method without a test.
  if (animation <= 0 || animation >= kAnimationCount || frame < 0 || frame >= kAnimationFrames)
    return 0;
  return Layout().animations[animation][frame];
}

void PlayScreen::DrawSprite(int32_t n, int64_t x, int64_t y) {
  if (const SkinSprite* s = Sprite(n)) DrawSpritePart(n, x, y, 0, 0, s->width, s->height);
}

void PlayScreen::DrawSpritePart(int32_t n, int64_t x, int64_t y, int64_t left, int64_t top,
                                int64_t width, int64_t height, int64_t bandTop,
                                int64_t bandBottom) {
  const SkinSprite* s = Sprite(n);
  if (s == nullptr) return;
  // Never beyond the sprite's own rectangle, so a part cannot reach a neighbour on the sheet.
  if (left < 0) width += left, left = 0;
  if (top < 0) height += top, top = 0;
  width = std::min<int64_t>(width, int64_t{s->width} - left);
  height = std::min<int64_t>(height, int64_t{s->height} - top);
  int64_t dy = y + s->offsetY + top;
  // Rows above the band are skipped in the source as well: with bandTop = 100, dy = 90 and height
  // = 30, the copy starts 10 rows further down the sprite, is 20 high and lands at 100. The bottom
  // cut must follow, since it measures from the new dy.
  if (dy < bandTop) top += bandTop - dy, height -= bandTop - dy, dy = bandTop;
  height = std::min<int64_t>(height, bandBottom - dy);
  if (width <= 0 || height <= 0) return;
  Copy(skin_.SkinPlane(s->plane), int64_t{s->sourceX} + left, int64_t{s->sourceY} + top, width,
       height, x + s->offsetX + left, dy);
}

void PlayScreen::BlendSprite(int32_t n, int64_t x, int64_t y, int32_t frame) {
  const SkinSprite* s = Sprite(n);
  if (s == nullptr) return;
  const int32_t sw = 175 + 16 * frame, dw = 79 - 16 * frame;
  const int32_t source[3] = {sw, sw, sw}, destination[3] = {dw, dw, dw};
  platform::Plane& back = Target();
  platform::Rect rect;
  int32_t dx = 0, dy = 0;
  if (ClipCopy(skin_.SkinPlane(s->plane), back, s->sourceX, s->sourceY, s->width, s->height,
               x + s->offsetX, y + s->offsetY, &rect, &dx, &dy)) {
    back.BlendBlt(dx, dy, skin_.SkinPlane(s->plane), &rect, source, destination);
    if (target_ == nullptr) NoteDrawn(dx, dy, rect.Width(), rect.Height());
  }
}

void PlayScreen::Copy(const platform::Plane& src, int64_t sx, int64_t sy, int64_t w, int64_t h,
                      int64_t x, int64_t y) {
  platform::Plane& back = Target();
  platform::Rect rect;
  int32_t dx = 0, dy = 0;
  if (!ClipCopy(src, back, sx, sy, w, h, x, y, &rect, &dx, &dy)) return;
  if (mode_ == CopyMode::kCollect) {
    dirty_.Add({dx, dy, dx + rect.Width(), dy + rect.Height()});
    return;
  }
  if (mode_ == CopyMode::kClipped) {
    // Most kept items lie apart from every change.
    if (dx >= dirtyBounds_.right || dy >= dirtyBounds_.bottom ||
        dx + rect.Width() <= dirtyBounds_.left || dy + rect.Height() <= dirtyBounds_.top)
      return;
    for (int32_t i = 0; i < dirty_.count; ++i) {
      const platform::Rect& d = dirty_.rects[i];
      const int32_t left = std::max(dx, d.left), top = std::max(dy, d.top);
      const int32_t right = std::min(dx + rect.Width(), d.right);
      const int32_t bottom = std::min(dy + rect.Height(), d.bottom);
      if (left >= right || top >= bottom) continue;
      const platform::Rect part{rect.left + left - dx, rect.top + top - dy, rect.left + right - dx,
                                rect.top + bottom - dy};
      back.Blt(left, top, src, &part);
    }
    return;
  }
  back.Blt(dx, dy, src, &rect);
  if (target_ == nullptr) NoteDrawn(dx, dy, rect.Width(), rect.Height());
}

}  // namespace koravi
