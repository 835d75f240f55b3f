// Glyph coverage from the IPA Gothic fonts through SDL_ttf; every effect (bold, slant,
// outline, glow, shadow) is done on the coverage mask so one rendering feeds them all.
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "canvas.h"

namespace koravi::artgen {
namespace {

// Turns strings into coverage masks and paints them in layers. A text request finds its font in a
// cache by face and size, renders the glyphs, then thickens and slants the mask; measuring and
// drawing share that path, so their widths agree. InitFonts must succeed before any text is drawn
// or measured, and ShutdownFonts comes after the last use. When a font can't be opened or a string
// can't be rendered, the mask is empty, so nothing is drawn and the width is 0 unless an effect
// widens it.
const char* const kGothic[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                               "/usr/share/fonts/truetype/ipafont-gothic/ipag.ttf"};
const char* const kPGothic[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                                "/usr/share/fonts/truetype/ipafont-gothic/ipagp.ttf"};

std::string g_gothic, g_pgothic;
// Owns the open fonts until ShutdownFonts, keyed by the proportional flag and the pixel size.
std::map<std::pair<bool, int>, TTF_Font*> g_fonts;

// The first path that can be opened for reading wins; an empty string means none could.
std::string FindFont(const char* const* paths, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (FILE* f = std::fopen(paths[i], "rb")) {
      std::fclose(f);
      return paths[i];
    }
  }
  return {};
}

TTF_Font* Font(bool proportional, int size) {
  auto key = std::make_pair(proportional, size);
  auto it = g_fonts.find(key);
  if (it != g_fonts.end()) return it->second;
  TTF_Font* f = TTF_OpenFont((proportional ? g_pgothic : g_gothic).c_str(), size);
  // A failed open is stored as null too, so it isn't tried again; TextMask and ShutdownFonts
  // therefore test for null.
  g_fonts[key] = f;
  return f;
}

// One glyph run rendered white; its alpha is the coverage.
Mask Render(TTF_Font* font, const std::string& text) {
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  if (!s) return MakeMask(0, 0);
  // Conversion to a known layout puts alpha in the top byte of each pixel, which the loop below
  // relies on.
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!c) return MakeMask(0, 0);
  Mask m = MakeMask(c->w, c->h);
  for (int y = 0; y < c->h; ++y) {
    // Rows are found by pitch, in bytes, because a surface row may be padded beyond its pixels.
    const uint32_t* row =
        reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(c->pixels) + y * c->pitch);
    for (int x = 0; x < c->w; ++x) m.a[y * c->w + x] = (row[x] >> 24) / 255.f;
  }
  SDL_FreeSurface(c);
  return m;
}

}  // namespace

// The files are looked for before TTF_Init, so a missing font leaves nothing to shut down. Both
// faces are required, and error must not be null.
bool InitFonts(std::string* error) {
  g_gothic = FindFont(kGothic, std::size(kGothic));
  g_pgothic = FindFont(kPGothic, std::size(kPGothic));
  if (g_gothic.empty() || g_pgothic.empty()) {
    *error = "IPA Gothic fonts not found (Debian package fonts-ipafont-gothic)";
    return false;
  }
  if (TTF_Init() != 0) {
    *error = std::string("TTF_Init: ") + TTF_GetError();
    return false;
  }
  return true;
}

void ShutdownFonts() {
  for (auto& [key, font] : g_fonts)
    if (font) TTF_CloseFont(font);
  // Dropping the closed pointers keeps a later lookup from returning one of them.
  g_fonts.clear();
  TTF_Quit();
}

Mask TextMask(const std::string& text, int pixelSize, bool proportional, float spacing) {
  TTF_Font* font = Font(proportional, pixelSize);
  if (!font || text.empty()) return MakeMask(0, 0);
  // Without spacing the whole string is rendered as one run, which leaves glyph placement to
  // SDL_ttf.
  if (spacing == 0) return Render(font, text);
  // Letter-spaced: each character placed by its advance plus the spacing.
  std::vector<Mask> glyphs;
  std::vector<int> xs;
  int x = 0, h = 0;
  for (char ch : text) {
    const std::string one(1, ch);
    int adv = 0;
    TTF_SizeUTF8(font, one.c_str(), &adv, nullptr);
    // A space needs no pixels, yet its advance still counts.
    glyphs.push_back(ch == ' ' ? MakeMask(0, 0) : Render(font, one));
    xs.push_back(x);
    h = std::max(h, glyphs.back().height);
    x += adv + static_cast<int>(spacing);
  }
  // The gap after the last letter is taken off again: three advances of 10 with spacing 2 put x at
  // 36 and give a width of 34. The font height is the minimum, so a text of spaces keeps its
  // height.
  Mask out =
      MakeMask(std::max(0, x - static_cast<int>(spacing)), std::max(h, TTF_FontHeight(font)));
  for (size_t i = 0; i < glyphs.size(); ++i)
    for (int gy = 0; gy < glyphs[i].height; ++gy)
      for (int gx = 0; gx < glyphs[i].width; ++gx) {
        const int ox = xs[i] + gx;
        // Where glyphs overlap, the larger coverage wins instead of the sum, which could exceed 1.
        if (ox < out.width && gy < out.height)
          out.a[gy * out.width + ox] =
              std::max(out.a[gy * out.width + ox], glyphs[i].a[gy * glyphs[i].width + gx]);
      }
  return out;
}

namespace {
// The glyph mask with bold and slant applied, and the pad that keeps the text's top-left
// where the caller asked once outline and glow have grown the mask.
Mask StyledMask(const std::string& text, const TextStyle& s) {
  Mask m = TextMask(text, s.size, s.proportional, s.spacing);
  // Bold comes before slant, so the added stroke leans with the glyphs.
  if (s.bold > 0) m = Grow(m, s.bold);
  if (s.slant != 0) m = Shear(m, s.slant);
  return m;
}
}  // namespace

// Counts the growth from bold and slant, but not outline, glow or shadow. It renders the full mask
// to learn the width, so it costs about as much as rendering the text.
int MeasureText(const std::string& text, const TextStyle& style) {
  return StyledMask(text, style).width;
}

// Paints from back to front: halo, shadow, outline, then the glyphs. Each layer is made from the
// same body mask, and a radius of 0 skips it.
int DrawText(Canvas& c, const std::string& text, int x, int y, const TextStyle& style,
             const Paint& paint) {
  const Mask body = StyledMask(text, style);
  const int bp = static_cast<int>(std::ceil(style.bold));
  // Growing added a border around the glyphs, so the mask moves back by it: with bold 1.5 and x
  // 100 it is placed at 98.
  const int bx = x - bp, by = y - bp;
  if (style.glow > 0) {
    const int r = static_cast<int>(std::ceil(style.glow));
    // Blur keeps the size, so only the border from Grow enters the offset. A glow of 6 gives r 6
    // and a blur radius of 4.
    Mask halo = Blur(Grow(body, style.glow), r / 2 + 1);
    c.PaintMask(halo, bx - r, by - r, Solid(style.glowColor), style.glowAlpha);
  }
  if (style.shadow > 0) {
    const int r = static_cast<int>(std::ceil(style.outline));
    // With an outline the shadow is cast by the outlined shape, otherwise it would be mostly
    // hidden behind the outline.
    Mask sh = style.outline > 0 ? Grow(body, style.outline) : body;
    c.PaintMask(sh, bx - r + int(style.shadow), by - r + int(style.shadow),
                Solid(style.shadowColor), 0.85f);
  }
  if (style.outline > 0) {
    const int r = static_cast<int>(std::ceil(style.outline));
    c.PaintMask(Grow(body, style.outline), bx - r, by - r, Solid(style.outlineColor));
  }
  c.PaintMask(body, bx, by, paint);
  return body.width;
}

void DrawTextCentered(Canvas& c, const std::string& text, int cx, int y, const TextStyle& style,
                      const Paint& paint) {
  // Halving drops the odd pixel: a width of 101 around cx 320 passes x 270.
  DrawText(c, text, cx - MeasureText(text, style) / 2, y, style, paint);
}

}  // namespace koravi::artgen
