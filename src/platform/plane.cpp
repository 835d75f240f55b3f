// Software planes: pixel access, fills and the three blits. Every blit first reduces the
// source rectangle to the source's bounds and then to the destination's, moving the target
// position along, so no caller-supplied position or rectangle can reach outside a buffer.
#include "platform/plane.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "platform/image_io.h"

// SSE2 is part of every x86-64 CPU; AVX2 is compiled in beside it for the CPUs that have it
// and chosen when the process starts.
#if defined(__SSE2__)
#include <emmintrin.h>
#define KORAVI_SSE2_BLITS 1
#else
#define KORAVI_SSE2_BLITS 0
#endif
#if KORAVI_SSE2_BLITS && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define KORAVI_AVX2_BLITS 1
#define KORAVI_AVX2 __attribute__((target("avx2")))
#else
#define KORAVI_AVX2_BLITS 0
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
// reloaded after every store, which keeps the compiler from vectorising anything. The plain
// opaque copy is memcpy; the vector paths have their own copy loop because glibc copies rows
// of a frame's width with "rep movsb", which some CPUs (AMD Zen 3 among them) run at well
// under half the speed of a plain vector loop.
// The plain keyed loop works in blocks of four with a mask, written so that compilers turn
// each block into vector code for whatever CPU they build for; per pixel, the select would
// become a branch that random sprites mispredict.
void KeyedRowPlain(uint32_t* d, const uint32_t* s, size_t n, uint32_t key) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t v[4], o[4];
    std::memcpy(v, s + i, sizeof v);
    std::memcpy(o, d + i, sizeof o);
    for (int j = 0; j < 4; ++j) {
      const uint32_t keep = 0u - static_cast<uint32_t>(v[j] == key);  // all ones where keyed
      o[j] = (o[j] & keep) | (v[j] & ~keep);
    }
    std::memcpy(d + i, o, sizeof o);
  }
  for (; i < n; ++i)
    if (s[i] != key) d[i] = s[i];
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

// Written in blocks of four so that compilers store them as vectors.
void FillRowPlain(uint32_t* d, size_t n, uint32_t v) {
  const uint32_t block[4] = {v, v, v, v};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(d + i, block, sizeof block);
  for (; i < n; ++i) d[i] = v;
}

// The vector blends multiply in signed 16 bits, so they take weights that fit there (every
// weight a skin or screen uses); others go through the plain loop, which is exact for all.
bool FitsVectorBlend(const BlendParams& p) {
  for (int c = 0; c < 3; ++c)
    for (int32_t w : {p.srcWeight[c], p.dstWeight[c]})
      if (w < std::numeric_limits<int16_t>::min() || w > std::numeric_limits<int16_t>::max())
        return false;
  return true;
}

#if KORAVI_SSE2_BLITS
inline __m128i Load(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

void CopyRowSse2(uint32_t* d, const uint32_t* s, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i s0 = Load(s + i), s1 = Load(s + i + 4);
    Store(d + i, s0);
    Store(d + i + 4, s1);
  }
  for (; i < n; ++i) d[i] = s[i];
}

void FillRowSse2(uint32_t* d, size_t n, uint32_t v) {
  const __m128i f = _mm_set1_epi32(static_cast<int32_t>(v));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    Store(d + i, f);
    Store(d + i + 4, f);
  }
  for (; i < n; ++i) d[i] = v;
}

// Four pixels at a time: where a pixel equals the key the destination keeps its own.
inline __m128i KeyedSelect(__m128i s, __m128i d, __m128i key) {
  const __m128i m = _mm_cmpeq_epi32(s, key);
  return _mm_or_si128(_mm_and_si128(m, d), _mm_andnot_si128(m, s));
}

void KeyedRowSse2(uint32_t* d, const uint32_t* s, size_t n, uint32_t key) {
  const __m128i k = _mm_set1_epi32(static_cast<int32_t>(key));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i s0 = Load(s + i), s1 = Load(s + i + 4);
    const __m128i d0 = Load(d + i), d1 = Load(d + i + 4);
    Store(d + i, KeyedSelect(s0, d0, k));
    Store(d + i + 4, KeyedSelect(s1, d1, k));
  }
  if (i + 4 <= n) {
    Store(d + i, KeyedSelect(Load(s + i), Load(d + i), k));
    i += 4;
  }
  for (; i < n; ++i)
    if (s[i] != key) d[i] = s[i];
}

// Each channel pair (source, destination) becomes two 16-bit lanes, so one multiply-add gives
// src * srcWeight + dst * dstWeight in 32 bits; the arithmetic shift is the division (a
// result below 0 clamps to 0 either way) and the two saturating packs clamp to 0..255. The
// fourth byte gets weight 0, as the plain loop writes it 0.
__m128i BlendWeights(const BlendParams& p) {
  return _mm_set_epi16(0, 0, static_cast<int16_t>(p.dstWeight[0]),
                       static_cast<int16_t>(p.srcWeight[0]), static_cast<int16_t>(p.dstWeight[1]),
                       static_cast<int16_t>(p.srcWeight[1]), static_cast<int16_t>(p.dstWeight[2]),
                       static_cast<int16_t>(p.srcWeight[2]));
}

template <bool kKeyed>
void BlendRowSse2(uint32_t* d, const uint32_t* s, size_t n, const BlendParams& p) {
  const __m128i w = BlendWeights(p);
  const __m128i k = _mm_set1_epi32(static_cast<int32_t>(p.key));
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = Load(s + i), dv = Load(d + i);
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
    Store(d + i, out);
  }
  BlendRowPlain(d + i, s + i, n - i, p);
}
#endif

#if KORAVI_AVX2_BLITS
// The SSE2 loops eight pixels wide; what is left of a row goes to the SSE2 ones. (Unpack and
// pack work within each 128-bit half, so the blend's pixel order comes out as it went in.)
// Each clears the upper halves of the vector registers before it leaves or hands over: the
// compiler does not always do so before a tail call, and SSE2 code running with them dirty
// is slowed on some CPUs (a 64-pixel blend took three times as long on Zen 3).
KORAVI_AVX2 inline __m256i Load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KORAVI_AVX2 inline void Store8(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

KORAVI_AVX2 void FillRowAvx2(uint32_t* d, size_t n, uint32_t v) {
  const __m256i f = _mm256_set1_epi32(static_cast<int32_t>(v));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Store8(d + i, f);
    Store8(d + i + 8, f);
  }
  _mm256_zeroupper();
  if (i < n) FillRowSse2(d + i, n - i, v);
}

// The body leaves the upper halves dirty; KeyedRowAvx2 and KeyedRunAvx2 clear them.
KORAVI_AVX2 __attribute__((always_inline)) inline void KeyedRowAvx2Body(uint32_t* d,
                                                                        const uint32_t* s, size_t n,
                                                                        uint32_t key) {
  const __m256i k = _mm256_set1_epi32(static_cast<int32_t>(key));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i s0 = Load8(s + i), s1 = Load8(s + i + 8);
    const __m256i d0 = Load8(d + i), d1 = Load8(d + i + 8);
    Store8(d + i, _mm256_blendv_epi8(s0, d0, _mm256_cmpeq_epi32(s0, k)));
    Store8(d + i + 8, _mm256_blendv_epi8(s1, d1, _mm256_cmpeq_epi32(s1, k)));
  }
  // The tail in place, without calls: sprites are mostly narrow, so most rows are all tail.
  if (i + 8 <= n) {
    const __m256i s0 = Load8(s + i);
    Store8(d + i, _mm256_blendv_epi8(s0, Load8(d + i), _mm256_cmpeq_epi32(s0, k)));
    i += 8;
  }
  if (i + 4 <= n) {
    const __m128i s0 = Load(s + i);
    Store(d + i, _mm_blendv_epi8(s0, Load(d + i), _mm_cmpeq_epi32(s0, _mm256_castsi256_si128(k))));
    i += 4;
  }
  for (; i < n; ++i)
    if (s[i] != key) d[i] = s[i];
}

KORAVI_AVX2 void KeyedRowAvx2(uint32_t* d, const uint32_t* s, size_t n, uint32_t key) {
  KeyedRowAvx2Body(d, s, n, key);
  _mm256_zeroupper();
}

// Copies between two different planes: where a row does not end on a whole vector, the last
// vector is copied again ending at the row's end, so the tail costs one vector, not a loop.
KORAVI_AVX2 __attribute__((always_inline)) inline void CopyStretchAvx2(uint32_t* d,
                                                                       const uint32_t* s,
                                                                       size_t n) {
  if (n < 8) {
    if (n >= 4) {
      const __m128i s0 = Load(s), s1 = Load(s + n - 4);
      Store(d, s0);
      Store(d + n - 4, s1);
      return;
    }
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
    return;
  }
  const __m256i last = Load8(s + n - 8);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i s0 = Load8(s + i), s1 = Load8(s + i + 8);
    Store8(d + i, s0);
    Store8(d + i + 8, s1);
  }
  if (i + 8 <= n) Store8(d + i, Load8(s + i));
  Store8(d + n - 8, last);
}

template <bool kKeyed>
KORAVI_AVX2 void BlendRowAvx2(uint32_t* d, const uint32_t* s, size_t n, const BlendParams& p) {
  const __m256i w = _mm256_broadcastsi128_si256(BlendWeights(p));
  const __m256i k = _mm256_set1_epi32(static_cast<int32_t>(p.key));
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = Load8(s + i), dv = Load8(d + i);
    const __m256i sLo = _mm256_unpacklo_epi8(sv, zero), sHi = _mm256_unpackhi_epi8(sv, zero);
    const __m256i dLo = _mm256_unpacklo_epi8(dv, zero), dHi = _mm256_unpackhi_epi8(dv, zero);
    const __m256i p0 = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(sLo, dLo), w), 8);
    const __m256i p1 = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(sLo, dLo), w), 8);
    const __m256i p2 = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(sHi, dHi), w), 8);
    const __m256i p3 = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(sHi, dHi), w), 8);
    __m256i out = _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3));
    if (kKeyed) out = _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi32(sv, k));
    Store8(d + i, out);
  }
  _mm256_zeroupper();
  if (i < n) BlendRowSse2<kKeyed>(d + i, s + i, n - i, p);
}
#endif

bool CpuHasAvx2() {
#if KORAVI_AVX2_BLITS
  __builtin_cpu_init();  // may run before the constructors that would do it
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

BlitPath FastestBlitPath() {
  static const BlitPath fastest = CpuHasAvx2()        ? BlitPath::kAvx2
                                  : KORAVI_SSE2_BLITS ? BlitPath::kSse2
                                                      : BlitPath::kPlain;
  return fastest;
}

// -1 until a test or benchmark chooses: then the fastest the CPU has.
std::atomic<int> g_chosenPath{-1};

void FillRow(uint32_t* d, size_t n, uint32_t v, BlitPath path) {
  switch (path) {
#if KORAVI_AVX2_BLITS
    case BlitPath::kAvx2: return FillRowAvx2(d, n, v);
#endif
#if KORAVI_SSE2_BLITS
    case BlitPath::kSse2: return FillRowSse2(d, n, v);
#endif
    default: FillRowPlain(d, n, v);
  }
}

void KeyedRow(uint32_t* d, const uint32_t* s, size_t n, uint32_t key, BlitPath path) {
  switch (path) {
#if KORAVI_AVX2_BLITS
    case BlitPath::kAvx2: return KeyedRowAvx2(d, s, n, key);
#endif
#if KORAVI_SSE2_BLITS
    case BlitPath::kSse2: return KeyedRowSse2(d, s, n, key);
#endif
    default: KeyedRowPlain(d, s, n, key);
  }
}

void BlendRow(uint32_t* d, const uint32_t* s, size_t n, const BlendParams& p, BlitPath path) {
  if (!FitsVectorBlend(p)) path = BlitPath::kPlain;
  switch (path) {
#if KORAVI_AVX2_BLITS
    case BlitPath::kAvx2:
      return p.keyed ? BlendRowAvx2<true>(d, s, n, p) : BlendRowAvx2<false>(d, s, n, p);
#endif
#if KORAVI_SSE2_BLITS
    case BlitPath::kSse2:
      return p.keyed ? BlendRowSse2<true>(d, s, n, p) : BlendRowSse2<false>(d, s, n, p);
#endif
    default: BlendRowPlain(d, s, n, p);
  }
}

// The rows of a blit between two different planes: row y is d + y * dStride and
// s + y * sStride, `width` pixels each. The keyed blit, the one skins draw with most, walks
// them inside each row loop's own function, so a row costs no call and no dispatch.
struct Run {
  uint32_t* d;
  const uint32_t* s;
  size_t dStride, sStride, width, rows;
};

#if KORAVI_AVX2_BLITS
KORAVI_AVX2 void KeyedRunAvx2(const Run& r, uint32_t key) {
  for (size_t y = 0; y < r.rows; ++y)
    KeyedRowAvx2Body(r.d + y * r.dStride, r.s + y * r.sStride, r.width, key);
  _mm256_zeroupper();
}
#endif

#if KORAVI_AVX2_BLITS
KORAVI_AVX2 void CopyRunAvx2(const Run& r) {
  for (size_t y = 0; y < r.rows; ++y)
    CopyStretchAvx2(r.d + y * r.dStride, r.s + y * r.sStride, r.width);
  _mm256_zeroupper();
}
#endif

void CopyRun(const Run& r, BlitPath path) {
  switch (path) {
#if KORAVI_AVX2_BLITS
    case BlitPath::kAvx2: return CopyRunAvx2(r);
#endif
#if KORAVI_SSE2_BLITS
    case BlitPath::kSse2:
      for (size_t y = 0; y < r.rows; ++y)
        CopyRowSse2(r.d + y * r.dStride, r.s + y * r.sStride, r.width);
      return;
#endif
    default:
      for (size_t y = 0; y < r.rows; ++y)
        std::memcpy(r.d + y * r.dStride, r.s + y * r.sStride, r.width * sizeof(uint32_t));
  }
}

void KeyedRun(const Run& r, uint32_t key, BlitPath path) {
  switch (path) {
#if KORAVI_AVX2_BLITS
    case BlitPath::kAvx2: return KeyedRunAvx2(r, key);
#endif
#if KORAVI_SSE2_BLITS
    case BlitPath::kSse2:
      for (size_t y = 0; y < r.rows; ++y)
        KeyedRowSse2(r.d + y * r.dStride, r.s + y * r.sStride, r.width, key);
      return;
#endif
    default:
      for (size_t y = 0; y < r.rows; ++y)
        KeyedRowPlain(r.d + y * r.dStride, r.s + y * r.sStride, r.width, key);
  }
}

// A clipped blit between two different planes as a run; planes as wide as the blit make
// one row of all of it.
Run RunOf(Plane& dst, const Plane& src, const BlitArea& a) {
  Run r{dst.Pixels() + static_cast<size_t>(a.dstY) * dst.Width() + a.dstX,
        src.Pixels() + static_cast<size_t>(a.srcY) * src.Width() + a.srcX,
        static_cast<size_t>(dst.Width()),
        static_cast<size_t>(src.Width()),
        static_cast<size_t>(a.width),
        static_cast<size_t>(a.height)};
  if (a.width == src.Width() && a.width == dst.Width()) {
    r.width *= r.rows;
    r.rows = 1;
  }
  return r;
}

// The part of a run (rows not joined) that one band of a shape covers.
template <typename Band>
Run BandOf(const Run& r, const Band& b) {
  return Run{r.d + static_cast<size_t>(b.top) * r.dStride + b.left,
             r.s + static_cast<size_t>(b.top) * r.sStride + b.left,
             r.dStride,
             r.sStride,
             static_cast<size_t>(b.width),
             static_cast<size_t>(b.rows)};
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
  uint32_t* const target = dst.Pixels();  // once: taking them writable is a write stamp
  std::vector<uint32_t> copy;
  if (self && a.dstY == a.srcY && a.dstX > a.srcX) copy.resize(w);
  for (int32_t i = 0; i < a.height; ++i) {
    const int32_t r = upward ? a.height - 1 - i : i;
    const uint32_t* s = src.Pixels() + static_cast<size_t>(a.srcY + r) * src.Width() + a.srcX;
    uint32_t* d = target + static_cast<size_t>(a.dstY + r) * dst.Width() + a.dstX;
    if (!copy.empty()) {
      std::memcpy(copy.data(), s, w * sizeof(uint32_t));
      s = copy.data();
    }
    row(d, s, w);
  }
}

}  // namespace

bool BlitPathAvailable(BlitPath path) {
  switch (path) {
    case BlitPath::kAvx2: return FastestBlitPath() == BlitPath::kAvx2;
    case BlitPath::kSse2: return KORAVI_SSE2_BLITS;
    case BlitPath::kPlain: return true;
  }
  return false;
}

void SetBlitPath(BlitPath path) {
  if (path == BlitPath::kAvx2 && !BlitPathAvailable(path)) path = BlitPath::kSse2;
  if (path == BlitPath::kSse2 && !BlitPathAvailable(path)) path = BlitPath::kPlain;
  g_chosenPath.store(static_cast<int>(path), std::memory_order_relaxed);
}

BlitPath CurrentBlitPath() {
  const int chosen = g_chosenPath.load(std::memory_order_relaxed);
  return chosen < 0 ? FastestBlitPath() : static_cast<BlitPath>(chosen);
}

namespace {
// Each thread hands out stamps from its own range (the thread's number in the top 24 bits), so
// a write takes no lock and no two planes of the process are ever given the same stamp.
std::atomic<uint64_t> g_stampThreads{0};
uint64_t NextStamp() {
  thread_local uint64_t last = (g_stampThreads.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
  return ++last;
}
}  // namespace

void Plane::Touch() { stamp_ = NextStamp(); }

// Room for about as many shapes as the plane holds sprites of 16 x 16 (a plate needs one or
// two, a sheet many), as a power of two for the look-up, at most 64. Made with the pixels,
// since a key may be set in play (a number's plate is keyed when it is first drawn), where
// nothing may allocate.
void Plane::MakeShapeRoom() {
  const int64_t sprites = int64_t{width_} * height_ / 256;
  size_t room = 2;
  while (room < 64 && static_cast<int64_t>(room) < sprites) room *= 2;
  shapes_.assign(room, KeyedShape{});
}

const Plane::KeyedShape* Plane::ShapeFor(int32_t x, int32_t y, int32_t w, int32_t h) const {
  if (shapes_.empty()) return nullptr;
  const uint32_t hash = static_cast<uint32_t>(x) * 0x9E3779B1u ^
                        static_cast<uint32_t>(y) * 0x85EBCA77u ^
                        static_cast<uint32_t>(w) * 0xC2B2AE3Du ^ static_cast<uint32_t>(h);
  KeyedShape& shape = shapes_[(hash ^ (hash >> 15)) & (shapes_.size() - 1)];
  if (shape.stamp != stamp_ || shape.key != key_ || shape.x != x || shape.y != y || shape.w != w ||
      shape.h != h) {
    shape.x = x;
    shape.y = y;
    shape.w = w;
    shape.h = h;
    shape.stamp = stamp_;
    shape.key = key_;
    shape.bands = -1;
    return nullptr;
  }
  if (shape.bands < 0) LearnShape(&shape);
  return &shape;
}

// Rows whose pixels not the key span the same columns without a key pixel between them form
// one solid band; neighbouring rows that do have key pixels between form one mixed band as
// wide as all of them. Rows of nothing but key pixels belong to no band. A rectangle that
// would need more bands than there is room for becomes one mixed band around all its
// pixels that are not the key.
void Plane::LearnShape(KeyedShape* shape) const {
  using Band = KeyedShape::Band;
  const uint32_t key = key_;
  int32_t count = 0;
  bool open = false;                                           // the last band may still grow
  int32_t top = -1, bottom = -1, left = shape->w, right = -1;  // around everything not keyed
  for (int32_t r = 0; r < shape->h; ++r) {
    const uint32_t* row = pixels_.data() + static_cast<size_t>(shape->y + r) * width_ + shape->x;
    int32_t lo = 0;
    while (lo < shape->w && row[lo] == key) ++lo;
    if (lo == shape->w) {
      open = false;
      continue;
    }
    int32_t hi = shape->w - 1;
    while (row[hi] == key) --hi;
    bool solid = true;
    for (int32_t i = lo; i <= hi && solid; ++i) solid = row[i] != key;
    if (top < 0) top = r;
    bottom = r;
    left = std::min(left, lo);
    right = std::max(right, hi);
    if (open && count <= KeyedShape::kMaxBands) {
      Band& last = shape->band[count - 1];
      if (solid && last.solid && last.left == lo && last.width == hi - lo + 1) {
        ++last.rows;
        continue;
      }
      if (!solid && !last.solid) {
        const int32_t l = std::min(last.left, lo), rr = std::max(last.left + last.width - 1, hi);
        last.left = l;
        last.width = rr - l + 1;
        ++last.rows;
        continue;
      }
    }
    if (count < KeyedShape::kMaxBands) shape->band[count] = Band{r, 1, lo, hi - lo + 1, solid};
    ++count;
    open = true;
  }
  if (count > KeyedShape::kMaxBands) {
    shape->band[0] = Band{top, bottom - top + 1, left, right - left + 1, false};
    count = 1;
  }
  shape->bands = count;
}

bool Plane::Create(int32_t width, int32_t height) {
  Release();
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) return false;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * height, 0);
  MakeShapeRoom();
  return true;
}

void Plane::Release() {
  Touch();
  width_ = height_ = 0;
  pixels_.clear();
  pixels_.shrink_to_fit();
  hasKey_ = false;
  key_ = 0;
  shapes_.clear();
  shapes_.shrink_to_fit();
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
  Touch();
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

void Plane::Clear(uint32_t rgb) {
  Touch();
  FillRow(pixels_.data(), pixels_.size(), rgb & 0xFFFFFF, CurrentBlitPath());
}

void Plane::FillRect(const Rect& r, uint32_t rgb) {
  int32_t l = std::max(r.left, 0), t = std::max(r.top, 0);
  int32_t rr = std::min(r.right, width_), b = std::min(r.bottom, height_);
  if (l >= rr || t >= b) return;
  Touch();
  const BlitPath path = CurrentBlitPath();
  if (l == 0 && rr == width_) {  // whole rows: one run
    FillRow(pixels_.data() + static_cast<size_t>(t) * width_, static_cast<size_t>(b - t) * width_,
            rgb & 0xFFFFFF, path);
    return;
  }
  for (int32_t y = t; y < b; ++y)
    FillRow(pixels_.data() + static_cast<size_t>(y) * width_ + l, static_cast<size_t>(rr - l),
            rgb & 0xFFFFFF, path);
}

void Plane::Blt(int32_t x, int32_t y, const Plane& src, const Rect* srcRect, bool useKey) {
  BlitArea a = ClipBlit(x, y, *this, src, srcRect);
  if (a.Empty()) return;
  Touch();
  const BlitPath path = CurrentBlitPath();
  if (!(useKey && src.hasKey_)) {
    if (&src == this) {
      // memmove copes with a row overlapping itself, so no copy is needed here.
      const bool upward = a.dstY > a.srcY;
      for (int32_t i = 0; i < a.height; ++i) {
        const int32_t r = upward ? a.height - 1 - i : i;
        std::memmove(pixels_.data() + static_cast<size_t>(a.dstY + r) * width_ + a.dstX,
                     pixels_.data() + static_cast<size_t>(a.srcY + r) * width_ + a.srcX,
                     static_cast<size_t>(a.width) * sizeof(uint32_t));
      }
      return;
    }
    return CopyRun(RunOf(*this, src, a), path);
  }
  const uint32_t key = src.key_;
  if (&src != this) {
    const KeyedShape* shape = src.ShapeFor(a.srcX, a.srcY, a.width, a.height);
    if (shape == nullptr) return KeyedRun(RunOf(*this, src, a), key, path);
    const Run whole{pixels_.data() + static_cast<size_t>(a.dstY) * width_ + a.dstX,
                    src.pixels_.data() + static_cast<size_t>(a.srcY) * src.width_ + a.srcX,
                    static_cast<size_t>(width_),
                    static_cast<size_t>(src.width_),
                    static_cast<size_t>(a.width),
                    static_cast<size_t>(a.height)};
    for (int32_t b = 0; b < shape->bands; ++b) {
      const KeyedShape::Band& band = shape->band[b];
      if (band.solid)
        CopyRun(BandOf(whole, band), path);
      else
        KeyedRun(BandOf(whole, band), key, path);
    }
    return;
  }
  ForEachBlitRow(*this, src, a,
                 [&](uint32_t* d, const uint32_t* s, size_t n) { KeyedRow(d, s, n, key, path); });
}

void Plane::BlendBlt(int32_t x, int32_t y, const Plane& src, const Rect* srcRect,
                     const int32_t srcWeight[3], const int32_t dstWeight[3]) {
  BlitArea a = ClipBlit(x, y, *this, src, srcRect);
  if (a.Empty()) return;
  Touch();
  BlendParams p{{srcWeight[0], srcWeight[1], srcWeight[2]},
                {dstWeight[0], dstWeight[1], dstWeight[2]},
                src.hasKey_,
                src.key_};
  const BlitPath path = CurrentBlitPath();
  ForEachBlitRow(*this, src, a,
                 [&](uint32_t* d, const uint32_t* s, size_t n) { BlendRow(d, s, n, p, path); });
}

}  // namespace koravi::platform
