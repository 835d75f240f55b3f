// Software drawing surface (the game's CPlane): 32-bit pixels 0x00RRGGBB, row-major, pitch =
// width. Blits clip against both surfaces, so any position and rectangle is safe to pass.
// A surface that failed to load is empty (0 x 0) and every blit from it draws nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace koravi::platform {

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
// The game's texts give colours as Windows colour values 0xBBGGRR.
constexpr uint32_t RgbFromColorref(uint32_t bgr) {
  return Rgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

class Plane {
 public:
  bool Create(int32_t width, int32_t height);  // black, no colour key
  void Release();
  // Decodes a Windows bitmap (BITMAPFILEHEADER + info header; 1, 4, 8, 16, 24 or 32 bits,
  // uncompressed, RLE8/RLE4 and bottom-up or top-down). On any fault the plane is empty.
  [[nodiscard]] bool LoadBitmap(const uint8_t* data, size_t size);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Handing out the pixels for writing counts as a write (see WriteStamp); readers take the
  // const overload. Write through them before the plane is next used as a source: a keyed
  // blit from it notes where its key pixels lie under the write stamp it has then.
  uint32_t* Pixels() {
    Touch();
    return pixels_.data();
  }
  const uint32_t* Pixels() const { return pixels_.data(); }
  // Changes with every write to the pixels (Create, Release, loads, fills, blits, SetPixel,
  // the writable Pixels()), to a value no plane of the process had before; a copied plane takes
  // its source's. So a plane that shows the stamp it showed earlier still holds the pixels it
  // held then: whoever keeps a plane's picture in step with its own drawing can tell whether
  // anyone else has drawn into it since.
  uint64_t WriteStamp() const { return stamp_; }
  uint32_t Pixel(int32_t x, int32_t y) const;  // 0 outside
  void SetPixel(int32_t x, int32_t y, uint32_t rgb);

  void SetColorKey(uint32_t rgb);
  void ClearColorKey();
  bool HasColorKey() const { return hasKey_; }
  uint32_t ColorKey() const { return key_; }

  void Clear(uint32_t rgb = 0);
  void FillRect(const Rect& r, uint32_t rgb);

  // Copies src (or its srcRect) with its top-left corner at (x, y). With useKey, source
  // pixels equal to the source's colour key are skipped (when the source has a key).
  // A keyed blit from another plane may note the shape of what it copies in the source, so
  // two threads must not blit from one keyed plane at the same time.
  void Blt(int32_t x, int32_t y, const Plane& src, const Rect* srcRect = nullptr,
           bool useKey = true);
  // Weighted blend: out = min(255, (src * srcWeight[c] + dst * dstWeight[c]) / 256) per
  // channel c (red, green, blue), never below 0; keyed source pixels are skipped.
  void BlendBlt(int32_t x, int32_t y, const Plane& src, const Rect* srcRect,
                const int32_t srcWeight[3], const int32_t dstWeight[3]);

 private:
  // Where the key pixels lie in one source rectangle of keyed blits, learnt from its pixels
  // the second time the rectangle is blitted under one write stamp and key (a plate drawn
  // afresh before each showing would not repay the look): its rows in a few bands, each a
  // rectangle with no key pixel in it (copied plainly, the destination never read) or with
  // both kinds (compared and blended), with the key pixels around them left out. A sprite
  // sheet's sprites are blitted over and over, so each blit then costs one look-up and a few
  // uniform runs, and no row needs a decision of its own, which the CPU would mispredict.
  struct KeyedShape {
    static constexpr int kMaxBands = 6;
    struct Band {
      int32_t top, rows, left, width;  // within the rectangle
      bool solid;                      // no key pixel inside
    };
    int32_t x = 0, y = 0, w = 0, h = 0;  // the source rectangle, clipped
    uint64_t stamp = 0;                  // the write stamp it describes; 0: unused
    uint32_t key = 0;
    int32_t bands = -1;  // -1: blitted once at this stamp, not looked at yet
    Band band[kMaxBands];
  };
  void Touch();  // a new write stamp
  void MakeShapeRoom();
  // The shape for a keyed blit of this rectangle, or null where the blit goes without one.
  const KeyedShape* ShapeFor(int32_t x, int32_t y, int32_t w, int32_t h) const;
  void LearnShape(KeyedShape* shape) const;

  int32_t width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
  bool hasKey_ = false;
  uint32_t key_ = 0;
  uint64_t stamp_ = 0;
  mutable std::vector<KeyedShape> shapes_;  // a power of two of them, made by Create
};

// The blits' row loops come in kinds that give the same pixels: AVX2 and SSE2 ones on x86
// (every x86-64 CPU has SSE2; AVX2 is used where the CPU has it) and plain ones for every
// CPU. The fastest the CPU has is used; tests and benchmarks switch to compare them.
enum class BlitPath { kAvx2, kSse2, kPlain };
bool BlitPathAvailable(BlitPath path);
void SetBlitPath(BlitPath path);  // one the CPU lacks gives the next one down
BlitPath CurrentBlitPath();

}  // namespace koravi::platform
