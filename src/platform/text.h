// Text drawing and measuring. Input is Shift-JIS bytes; it is converted only here, at the
// edge where glyphs are drawn. The two faces stand for the Windows fonts the game was drawn
// with: Gothic ("ＭＳ ゴシック", fixed pitch) and PGothic ("ＭＳ Ｐゴシック", proportional).
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/plane.h"

namespace koravi::platform {

enum class FontFace { Gothic, PGothic };

struct TextStyle {
  FontFace face = FontFace::Gothic;
  int32_t height = 16;        // cell height in pixels
  int32_t weight = 400;       // 100..900; 700 and above draw bold
  uint32_t color = 0xFFFFFF;  // Windows colour value 0xBBGGRR
  bool shadow = false;        // grey (128,128,128) copy 2 px right and 2 px down, drawn first
  bool opaque = false;        // fill the text's box with background first
  uint32_t background = 0;    // Windows colour value, used when opaque
};

struct TextSize {
  int32_t width = 0, height = 0;
};

class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  virtual void Draw(Plane& dst, int32_t x, int32_t y, std::string_view sjis,
                    const TextStyle& style) = 0;
  // Size of the text's box as Draw fills it (without the shadow's 2 px).
  virtual TextSize Measure(std::string_view sjis, const TextStyle& style) = 0;
};

}  // namespace koravi::platform
