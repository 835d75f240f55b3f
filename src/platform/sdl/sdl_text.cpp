// Text on SDL_ttf. Faces are looked up once at start; each (face, height) opens one TTF_Font,
// kept until the renderer goes; bold is drawn from the same glyphs. The point size is the largest
// whose line height fits the requested cell height, so a box measured here matches what Draw fills.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/sdl/sdl_platform.h"

namespace koravi::platform {
namespace {

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Fontconfig's best match for `family`. With `exact`, only a font of that very family.
std::string MatchFont(const char* family, bool exact) {
  if (!FcInit()) return {};
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  if (!pattern) return {};
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return {};
  std::string path;
  bool familyMatches = !exact;
  FcChar8* value = nullptr;
  for (int i = 0;
       !familyMatches && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    familyMatches = std::string(reinterpret_cast<char*>(value)) == family;
  if (familyMatches && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
    path = reinterpret_cast<char*>(value);
  FcPatternDestroy(match);
  return path;
}

std::string FindFace(const std::string& family, const std::string& knownPath, ErrorLog& log) {
  std::string path = MatchFont(family.c_str(), true);
  if (FileExists(path)) return path;
  if (FileExists(knownPath)) return knownPath;
  path = MatchFont(family.c_str(), false);  // whatever fontconfig offers instead
  if (FileExists(path)) {
    log.Write("font " + family + " : not found, using " + path);
    return path;
  }
  log.Write("font " + family + " : no font found, text is not drawn");
  return {};
}

// Bytes that are not valid UTF-8 (a Shift-JIS byte the converter did not know) become "?",
// so one bad byte never makes SDL_ttf refuse the whole line.
std::string ValidUtf8(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    unsigned char c = in[i];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k)
      ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
    if (ok) {
      out.append(in, i, len);
      i += len;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

}  // namespace

SdlTextRenderer::SdlTextRenderer(ErrorLog& log, const FontFamilies& families) : log_(log) {
  if (TTF_Init() != 0) {
    log_.Write(std::string("TTF_Init : ") + TTF_GetError());
    return;
  }
  ready_ = true;
  for (int i = 0; i < 2; ++i) paths_[i] = FindFace(families.family[i], families.path[i], log_);
}

SdlTextRenderer::~SdlTextRenderer() {
  for (auto& entry : fonts_)
    if (entry.second) TTF_CloseFont(entry.second);
  if (ready_) TTF_Quit();
}

TTF_Font* SdlTextRenderer::Font(const TextStyle& style) {
  int face = style.face == FontFace::PGothic ? 1 : 0;
  int32_t height = std::clamp(style.height, 1, 512);
  auto key = std::make_pair(face, height);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = nullptr;
  if (ready_ && !paths_[face].empty()) {
    for (int pt = height; pt >= 1; --pt) {
      font = TTF_OpenFont(paths_[face].c_str(), pt);
      if (!font || TTF_FontHeight(font) <= height) break;
      TTF_CloseFont(font);
      font = nullptr;
    }
    if (font) {
      TTF_SetFontHinting(font, TTF_HINTING_MONO);
    } else {
      log_.Write("TTF_OpenFont " + paths_[face] + " : " + TTF_GetError());
    }
  }
  fonts_[key] = font;  // a failure is remembered too: it is logged once, not every frame
  return font;
}

TextSize SdlTextRenderer::Measure(std::string_view sjis, const TextStyle& style) {
  TextSize size{0, std::max(style.height, 1)};
  TTF_Font* font = Font(style);
  if (!font || sjis.empty()) return size;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, ValidUtf8(SjisToUtf8(sjis)).c_str(), &w, &h) == 0) size.width = w;
  return size;
}

// Synthetic bold (the IPA fonts have no bold face), done here on the glyph bitmap: each run
// of ink grows one pixel to the right, except into a gap one pixel wide. SDL_ttf's own bold
// grows every run and so closes those gaps, and a mono-hinted 16 px "M" or "W" (stems and
// diagonals one pixel apart) became a solid block.
void SdlTextRenderer::DrawGlyphs(Plane& dst, int32_t x, int32_t y, TTF_Font* font,
                                 const std::string& utf8, uint32_t rgb, bool bold) {
  SDL_Surface* s = TTF_RenderUTF8_Solid(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return;
  // A solid rendering is 8-bit: index 0 is the background, anything else a glyph pixel.
  if (s->format->BytesPerPixel == 1 && SDL_LockSurface(s) == 0) {
    const int w = s->w;
    for (int row = 0; row < s->h; ++row) {
      const uint8_t* p =
          static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(row) * s->pitch;
      auto ink = [&](int col) { return col >= 0 && col < w && p[col] != 0; };
      for (int col = 0; col < w + (bold ? 1 : 0); ++col) {
        const bool grown = bold && ink(col - 1) && !ink(col + 1);
        if (ink(col) || grown) dst.SetPixel(x + col, y + row, rgb);
      }
    }
    SDL_UnlockSurface(s);
  }
  SDL_FreeSurface(s);
}

void SdlTextRenderer::Draw(Plane& dst, int32_t x, int32_t y, std::string_view sjis,
                           const TextStyle& style) {
  TextSize size = Measure(sjis, style);
  if (style.opaque)
    dst.FillRect({x, y, x + size.width, y + size.height}, RgbFromColorref(style.background));
  TTF_Font* font = Font(style);
  if (!font || sjis.empty()) return;
  std::string utf8 = ValidUtf8(SjisToUtf8(sjis));
  const bool bold = style.weight >= 700;
  if (style.shadow) DrawGlyphs(dst, x + 2, y + 2, font, utf8, Rgb(128, 128, 128), bold);
  DrawGlyphs(dst, x, y, font, utf8, RgbFromColorref(style.color), bold);
}

}  // namespace koravi::platform
