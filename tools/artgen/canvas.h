// Drawing toolkit of the artwork generator: a float RGBA canvas with "over" compositing,
// gradients, anti-aliased rounded rectangles and polygons, and coverage masks (text, shapes)
// that can be grown, blurred and painted with any colour function. Converting to a Plane
// keeps the black colour key only where nothing was drawn.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/plane.h"

namespace koravi::artgen {

struct Color {
  float r = 0, g = 0, b = 0;
};
Color Hex(uint32_t rgb);
Color Mix(Color a, Color b, float t);
Color Scale(Color c, float k);

using Paint = std::function<Color(float x, float y)>;
Paint Solid(Color c);
// Vertical gradient over [y0, y1] through evenly spaced stops.
Paint VGradient(float y0, float y1, std::vector<Color> stops);
Paint HGradient(float x0, float x1, std::vector<Color> stops);

struct Mask {
  int width = 0, height = 0;
  std::vector<float> a;
  float At(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0.f : a[y * width + x];
  }
};
Mask MakeMask(int w, int h);
Mask Grow(const Mask& m, float radius);  // round dilation; the mask gains a border of radius
Mask Blur(const Mask& m, int radius);    // box blur, three passes; same size
Mask Shear(const Mask& m, float slope);  // x += slope * (height - y); widens the mask
Mask Crop(const Mask& m, float threshold = 0.04f);  // to the box of the covered pixels

struct Point {
  float x, y;
};

class Canvas {
 public:
  Canvas(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  void Fill(const Paint& paint, float alpha = 1.f);
  void Rect(float x0, float y0, float x1, float y1, const Paint& paint, float alpha = 1.f);
  void RoundRect(float x0, float y0, float x1, float y1, float radius, const Paint& paint,
                 float alpha = 1.f);
  // A rounded frame `width` thick lying inside the box.
  void RoundFrame(float x0, float y0, float x1, float y1, float radius, float width,
                  const Paint& paint, float alpha = 1.f);
  void Polygon(const std::vector<Point>& pts, const Paint& paint, float alpha = 1.f);
  void Ellipse(float cx, float cy, float rx, float ry, const Paint& paint, float alpha = 1.f);
  // Radial glow: alpha falls from `alpha` at the centre to 0 at the radii.
  void Glow(float cx, float cy, float rx, float ry, Color c, float alpha);
  void Line(float x0, float y0, float x1, float y1, float width, const Paint& paint,
            float alpha = 1.f);
  // Paints `paint` through the mask placed with its top-left at (x, y).
  void PaintMask(const Mask& m, int x, int y, const Paint& paint, float alpha = 1.f);
  void Blend(int x, int y, Color c, float a);
  // Adds light (for beams and sparkles); the pixel becomes covered.
  void Add(int x, int y, Color c, float a);

  // Pixels with coverage below one half become the colour key (black); all others are
  // kept off pure black so they never turn transparent by accident.
  platform::Plane ToPlane(bool keyed) const;
  // 8-bit R, G, B, A per pixel, row by row, not premultiplied: for images that keep their
  // transparency (the icons).
  std::vector<uint8_t> ToRgba() const;

 private:
  int width_, height_;
  std::vector<float> rgba_;
};

// Text through the IPA Gothic fonts. `proportional` picks IPAPGothic.
bool InitFonts(std::string* error);
void ShutdownFonts();
// Coverage of `text` (UTF-8) at a pixel size, `spacing` extra pixels between letters.
Mask TextMask(const std::string& text, int pixelSize, bool proportional = true, float spacing = 0);

// Text with the usual effects, placed by its top-left corner. Returns the mask width.
struct TextStyle {
  int size = 16;
  bool proportional = true;
  float spacing = 0;
  float bold = 0;     // extra stroke radius for a heavier face
  float slant = 0;    // italic shear
  float outline = 0;  // outline radius around the (bold) glyphs
  Color outlineColor;
  float glow = 0;  // blurred halo radius behind everything
  Color glowColor;
  float glowAlpha = 0.8f;
  Color shadowColor;
  float shadow = 0;  // drop shadow offset
};
// Returns the width of what was drawn; `paint` gets canvas coordinates.
int DrawText(Canvas& c, const std::string& text, int x, int y, const TextStyle& style,
             const Paint& paint);
int MeasureText(const std::string& text, const TextStyle& style);
// Centred on cx (horizontally) with its top at y.
void DrawTextCentered(Canvas& c, const std::string& text, int cx, int y, const TextStyle& style,
                      const Paint& paint);

uint32_t NextRandom(uint32_t* state);  // deterministic art: a fixed xorshift

}  // namespace koravi::artgen
