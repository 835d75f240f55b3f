// Box-glyph text for headless runs: the same bytes always give the same pixels, so screen
// tests can check where text went without depending on installed fonts.
#include <algorithm>

#include "platform/headless/headless_platform.h"

namespace koravi::platform {
namespace {

bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

int32_t CellWidth(int32_t height) { return std::max(height / 2, 1); }

void Outline(Plane& dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, uint32_t rgb) {
  dst.FillRect({x, y, x + w, y + t}, rgb);
  dst.FillRect({x, y + h - t, x + w, y + h}, rgb);
  dst.FillRect({x, y, x + t, y + h}, rgb);
  dst.FillRect({x + w - t, y, x + w, y + h}, rgb);
}

// Heights past any screen are clamped so widths stay within 32 bits.
int32_t CellHeight(const TextStyle& style) { return std::clamp(style.height, 1, 4096); }

}  // namespace

TextSize HeadlessTextRenderer::Measure(std::string_view sjis, const TextStyle& style) {
  int32_t h = CellHeight(style);
  if (sjis.empty()) return {0, h};
  return {static_cast<int32_t>(std::min<size_t>(sjis.size(), 1 << 16)) * CellWidth(h), h};
}

void HeadlessTextRenderer::DrawGlyphs(Plane& dst, int32_t x, int32_t y, std::string_view sjis,
                                      int32_t height, bool bold, uint32_t rgb) {
  int32_t cell = CellWidth(height);
  int32_t thick = bold ? 2 : 1;
  for (size_t i = 0; i < sjis.size(); ++i) {
    int64_t left = x + static_cast<int64_t>(i) * cell;
    if (left >= dst.Width()) break;
    uint8_t c = static_cast<uint8_t>(sjis[i]);
    // A double-byte character is one square glyph over both of its cells.
    int32_t cells = IsLeadByte(c) && i + 1 < sjis.size() ? 2 : 1;
    if (c != ' ')
      Outline(dst, static_cast<int32_t>(left) + 1, y + 1, cells * cell - 2, height - 2, thick, rgb);
    i += cells - 1;
  }
}

void HeadlessTextRenderer::Draw(Plane& dst, int32_t x, int32_t y, std::string_view sjis,
                                const TextStyle& style) {
  ++draws_;
  last_ = std::string(sjis);
  TextSize size = Measure(sjis, style);
  bool bold = style.weight >= 700;
  if (style.opaque)
    dst.FillRect({x, y, x + size.width, y + size.height}, RgbFromColorref(style.background));
  if (style.shadow) DrawGlyphs(dst, x + 2, y + 2, sjis, size.height, bold, Rgb(128, 128, 128));
  DrawGlyphs(dst, x, y, sjis, size.height, bold, RgbFromColorref(style.color));
}

}  // namespace koravi::platform
