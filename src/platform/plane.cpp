// Software planes: pixel access, fills and the three blits. Every blit first reduces the
// source rectangle to the source's bounds and then to the destination's, moving the target
// position along, so no caller-supplied position or rectangle can reach outside a buffer.
#include "platform/plane.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "platform/image_io.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define KORAVI_VECTOR_BLITS 1
#else
#define KORAVI_VECTOR_BLITS 0
#endif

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

// One blend: weights per channel, the key when the source has one.
struct BlendParams {
  int32_t srcWeight[3], dstWeight[3];  // red, green, blue
  bool keyed;
  uint32_t key;
};

// The row loops take the key by value: read through the source plane it would have to be
// reloaded after every store, which keeps the compiler from vectorising anything.
void KeyedRowPlain(uint32_t* d, const uint32_t* s, size_t n, uint32_t key) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = s[i];
    d[i] = v == key ? d[i] : v;  // a select and a store, no branch
  }
}

void BlendRowPlain(uint32_t* d, const uint32_t* s, size_t n, const BlendParams& p) {
  const BlendParams q = p;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = s[i];
    if (q.keyed && v == q.key) continue;
    const uint32_t o = d[i];
    d[i] = BlendChannel((v >> 16) & 0xFF, (o >> 16) & 0xFF, q.srcWeight[0], q.dstWeight[0]) << 16 |
           BlendChannel((v >> 8) & 0xFF, (o >> 8) & 0xFF, q.srcWeight[1], q.dstWeight[1]) << 8 |
           BlendChannel(v & 0xFF, o & 0xFF, q.srcWeight[2], q.dstWeight[2]);
  }
}

#if KORAVI_VECTOR_BLITS
// Four pixels at a time: where a pixel equals the key the destination keeps its own.
void KeyedRowSse2(uint32_t* d, const uint32_t* s, size_t n, uint32_t key) {
  const __m128i k = _mm_set1_epi32(static_cast<int32_t>(key));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 4));
    const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 4));
    const __m128i m0 = _mm_cmpeq_epi32(s0, k), m1 = _mm_cmpeq_epi32(s1, k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_and_si128(m0, d0), _mm_andnot_si128(m0, s0)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4),
                     _mm_or_si128(_mm_and_si128(m1, d1), _mm_andnot_si128(m1, s1)));
  }
  if (i + 4 <= n) {
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i m0 = _mm_cmpeq_epi32(s0, k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_and_si128(m0, d0), _mm_andnot_si128(m0, s0)));
    i += 4;
  }
  KeyedRowPlain(d + i, s + i, n - i, key);
}

// The vector blend multiplies in signed 16 bits, so it takes weights that fit there (every
// weight a skin or screen uses); others go through the plain loop, which is exact for all.
bool FitsVectorBlend(const BlendParams& p) {
  for (int c = 0; c < 3; ++c)
    for (int32_t w : {p.srcWeight[c], p.dstWeight[c]})
      if (w < std::numeric_limits<int16_t>::min() || w > std::numeric_limits<int16_t>::max())
        return false;
  return true;
}

// Each channel pair (source, destination) becomes two 16-bit lanes, so one multiply-add gives
// src * srcWeight + dst * dstWeight in 32 bits; the arithmetic shift is the division (the
// result below 0 clamps to 0 either way) and the two saturating packs clamp to 0..255. The
// fourth byte gets weight 0, as the plain loop writes it 0.
template <bool kKeyed>
void BlendRowSse2(uint32_t* d, const uint32_t* s, size_t n, const BlendParams& p) {
  const __m128i w = _mm_set_epi16(
      0, 0, static_cast<int16_t>(p.dstWeight[0]), static_cast<int16_t>(p.srcWeight[0]),
      static_cast<int16_t>(p.dstWeight[1]), static_cast<int16_t>(p.srcWeight[1]),
      static_cast<int16_t>(p.dstWeight[2]), static_cast<int16_t>(p.srcWeight[2]));
  const __m128i k = _mm_set1_epi32(static_cast<int32_t>(p.key));
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i sLo = _mm_unpacklo_epi8(sv, zero), sHi = _mm_unpackhi_epi8(sv, zero);
    const __m128i dLo = _mm_unpacklo_epi8(dv, zero), dHi = _mm_unpackhi_epi8(dv, zero);
    const __m128i p0 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(sLo, dLo), w), 8);
    const __m128i p1 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(sLo, dLo), w), 8);
    const __m128i p2 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(sHi, dHi), w), 8);
    const __m128i p3 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(sHi, dHi), w), 8);
    __m128i out = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
    if (kKeyed) {
      const __m128i m = _mm_cmpeq_epi32(sv, k);
      out = _mm_or_si128(_mm_and_si128(m, dv), _mm_andnot_si128(m, out));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
  BlendRowPlain(d + i, s + i, n - i, p);
}
#endif

std::atomic<BlitPath> g_blitPath{KORAVI_VECTOR_BLITS ? BlitPath::kVector : BlitPath::kPlain};

void KeyedRow(uint32_t* d, const uint32_t* s, size_t n, uint32_t key, bool vector) {
#if KORAVI_VECTOR_BLITS
  if (vector) return KeyedRowSse2(d, s, n, key);
#endif
  KeyedRowPlain(d, s, n, key);
}

void BlendRow(uint32_t* d, const uint32_t* s, size_t n, const BlendParams& p, bool vector) {
#if KORAVI_VECTOR_BLITS
  if (vector && FitsVectorBlend(p))
    return p.keyed ? BlendRowSse2<true>(d, s, n, p) : BlendRowSse2<false>(d, s, n, p);
#endif
  BlendRowPlain(d, s, n, p);
}

// Walks the rows of a clipped blit and hands each (destination, source, width) to the row
// loop. Onto itself a blit must read every source pixel before it is overwritten: rows go
// upward when the target lies below the source, and a row that slides right within itself
// is read from a copy. Planes as wide as the blit are one contiguous run of rows, handed
// over at once.
template <typename RowFn>
void ForEachBlitRow(Plane& dst, const Plane& src, const BlitArea& a, RowFn row) {
  const size_t w = static_cast<size_t>(a.width);
  const bool self = &src == &dst;
  if (!self && a.width == src.Width() && a.width == dst.Width()) {
    row(dst.Pixels() + static_cast<size_t>(a.dstY) * w,
        src.Pixels() + static_cast<size_t>(a.srcY) * w, w * static_cast<size_t>(a.height));
    return;
  }
  const bool upward = self && a.dstY > a.srcY;
  std::vector<uint32_t> copy;
  if (self && a.dstY == a.srcY && a.dstX > a.srcX) copy.resize(w);
  for (int32_t i = 0; i < a.height; ++i) {
    const int32_t r = upward ? a.height - 1 - i : i;
    const uint32_t* s = src.Pixels() + static_cast<size_t>(a.srcY + r) * src.Width() + a.srcX;
    uint32_t* d = dst.Pixels() + static_cast<size_t>(a.dstY + r) * dst.Width() + a.dstX;
    if (!copy.empty()) {
      std::memcpy(copy.data(), s, w * sizeof(uint32_t));
      s = copy.data();
    }
    row(d, s, w);
  }
}

}  // namespace

bool VectorBlitsAvailable() { return KORAVI_VECTOR_BLITS; }

void SetBlitPath(BlitPath path) {
  g_blitPath.store(VectorBlitsAvailable() ? path : BlitPath::kPlain, std::memory_order_relaxed);
}

BlitPath CurrentBlitPath() { return g_blitPath.load(std::memory_order_relaxed); }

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
  if (!(useKey && src.hasKey_)) {
    // memmove copes with a row overlapping itself, so no copy is needed here.
    const bool upward = &src == this && a.dstY > a.srcY;
    for (int32_t i = 0; i < a.height; ++i) {
      const int32_t r = upward ? a.height - 1 - i : i;
      std::memmove(pixels_.data() + static_cast<size_t>(a.dstY + r) * width_ + a.dstX,
                   src.pixels_.data() + static_cast<size_t>(a.srcY + r) * src.width_ + a.srcX,
                   static_cast<size_t>(a.width) * sizeof(uint32_t));
    }
    return;
  }
  const uint32_t key = src.key_;
  const bool vector = CurrentBlitPath() == BlitPath::kVector;
  ForEachBlitRow(*this, src, a,
                 [&](uint32_t* d, const uint32_t* s, size_t n) { KeyedRow(d, s, n, key, vector); });
}

void Plane::BlendBlt(int32_t x, int32_t y, const Plane& src, const Rect* srcRect,
                     const int32_t srcWeight[3], const int32_t dstWeight[3]) {
  BlitArea a = ClipBlit(x, y, *this, src, srcRect);
  if (a.Empty()) return;
  BlendParams p{{srcWeight[0], srcWeight[1], srcWeight[2]},
                {dstWeight[0], dstWeight[1], dstWeight[2]},
                src.hasKey_,
                src.key_};
  const bool vector = CurrentBlitPath() == BlitPath::kVector;
  ForEachBlitRow(*this, src, a,
                 [&](uint32_t* d, const uint32_t* s, size_t n) { BlendRow(d, s, n, p, vector); });
}

}  // namespace koravi::platform
