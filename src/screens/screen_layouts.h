// Where the menu screens put their texts and pictures, and in which text styles: one table
// per screen, read by the screen's drawing code and by its tests, so that a place or a style
// is written once. The help words around the screens' own texts are in kHelpLayout
// (screen_help.h).
//
// Positions are pixels of the 640 x 480 back buffer unless a field says it is inside a plate;
// colours are Windows colour values (0xBBGGRR), as platform::TextStyle takes them.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/plane.h"
#include "platform/text.h"

namespace koravi {

enum class Align { kLeft, kCentre, kRight };

// A table's text style: face, cell height, weight, colour and the grey shadow.
constexpr platform::TextStyle MakeTextStyle(platform::FontFace face, int32_t height, int32_t weight,
                                            uint32_t color, bool shadow = false) {
  platform::TextStyle style;
  style.face = face;
  style.height = height;
  style.weight = weight;
  style.color = color;
  style.shadow = shadow;
  return style;
}

// A text style and how the text sits on the x it is drawn at.
struct TextLook {
  platform::TextStyle style;
  Align align = Align::kLeft;
};

// The left edge of a text `width` pixels wide whose anchor is `x`.
constexpr int32_t AlignedLeft(int32_t x, int32_t width, Align align) {
  switch (align) {
    case Align::kCentre: return x - width / 2;
    case Align::kRight: return x - width;
    case Align::kLeft: break;
  }
  return x;
}

// Draws `s` anchored at (x, y) as `align` says, in `style`.
inline void DrawAligned(platform::TextRenderer& text, platform::Plane& dst, int32_t x, int32_t y,
                        std::string_view s, const platform::TextStyle& style, Align align) {
  text.Draw(dst, AlignedLeft(x, text.Measure(s, style).width, align), y, s, style);
}

inline constexpr uint32_t kLayoutWhite = 0xFFFFFF;
inline constexpr uint32_t kMenuCursorRed = 0xC0;  // red 192: the box behind a menu's cursor

// The title picture with the items centred under it, the cursor's item on a red box.
struct MainMenuLayout {
  int32_t itemsX = 320;  // the items' centre
  int32_t itemsTop = 300;
  int32_t itemHeight = 16;
  int32_t noticeY = 440;  // below the last item, centred like the items
  TextLook item{MakeTextStyle(platform::FontFace::Gothic, 16, 700, kLayoutWhite), Align::kCentre};
  uint32_t cursorBackground = kMenuCursorRed;
};
inline constexpr MainMenuLayout kMainMenuLayout{};

}  // namespace koravi
