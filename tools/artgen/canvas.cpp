// Canvas operations. Shapes are anti-aliased by 4x4 supersampling of coverage, which is
// plenty for 640 x 480 art generated once per build.
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace koravi::artgen {

// Builds colours, paints and coverage masks, and composites them onto a float canvas whose pixels
// hold colour already multiplied by alpha. The filled shapes go through Cover, which samples a
// shape test and hands a coverage to Blend, while PaintMask feeds Blend from a mask and Glow from
// a radial falloff. Blend puts new colour over what is there, so later calls hide earlier ones and
// drawing order matters. ToPlane and ToRgba come last and turn the floats into 8-bit pixels;
// neither changes the canvas.
Color Hex(uint32_t rgb) {
  return {((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f};
}
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Color Scale(Color c, float k) { return {c.r * k, c.g * k, c.b * k}; }

Paint Solid(Color c) {
  return [c](float, float) { return c; };
}

// The list must hold at least one stop. With three stops, t = 0.75 scales to 1.5, which gives i =
// 1 and a point halfway between the second and third.
static Color Stops(const std::vector<Color>& stops, float t) {
  if (stops.size() == 1) return stops[0];
  t = std::clamp(t, 0.f, 1.f) * (stops.size() - 1);
  // Capping i at size - 2 keeps stops[i + 1] in range at t = 1: with three stops i stays 1 and the
  // fraction is 1, which yields the last stop exactly.
  const size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
  return Mix(stops[i], stops[i + 1], t - i);
}

Paint VGradient(float y0, float y1, std::vector<Color> stops) {
  // The lambda copies the stops, so the paint may outlive this call. The lower bound of 1 avoids
  // division by zero when the range is empty.
  return [=](float, float y) { return Stops(stops, (y - y0) / std::max(1.f, y1 - y0)); };
}
Paint HGradient(float x0, float x1, std::vector<Color> stops) {
  return [=](float x, float) { return Stops(stops, (x - x0) / std::max(1.f, x1 - x0)); };
}

Mask MakeMask(int w, int h) {
  Mask m;
  m.width = std::max(0, w);
  m.height = std::max(0, h);
  m.a.assign(static_cast<size_t>(m.width) * m.height, 0.f);
  return m;
}

Mask Grow(const Mask& m, float radius) {
  const int r = static_cast<int>(std::ceil(radius));
  Mask out = MakeMask(m.width + 2 * r, m.height + 2 * r);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      float best = 0;
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          const float d = std::sqrt(float(dx * dx + dy * dy));
          if (d > radius + 0.5f) continue;
          // Full weight up to radius - 0.5, then a linear fall to 0 at radius + 0.5, which keeps
          // the grown edge smooth. For radius 1.5, a distance of 1 weighs 1, 1.41 weighs about
          // 0.59 and 2 weighs 0.
          const float w = std::clamp(radius + 0.5f - d, 0.f, 1.f);
          // Taking the maximum instead of a sum keeps the result within the source's own coverage.
          // Subtracting r maps the widened output back to source coordinates, and At gives 0
          // outside them.
          best = std::max(best, m.At(x - r + dx, y - r + dy) * w);
        }
      }
      out.a[y * out.width + x] = best;
    }
  }
  return out;
}

// Each pass averages along rows into tmp and then along columns back into cur; repeated box passes
// approach a Gaussian. Pixels outside count as 0 and the size stays the same, so a halo that
// should spread past the edge needs an empty border of up to 3 * radius beforehand.
Mask Blur(const Mask& m, int radius) {
  Mask cur = m;
  if (radius <= 0) return cur;
  Mask tmp = MakeMask(m.width, m.height);
  const float k = 1.f / (2 * radius + 1);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < m.height; ++y)
      for (int x = 0; x < m.width; ++x) {
        float s = 0;
        for (int d = -radius; d <= radius; ++d) s += cur.At(x + d, y);
        tmp.a[y * m.width + x] = s * k;
      }
    for (int y = 0; y < m.height; ++y)
      for (int x = 0; x < m.width; ++x) {
        // Reading tmp while writing cur matters: working in place would feed already averaged
        // values into the next sums.
        float s = 0;
        for (int d = -radius; d <= radius; ++d) s += tmp.At(x, y + d);
        cur.a[y * m.width + x] = s * k;
      }
  }
  return cur;
}

Mask Shear(const Mask& m, float slope) {
  const int extra = static_cast<int>(std::ceil(std::fabs(slope) * m.height));
  Mask out = MakeMask(m.width + extra, m.height);
  for (int y = 0; y < m.height; ++y) {
    // The top row moves furthest. With slope 0.25 and height 10 it shifts by 2.5, so s = 2 and f =
    // 0.5, and each pixel is shared equally between the columns 2 and 3 to its right.
    const float shift = slope * (m.height - y);
    const int s = static_cast<int>(std::floor(shift));
    const float f = shift - s;
    for (int x = 0; x < out.width; ++x) {
      const float a = m.At(x - s, y) * (1 - f) + m.At(x - s - 1, y) * f;
      out.a[y * out.width + x] = a;
    }
  }
  return out;
}

Mask Crop(const Mask& m, float threshold) {
  // The box starts inside out, so the first pixel above the threshold sets all four sides. If none
  // is found, x1 stays -1 and an empty mask is returned.
  int x0 = m.width, y0 = m.height, x1 = -1, y1 = -1;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (m.a[y * m.width + x] > threshold) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return MakeMask(0, 0);
  Mask out = MakeMask(x1 - x0 + 1, y1 - y0 + 1);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.a[y * out.width + x] = m.At(x0 + x, y0 + y);
  return out;
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), rgba_(static_cast<size_t>(width) * height * 4, 0.f) {}

void Canvas::Blend(int x, int y, Color c, float a) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || a <= 0) return;
  a = std::min(a, 1.f);
  float* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
  // Stored colour is premultiplied. Half alpha on an empty pixel stores c * 0.5 with alpha 0.5; a
  // second such call gives c * 0.75 with alpha 0.75, so dividing by alpha restores c.
  p[0] = c.r * a + p[0] * (1 - a);
  p[1] = c.g * a + p[1] * (1 - a);
  p[2] = c.b * a + p[2] * (1 - a);
  p[3] = a + p[3] * (1 - a);
}

void Canvas::Add(int x, int y, Color c, float a) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || a <= 0) return;
  float* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
  // Sums may pass 1 here; they are clamped only on conversion, so overlapping lights keep adding
  // up.
  p[0] += c.r * a;
  p[1] += c.g * a;
  p[2] += c.b * a;
  // Coverage rises four times as fast as the light: a = 0.125 already gives 0.5, just enough for a
  // keyed ToPlane to keep the pixel.
  p[3] = std::max(p[3], std::min(1.f, a * 4));
}

void Canvas::Fill(const Paint& paint, float alpha) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) Blend(x, y, paint(x + .5f, y + .5f), alpha);
}

// Coverage-driven fill over a bounding box; `inside` tells whether a sample point is in.
template <typename Inside>
static void Cover(Canvas& c, float x0, float y0, float x1, float y1, const Paint& paint,
                  float alpha, Inside inside) {
  // Clipping the box to the canvas bounds the loops, so shapes may lie partly or wholly outside.
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  const int ix1 = std::min(c.Width(), static_cast<int>(std::ceil(x1)));
  const int iy1 = std::min(c.Height(), static_cast<int>(std::ceil(y1)));
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      int n = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (inside(x + (sx + .5f) / 4, y + (sy + .5f) / 4)) ++n;
      // The paint is asked once, at the pixel centre; only coverage is supersampled. A rectangle
      // ending at x = 10.5 catches two of four sample columns in pixel 10, so n = 8 and the alpha
      // is halved.
      if (n) c.Blend(x, y, paint(x + .5f, y + .5f), alpha * n / 16.f);
    }
}

void Canvas::Rect(float x0, float y0, float x1, float y1, const Paint& paint, float alpha) {
  Cover(*this, x0, y0, x1, y1, paint, alpha,
        [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

static bool InRound(float x, float y, float x0, float y0, float x1, float y1, float r) {
  if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
  // The sample is compared with its nearest point in the box shrunk by r. Along the straight sides
  // that point lies directly inward, so only the corners are really cut.
  const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

void Canvas::RoundRect(float x0, float y0, float x1, float y1, float radius, const Paint& paint,
                       float alpha) {
  Cover(*this, x0, y0, x1, y1, paint, alpha,
        [=](float x, float y) { return InRound(x, y, x0, y0, x1, y1, radius); });
}

void Canvas::RoundFrame(float x0, float y0, float x1, float y1, float radius, float width,
                        const Paint& paint, float alpha) {
  // Reducing the radius by the width keeps the band equally thick round the corners: radius 8 and
  // width 3 leave an inner radius of 5.
  const float ri = std::max(0.f, radius - width);
  Cover(*this, x0, y0, x1, y1, paint, alpha, [=](float x, float y) {
    return InRound(x, y, x0, y0, x1, y1, radius) &&
           !InRound(x, y, x0 + width, y0 + width, x1 - width, y1 - width, ri);
  });
}

void Canvas::Polygon(const std::vector<Point>& pts, const Paint& paint, float alpha) {
  // An empty point list leaves this box inside out, so Cover visits no pixel.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const Point& p : pts) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  Cover(*this, x0, y0, x1 + 1, y1 + 1, paint, alpha, [&](float x, float y) {
    bool in = false;
    // Even-odd test: each edge crossed to the right of the sample flips the answer, with j
    // starting at the last point to close the outline. The strict comparison on both ends counts a
    // shared corner once and skips horizontal edges, which would otherwise divide by zero.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      if ((pts[i].y > y) != (pts[j].y > y) &&
          x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
        in = !in;
    }
    return in;
  });
}

void Canvas::Ellipse(float cx, float cy, float rx, float ry, const Paint& paint, float alpha) {
  Cover(*this, cx - rx, cy - ry, cx + rx, cy + ry, paint, alpha, [=](float x, float y) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
  });
}

void Canvas::Glow(float cx, float cy, float rx, float ry, Color c, float alpha) {
  for (int y = std::max(0, int(cy - ry)); y < std::min(height_, int(cy + ry) + 1); ++y)
    for (int x = std::max(0, int(cx - rx)); x < std::min(width_, int(cx + rx) + 1); ++x) {
      const float dx = (x + .5f - cx) / rx, dy = (y + .5f - cy) / ry;
      // d is 1 at the centre and 0 on the ellipse; squaring it softens the rim, so halfway out a
      // quarter of the alpha is left.
      const float d = 1 - std::sqrt(dx * dx + dy * dy);
      if (d > 0) Blend(x, y, c, alpha * d * d);
    }
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, const Paint& paint,
                  float alpha) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float len = std::max(1e-3f, std::sqrt(dx * dx + dy * dy));
  // Half the width along the normal. A horizontal line of width 4 gets corners 2 above and 2
  // below, with flat ends.
  const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
  Polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, paint,
          alpha);
}

void Canvas::PaintMask(const Mask& m, int x, int y, const Paint& paint, float alpha) {
  for (int my = 0; my < m.height; ++my)
    for (int mx = 0; mx < m.width; ++mx) {
      const float a = m.a[my * m.width + mx];
      if (a > 0) Blend(x + mx, y + my, paint(x + mx + .5f, y + my + .5f), a * alpha);
    }
}

platform::Plane Canvas::ToPlane(bool keyed) const {
  platform::Plane plane;
  plane.Create(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const float* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
      if (keyed && p[3] < 0.5f) continue;  // stays black: the transparent key
      // Keyed art is unpremultiplied so edges keep their colour instead of fading to black.
      const float k = keyed ? 1.f / p[3] : 1.f;
      uint32_t rgb[3];
      for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<uint32_t>(std::clamp(p[i] * k, 0.f, 1.f) * 255.f + .5f);
      uint32_t px = platform::Rgb(rgb[0], rgb[1], rgb[2]);
      // Drawn black would equal the colour key, so it is nudged to a nearly black blue, in unkeyed
      // planes too.
      if (px == 0) px = platform::Rgb(1, 1, 2);
      plane.SetPixel(x, y, px);
    }
  return plane;
}

std::vector<uint8_t> Canvas::ToRgba() const {
  std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
  for (size_t i = 0; i < out.size(); i += 4) {
    const float* p = &rgba_[i];
    const float a = std::clamp(p[3], 0.f, 1.f);
    // Untouched pixels have alpha 0, so they get a factor of 0 instead of a division by zero.
    const float k = a > 0 ? 1.f / a : 0.f;
    for (int c = 0; c < 3; ++c)
      out[i + c] = static_cast<uint8_t>(std::clamp(p[c] * k, 0.f, 1.f) * 255.f + .5f);
    out[i + 3] = static_cast<uint8_t>(a * 255.f + .5f);
  }
  return out;
}

// Advances the caller's state in place, so one seed gives one sequence. The seed must not be 0,
// because shifts and xors would keep it 0 forever.
uint32_t NextRandom(uint32_t* s) {
  *s ^= *s << 13;
  *s ^= *s >> 17;
  *s ^= *s << 5;
  return *s;
}

}  // namespace koravi::artgen
