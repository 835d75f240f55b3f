/*
 * Supplies the help text styles and drawing, and handles Shift-JIS strings without splitting a
 * two-byte character. DrawHelpBlock passes its lines to DrawHelpLine, which cuts each to the help
 * width through FitText. FitText measures candidates cut at the positions from CharacterStarts. No
 * state is kept between calls.
 */
#include "screens/screen_help.h"

#include <vector>

namespace koravi {
namespace {

constexpr std::string_view kEllipsis = "...";

bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Where each character of `sjis` starts, and its end as the last entry.
std::vector<size_t> CharacterStarts(std::string_view sjis) {
  std::vector<size_t> starts;
  size_t i = 0;
  while (i < sjis.size()) {
    starts.push_back(i);
    // A lead byte at the very end counts as one byte, so i never passes the end. Bytes 41 83 5C
    // give 0, 1 and the end 3.
    i += IsLeadByte(static_cast<uint8_t>(sjis[i])) && i + 1 < sjis.size() ? 2 : 1;
  }
  starts.push_back(sjis.size());
  return starts;
}

}  // namespace

platform::TextStyle HeadingTextStyle() {
  platform::TextStyle style;
  style.height = kHelpLayout.headingHeight;
  style.weight = kHelpLayout.headingWeight;
  style.color = kHelpLayout.headingColor;
  style.shadow = true;
  return style;
}

platform::TextStyle HelpTextStyle() {
  platform::TextStyle style;
  style.height = kHelpLayout.lineHeight;
  style.weight = kHelpLayout.lineWeight;
  style.color = kHelpLayout.lineColor;
  return style;
}

void DrawHelpLine(platform::TextRenderer& text, platform::Plane& dst, int32_t x, int32_t y,
                  std::string_view line) {
  const platform::TextStyle style = HelpTextStyle();
  text.Draw(dst, x, y, FitText(text, line, style, kHelpLayout.lineWidth), style);
}

void DrawHelpBlock(platform::TextRenderer& text, platform::Plane& dst, std::string_view heading,
                   std::initializer_list<std::string_view> lines) {
  text.Draw(dst, kHelpLayout.footX, kHelpLayout.footHeadingY, heading, HeadingTextStyle());
  int32_t y = kHelpLayout.footFirstLineY;
  for (std::string_view line : lines) {
    // An empty line takes no step, so the next one moves up.
    if (line.empty()) continue;
    DrawHelpLine(text, dst, kHelpLayout.footX, y, line);
    y += kHelpLayout.lineStep;
  }
}

std::string PathForDisplay(std::string_view sjisPath) {
  std::string shown(sjisPath);
  for (size_t i = 0; i < shown.size(); ++i) {
    if (IsLeadByte(static_cast<uint8_t>(shown[i]))) {
      // A trail byte may be 0x5C, the backslash code; without the skip, 83 5C would have its
      // second half turned into a slash.
      ++i;  // the trail byte is part of the character
    } else if (shown[i] == '\\') {
      shown[i] = '/';
    }
  }
  return shown;
}

std::string FitText(platform::TextRenderer& text, std::string_view sjis,
                    const platform::TextStyle& style, int32_t width, KeepEnd keep) {
  if (text.Measure(sjis, style).width <= width) return std::string(sjis);
  const std::vector<size_t> starts = CharacterStarts(sjis);
  const size_t characters = starts.size() - 1;
  // The most characters kept whose shortened text still fits; none at worst.
  auto shortened = [&](size_t kept) {
    if (keep == KeepEnd::kStart)
      return std::string(sjis.substr(0, starts[kept])) + kEllipsis.data();
    return std::string(kEllipsis) + std::string(sjis.substr(starts[characters - kept]));
  };
  // Binary search, relying on the width growing with the characters kept. Mid rounds up so the
  // loop ends: low 3 and high 4 try 4, while rounding down would repeat 3 whenever it fits.
  size_t low = 0, high = characters;
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (text.Measure(shortened(mid), style).width <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  // At low 0 this is the bare ellipsis, returned without its width being checked.
  return shortened(low);
}

}  // namespace koravi
