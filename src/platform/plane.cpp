// Software planes: pixel access, fills and the three blits. Every blit first reduces the
// source rectangle to the source's bounds and then to the destination's, moving the target
// position along, so no caller-supplied position or rectangle can reach outside a buffer.
#include "platform/plane.h"

#include <algorithm>
#include <cstring>

#include "platform/image_io.h"

namespace koravi::platform {
namespace {

// Largest plane Create accepts: far beyond any screen or sprite sheet, small enough that a
// damaged header cannot ask for gigabytes.
constexpr int64_t kMaxPixels = int64_t{1} << 25;

struct BlitArea {
  int32_t srcX = 0, srcY = 0, dstX = 0, dstY = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// Clips the copy of srcRect (or all of src) to (x, y) against both planes.
BlitArea ClipBlit(int32_t x, int32_t y, const Plane& dst, const Plane& src, const Rect* srcRect) {
  int64_t sl = 0, st = 0, sr = src.Width(), sb = src.Height();
  if (srcRect) {
    sl = srcRect->left;
    st = srcRect->top;
    sr = srcRect->right;
    sb = srcRect->bottom;
  }
  int64_t dx = x, dy = y;
  // Source bounds: cutting the left/top edge moves the target along with it.
  if (sl < 0) {
    dx -= sl;
    sl = 0;
  }
  if (st < 0) {
    dy -= st;
    st = 0;
  }
  sr = std::min<int64_t>(sr, src.Width());
  sb = std::min<int64_t>(sb, src.Height());
  // Destination bounds.
  if (dx < 0) {
    sl -= dx;
    dx = 0;
  }
  if (dy < 0) {
    st -= dy;
    dy = 0;
  }
  int64_t w = std::min<int64_t>(sr - sl, dst.Width() - dx);
  int64_t h = std::min<int64_t>(sb - st, dst.Height() - dy);
  BlitArea a;
  if (w <= 0 || h <= 0) return a;
  a.srcX = static_cast<int32_t>(sl);
  a.srcY = static_cast<int32_t>(st);
  a.dstX = static_cast<int32_t>(dx);
  a.dstY = static_cast<int32_t>(dy);
  a.width = static_cast<int32_t>(w);
  a.height = static_cast<int32_t>(h);
  return a;
}

uint32_t BlendChannel(uint32_t s, uint32_t d, int32_t sw, int32_t dw) {
  int64_t v = (static_cast<int64_t>(s) * sw + static_cast<int64_t>(d) * dw) / 256;
  return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
}

}  // namespace

bool Plane::Create(int32_t width, int32_t height) {
  Release();
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) return false;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * height, 0);
  return true;
}

void Plane::Release() {
  width_ = height_ = 0;
  pixels_.clear();
  pixels_.shrink_to_fit();
  hasKey_ = false;
  key_ = 0;
}

bool Plane::LoadBitmap(const uint8_t* data, size_t size) {
  bool keyed = hasKey_;
  uint32_t key = key_;
  bool ok = DecodeBitmap(data, size, this);
  if (!ok) Release();
  // A reload keeps the colour key the caller set on the slot.
  hasKey_ = keyed;
  key_ = key;
  return ok;
}

uint32_t Plane::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Plane::SetPixel(int32_t x, int32_t y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = rgb & 0xFFFFFF;
}

void Plane::SetColorKey(uint32_t rgb) {
  hasKey_ = true;
  key_ = rgb & 0xFFFFFF;
}

void Plane::ClearColorKey() {
  hasKey_ = false;
  key_ = 0;
}

void Plane::Clear(uint32_t rgb) { std::fill(pixels_.begin(), pixels_.end(), rgb & 0xFFFFFF); }

void Plane::FillRect(const Rect& r, uint32_t rgb) {
  int32_t l = std::max(r.left, 0), t = std::max(r.top, 0);
  int32_t rr = std::min(r.right, width_), b = std::min(r.bottom, height_);
  if (l >= rr || t >= b) return;
  for (int32_t y = t; y < b; ++y)
    std::fill_n(pixels_.data() + static_cast<size_t>(y) * width_ + l, rr - l, rgb & 0xFFFFFF);
}

void Plane::Blt(int32_t x, int32_t y, const Plane& src, const Rect* srcRect, bool useKey) {
  BlitArea a = ClipBlit(x, y, *this, src, srcRect);
  if (a.Empty()) return;
  bool keyed = useKey && src.hasKey_;
  // A plane blitted onto itself: walk rows away from the overlap.
  bool upward = &src == this && a.dstY > a.srcY;
  for (int32_t i = 0; i < a.height; ++i) {
    int32_t row = upward ? a.height - 1 - i : i;
    const uint32_t* s =
        src.pixels_.data() + static_cast<size_t>(a.srcY + row) * src.width_ + a.srcX;
    uint32_t* d = pixels_.data() + static_cast<size_t>(a.dstY + row) * width_ + a.dstX;
    if (!keyed) {
      std::memmove(d, s, static_cast<size_t>(a.width) * sizeof(uint32_t));
      continue;
    }
    for (int32_t col = 0; col < a.width; ++col)
      if (s[col] != src.key_) d[col] = s[col];
  }
}

void Plane::BlendBlt(int32_t x, int32_t y, const Plane& src, const Rect* srcRect,
                     const int32_t srcWeight[3], const int32_t dstWeight[3]) {
  BlitArea a = ClipBlit(x, y, *this, src, srcRect);
  if (a.Empty()) return;
  for (int32_t row = 0; row < a.height; ++row) {
    const uint32_t* s =
        src.pixels_.data() + static_cast<size_t>(a.srcY + row) * src.width_ + a.srcX;
    uint32_t* d = pixels_.data() + static_cast<size_t>(a.dstY + row) * width_ + a.dstX;
    for (int32_t i = 0; i < a.width; ++i) {
      if (src.hasKey_ && s[i] == src.key_) continue;
      uint32_t out = 0;
      for (int c = 0; c < 3; ++c) {
        int shift = 16 - 8 * c;  // red, green, blue
        out |=
            BlendChannel((s[i] >> shift) & 0xFF, (d[i] >> shift) & 0xFF, srcWeight[c], dstWeight[c])
            << shift;
      }
      d[i] = out;
    }
  }
}

}  // namespace koravi::platform
