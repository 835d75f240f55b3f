// The play screen: the PlayDrawer that draws every frame of a play from the loaded skin and
// the PlayState into the display's 640 x 480 back buffer. The sources are split by topic:
//   play_screen.cpp        the frame's steps in order, plates, sprites and the small font
//   play_screen_chips.cpp  the drawing cursor and each chip's Draw (scroll, long bodies,
//                          clipping to the lane band)
//   play_screen_keys.cpp   the PC key names on the keyboard
//
// Invariants: a frame allocates nothing (the plates are rendered once per play or per lyric
// line; the number plates are made when a skin loads and drawn again only when their text
// changes); the frame's first layers are kept composed in a plane between frames and redrawn
// only where what they show changes, and every frame's pixels are those the frame's steps drawn
// one after another over a clear screen would leave; the chart and the play's chip marks are
// only read, the drawing cursor is the one thing of the play a frame moves; only chips from the
// drawing cursor up to the look-ahead are visited; every sprite, animation, octave, key and wheel
// number taken from the skin is range-checked before it indexes a table, and positions are computed
// in 64 bits, so a hostile skin draws nothing where it would overflow.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "settings/settings.h"
#include "play/play.h"
#include "play/play_state.h"
#include "play/skin.h"
#include "platform/display.h"
#include "platform/error_log.h"
#include "platform/plane.h"
#include "platform/text.h"
#include "script/compiled_song.h"
#include "script/note_slot.h"

namespace koravi {

// What the play screen draws with. The planes belong to the caller (the game's skin image
// slots and its fixed font image, "image\font.bmp") and must outlive the screen.
struct PlayScreenParts {
  platform::Display& display;
  platform::TextRenderer& text;
  platform::ErrorLog* errorLog;  // skin files and bitmaps that cannot be read; may be null
  const Settings& settings;      // Guide, MusicTitle, Flash, Translucent, LongChip
  const PlayRequest& request;    // mode (VIEW MODE), speed index, hidden
  std::array<platform::Plane, kSkinPlaneCount>& skinPlanes;
  const platform::Plane& font;
};

// Screen rows far beyond any plane: no band to cut to.
constexpr int64_t kNoBandTop = INT64_MIN / 4;
constexpr int64_t kNoBandBottom = INT64_MAX / 4;

class PlayScreen final : public PlayDrawer, private EventDrawer {
 public:
  explicit PlayScreen(const PlayScreenParts& parts);

  void LoadSkin(const char* skinFile) override;
  void BeginPlay(const char* title) override;
  void SetWord(const std::string& text) override;
  void DrawPlayScreen(const CompiledSong& song, const PlayState& state, const ChipStates& chips,
                      int32_t* drawingCursor, int32_t tick) override;

  // The next frame starts from the whole stage plane, as after a skin load: the kept layers
  // are composed over it anew and every number plate is drawn again.
  void RepaintWhole() { wholeNext_ = numbersStale_ = true; }
  // Frames that started from the whole kept plane; the others put back only what the frame
  // before them had drawn and what changed in the kept layers.
  int64_t WholeStageCopies() const { return wholeStageCopies_; }
  // The plate of a number record (kFirstNumberRecord..kLastNumberRecord) as last drawn; empty
  // while the skin does not show the record or the font has no colour key.
  const platform::Plane& NumberPlate(int32_t record) const;

  const SkinLayout& Layout() const { return skin_.Layout(); }
  const platform::Plane& TitlePlate() const { return titlePlate_; }
  const platform::Plane& WordPlate() const { return wordPlate_; }
  // VIEW MODE's keys (Space, the arrows, Page Up/Down, Escape); empty in the other modes.
  const platform::Plane& ViewHelpPlate() const { return viewHelpPlate_; }

  // Scroll: speed factor x scroll scale x ticks / 96 pixels.
  static int32_t SpeedFactor(int32_t speedIndex);
  // ((max(t mod 48, 0) + 6) mod 48) / 12: four frames per beat.
  static int32_t AnimationFrame(int64_t tick);
  // factor x scale x ticks / divisor, truncated toward zero; saturated far off any screen
  // where a hostile skin's numbers would leave 64 bits.
  static int64_t Scroll(int32_t factor, int32_t scale, int64_t ticks, int32_t divisor);

 private:
  // What the kept layers (key names, pressed keys, guide marks, judge words, the overlays, the
  // gauge, the gauge history and the title plate) show: each slot held or not, each keyboard
  // slot's guide mark shown or not, each octave's lit judge word (-1: none), the gauge's
  // percent, the history's entries, the title shown or not.
  struct KeptState {
    std::array<bool, kRightWheelUp + 1> down{};
    std::array<bool, kKeyboardSlotCount> guide{};
    std::array<int8_t, kJudgeLightCount> word{};
    int32_t gauge = 0;
    std::array<int32_t, kHistoryLength> history{};
    bool title = false;
  };
  // Rectangles of the screen; one joins one of the last few added when their bounding box
  // costs no more to copy than the two apart. Past the capacity the list is overflowed.
  template <int32_t N>
  struct RectList {
    void Add(const platform::Rect& r);
    void Clear() { count = 0, area = 0, overflow = false; }
    std::array<platform::Rect, N> rects{};
    int32_t count = 0;
    int64_t area = 0;
    bool overflow = false;
  };
  // How Copy treats a copy: drawn; only its rectangle noted in dirty_ (where a kept item
  // changes); or drawn cut to the rectangles of dirty_ (the kept plane recomposed there).
  enum class CopyMode { kDraw, kCollect, kClipped };

  // ---- frame steps (play_screen.cpp) ----
  // The skin's unmoving layers into stage_, once per skin load.
  void ComposeStage();
  // The frame's steps up to the title plate: the kept plane (the stage and the kept layers)
  // brought up to the frame's KeptState, then copied whole, or only where the last frame drew and
  // where the kept plane changed when nothing else has drawn into the back buffer since (drawn step
  // by step without a stage plane).
  void DrawStage();
  KeptState KeptStateOf() const;
  // The whole kept plane from the stage plane for kept_.
  void ComposeKept();
  // The kept plane recomposed only where it differs between kept_ and `next`, those places
  // noted for the back buffer; false (nothing done) when they are too many to list.
  bool UpdateKept(const KeptState& next);
  void DrawKeptLayers();
  // Where the key names and the title plate stand, noted as places of the kept plane to draw
  // again before the next frame.
  void NoteKeptPlates();
  void RenderTitle(const char* title);
  void DrawTitle();
  // Where a frame drew into the back buffer (after clipping), so that the next one can put the
  // stage back there alone.
  void NoteDrawn(int32_t x, int32_t y, int32_t width, int32_t height);
  // Steps 1 and 2 of a frame. Returns the first static picture still to draw.
  int32_t DrawBackdrop();
  void DrawPictures(int32_t first);
  void DrawBases();
  void DrawPressedKeys();
  void DrawPressedKey(int32_t slot);
  // ---- the PC key names (play_screen_keys.cpp) ----
  void RenderKeyNames();  // when a play starts
  void PlaceKeyNames();
  // The rows of a sprite down to its lowest opaque pixel in the middle column.
  int32_t ShapeBottom(const SkinSprite& s) const;
  void DrawKeyNames();
  void DrawGuides();
  void DrawGuide(int32_t slot);
  void DrawWordsAndOverlays();
  void DrawWord(int32_t octave, int32_t kind);
  void RenderViewHelp();
  void DrawTimingMarks();  // after everything else: nothing of the frame covers it
  void DrawGauge(int32_t percent);
  void DrawHistory(const std::array<int32_t, kHistoryLength>& history);
  void DrawFlashes();
  void DrawFlash(int32_t slot, const LaneState& lane);
  void DrawNumbers();
  // The number plates, blank, for the loaded skin's records; their texts forgotten.
  void CreateNumberPlates();
  void DrawNumber(int32_t record, const char* text);
  void DrawText(int32_t x, int32_t y, const char* text);

  // ---- chips (play_screen_chips.cpp) ----
  void DrawChips();
  int32_t DrawChip(const ChipEvent& chip, int32_t tick) override;
  void DrawLongChip(const ChipEvent& chip, int64_t x, int64_t top, int64_t head, int64_t tail);
  void DrawLaneSprite(int32_t sprite, int64_t x, int64_t top, int64_t pixels);
  void DrawBody(int32_t sprite, int64_t x, int64_t top, int64_t headPixels, int64_t tailPixels);
  int64_t Pixels(int64_t ticks) const;

  // ---- sprites ----
  // The sprite record when n is 1..255 and its plane 1..7 holds pixels; else null.
  const SkinSprite* Sprite(int32_t n) const;
  int32_t AnimationSprite(int32_t animation, int32_t frame) const;  // 0 = none
  void DrawSprite(int32_t n, int64_t x, int64_t y);
  // The part (left, top, width, height) of the sprite, placed as in the whole sprite and
  // cut to the sprite's own rectangle and to the screen rows [bandTop, bandBottom).
  void DrawSpritePart(int32_t n, int64_t x, int64_t y, int64_t left, int64_t top, int64_t width,
                      int64_t height, int64_t bandTop = kNoBandTop,
                      int64_t bandBottom = kNoBandBottom);
  void BlendSprite(int32_t n, int64_t x, int64_t y, int32_t frame);
  void Copy(const platform::Plane& src, int64_t sx, int64_t sy, int64_t w, int64_t h, int64_t x,
            int64_t y);

  const int32_t* ShownOctave(int32_t slot) const;  // the octave record of a key slot, or null
  const int32_t* KeyRecord(int32_t slot) const;    // the key record of a key slot (b#: null)
  const int32_t* ShownWheel(int32_t slot) const;   // the wheel record of 100..106, or null

  // Where sprites go: the back buffer, or the stage plane while it is composed.
  platform::Plane& Target();

  PlayScreenParts parts_;
  Skin skin_;
  platform::Plane titlePlate_, wordPlate_, viewHelpPlate_;
  static constexpr int32_t kKeyNameSlots = 107;  // key slots 0..97, wheel slots 101..106
  std::array<platform::Plane, kKeyNameSlots> keyNamePlates_;
  std::array<bool, kKeyNameSlots> keyNameShown_{};
  std::array<int64_t, kKeyNameSlots> keyNameX_{}, keyNameY_{};
  platform::Plane stage_;  // steps 1 to 4 of every frame of the loaded skin
  bool stageReady_ = false;
  uint64_t stageStamp_ = 0;
  // The frame's steps up to the title plate for kept_: the stage plane with the kept layers over
  // it, valid while it shows keptStamp_.
  platform::Plane keptPlane_;
  KeptState kept_;
  bool keptReady_ = false;
  uint64_t keptStamp_ = 0;
  // Where the kept plane is to change; pending: noted before the frame (by BeginPlay).
  RectList<256> dirty_;
  platform::Rect dirtyBounds_;  // of dirty_'s rectangles, while they are drawn again
  bool dirtyPending_ = false;
  CopyMode mode_ = CopyMode::kDraw;
  platform::Plane* target_ = nullptr;
  // What the last frame drew over the kept plane: the back buffer equals it but in these
  // rectangles, as long as the buffer still shows the write stamp the frame left. A frame
  // drawing more rectangles than the list holds sets the overflow, and the next frame copies
  // the whole kept plane.
  RectList<512> drawn_;
  bool wholeNext_ = true;
  // The number records' plates, the texts they show and the font they were drawn from.
  static constexpr int32_t kNumberRecords = kLastNumberRecord - kFirstNumberRecord + 1;
  static constexpr int32_t kNumberLength = 32;
  std::array<platform::Plane, kNumberRecords> numberPlates_;
  std::array<std::array<char, kNumberLength>, kNumberRecords> numberTexts_{};
  uint64_t numberFontStamp_ = 0;
  uint32_t numberFontKey_ = 0;
  bool numbersStale_ = true;
  const platform::Plane* drawnInto_ = nullptr;
  uint64_t drawnStamp_ = 0;
  int64_t wholeStageCopies_ = 0;
  // The frame being drawn.
  const CompiledSong* song_ = nullptr;
  const PlayState* state_ = nullptr;
  const ChipStates* chips_ = nullptr;
  int32_t* drawingCursor_ = nullptr;
  int32_t tick_ = 0;
  // The chip column's band: from its top down by the lane length (the hidden lane length
  // with the hidden flag).
  int64_t bandTop_ = 0, bandBottom_ = 0;
};

}  // namespace koravi
