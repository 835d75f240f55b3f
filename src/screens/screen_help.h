// The words a screen puts around its own texts so that it explains itself: a heading and a
// few help lines in one block of the screen, and texts made to fit where they are drawn:
// paths with "/" between their folders, and a text wider than its plate shortened with "...".
//
// Every place and size of these words is in kHelpLayout; the screens and their tests read it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/plane.h"
#include "platform/text.h"

namespace koravi {

struct HelpLayout {
  // The block at the foot of the menu screens: the heading, then the help lines under it.
  int32_t footX = 16;
  int32_t footHeadingY = 372;
  int32_t footFirstLineY = 400;
  int32_t lineStep = 18;
  // The widest a help line may be: the menu background's keyboard strip starts at x = 560.
  int32_t lineWidth = 540;
  int32_t headingHeight = 24, headingWeight = 700;  // bold, with the grey shadow
  int32_t lineHeight = 16, lineWeight = 300;
  uint32_t headingColor = 0x80FFFF;  // Windows colour value: light yellow
  uint32_t lineColor = 0xFFE0C0;     // Windows colour value: pale blue
};
inline constexpr HelpLayout kHelpLayout{};

// The heading's style: Gothic, bold, light yellow with the grey shadow.
platform::TextStyle HeadingTextStyle();
// A help line's style: Gothic 16, weight 300, pale blue, no shadow (the key-set screen's
// table style, so that the lines sit with the screen's own texts).
platform::TextStyle HelpTextStyle();

// Draws `heading` and then `lines` under it in the foot block; empty lines are left out.
void DrawHelpBlock(platform::TextRenderer& text, platform::Plane& dst, std::string_view heading,
                   std::initializer_list<std::string_view> lines);
// One help line at (x, y), shortened to kHelpLayout.lineWidth.
void DrawHelpLine(platform::TextRenderer& text, platform::Plane& dst, int32_t x, int32_t y,
                  std::string_view line);

// A path as the player reads it: every "\" between folders becomes "/". The second byte of a
// double-byte Shift-JIS character is left alone, even where it has the value of "\".
std::string PathForDisplay(std::string_view sjisPath);

enum class KeepEnd { kStart, kEnd };
// `sjis` as it fits into `width` pixels in `style`: unchanged when it fits, otherwise cut at a
// character boundary with "..." where it was cut: after the start (KeepEnd::kStart, titles)
// or before the end (KeepEnd::kEnd, paths, whose file name matters most).
std::string FitText(platform::TextRenderer& text, std::string_view sjis,
                    const platform::TextStyle& style, int32_t width,
                    KeepEnd keep = KeepEnd::kStart);

}  // namespace koravi
