// Windows bitmap decoder. Bitmaps come from song packs and skins, so every header field is
// treated as hostile: sizes are checked in 64-bit arithmetic before any pixel is read, the
// palette must lie inside the file, palette indices past its end read black, and RLE runs
// that leave the image are dropped. Any fault returns false and leaves the plane empty.
#include <algorithm>
#include <cstring>

#include "platform/image_io.h"

namespace koravi::platform {
namespace {

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Size() const { return size_; }
  bool Has(uint64_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  uint32_t U8(size_t o) const { return data_[o]; }
  uint32_t U16(size_t o) const { return data_[o] | (data_[o + 1] << 8); }
  uint32_t U32(size_t o) const {
    return data_[o] | (data_[o + 1] << 8) | (data_[o + 2] << 16) | (uint32_t{data_[o + 3]} << 24);
  }
  const uint8_t* At(size_t o) const { return data_ + o; }

 private:
  const uint8_t* data_;
  size_t size_;
};

struct Channel {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  void Set(uint32_t m) {
    mask = m;
    shift = bits = 0;
    if (m == 0) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  uint32_t Extract(uint32_t px) const {
    if (bits == 0) return 0;
    uint32_t v = (px & mask) >> shift;
    if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
    return v * 255 / ((1u << bits) - 1);
  }
};

struct Header {
  int32_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bpp = 0, compression = kRgb;
  uint64_t pixelOffset = 0;
  Channel red, green, blue;
  std::vector<uint32_t> palette;
};

bool ReadPalette(const Bytes& b, uint64_t start, uint32_t entrySize, uint32_t used, Header* h) {
  if (h->bpp > 8) return true;
  uint32_t count = used == 0 ? (1u << h->bpp) : std::min<uint32_t>(used, 256);
  if (!b.Has(start, uint64_t{count} * entrySize)) return false;
  h->palette.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    size_t o = static_cast<size_t>(start + uint64_t{i} * entrySize);
    h->palette[i] = Rgb(b.U8(o + 2), b.U8(o + 1), b.U8(o));
  }
  return true;
}

bool CompressionFits(const Header& h) {
  switch (h.compression) {
    case kRgb: return true;
    case kRle8: return h.bpp == 8;
    case kRle4: return h.bpp == 4;
    case kBitfields:
    case kAlphaBitfields: return h.bpp == 16 || h.bpp == 32;
    default: return false;
  }
}

void DefaultMasks(Header* h) {
  if (h->bpp == 16) {
    h->red.Set(0x7C00);
    h->green.Set(0x03E0);
    h->blue.Set(0x001F);
  } else {
    h->red.Set(0xFF0000);
    h->green.Set(0x00FF00);
    h->blue.Set(0x0000FF);
  }
}

bool ReadHeader(const Bytes& b, Header* h) {
  if (!b.Has(0, 18) || b.U8(0) != 'B' || b.U8(1) != 'M') return false;
  h->pixelOffset = b.U32(10);
  uint32_t infoSize = b.U32(14);
  if (infoSize < 12 || !b.Has(14, infoSize)) return false;
  uint32_t entrySize = 4, used = 0;
  uint64_t paletteStart = 14 + uint64_t{infoSize};
  int64_t height = 0;
  if (infoSize < 40) {
    if (infoSize != 12) return false;
    // Old core header: 16-bit unsigned sizes, 3-byte palette entries, never compressed.
    h->width = static_cast<int32_t>(b.U16(18));
    height = b.U16(20);
    h->bpp = b.U16(24);
    entrySize = 3;
  } else {
    h->width = static_cast<int32_t>(b.U32(18));
    height = static_cast<int32_t>(b.U32(22));
    h->bpp = b.U16(28);
    h->compression = b.U32(30);
    used = b.U32(46);
  }
  if (h->width <= 0 || height == 0 || height == INT32_MIN) return false;
  h->topDown = height < 0;
  h->height = static_cast<int32_t>(height < 0 ? -height : height);
  static constexpr uint32_t kDepths[] = {1, 4, 8, 16, 24, 32};
  if (std::find(std::begin(kDepths), std::end(kDepths), h->bpp) == std::end(kDepths)) return false;
  if (!CompressionFits(*h)) return false;
  DefaultMasks(h);
  if (h->compression == kBitfields || h->compression == kAlphaBitfields) {
    // The three masks sit right after the 40-byte info header, inside it for V2..V5 headers.
    if (!b.Has(54, 12)) return false;
    h->red.Set(b.U32(54));
    h->green.Set(b.U32(58));
    h->blue.Set(b.U32(62));
    if (infoSize == 40) paletteStart += h->compression == kBitfields ? 12 : 16;
  }
  return ReadPalette(b, paletteStart, entrySize, used, h);
}

uint32_t PaletteColor(const Header& h, uint32_t index) {
  return index < h.palette.size() ? h.palette[index] : 0;
}

uint32_t ReadPixel(const Header& h, const uint8_t* row, int32_t x) {
  switch (h.bpp) {
    case 1: return PaletteColor(h, (row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return PaletteColor(h, (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
    case 8: return PaletteColor(h, row[x]);
    case 24: return Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: break;
  }
  uint32_t px;
  if (h.bpp == 16) {
    px = row[2 * x] | (row[2 * x + 1] << 8);
  } else {
    const uint8_t* p = row + 4 * x;
    px = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
  }
  return Rgb(h.red.Extract(px), h.green.Extract(px), h.blue.Extract(px));
}

int32_t TargetRow(const Header& h, int64_t fileRow) {
  return static_cast<int32_t>(h.topDown ? fileRow : h.height - 1 - fileRow);
}

uint64_t Stride(const Header& h) {
  return (uint64_t{static_cast<uint32_t>(h.width)} * h.bpp + 31) / 32 * 4;
}

// A run-length code covers at most 255 pixels with two bytes (a skip covers more, but an
// honest encoder skips little): a picture larger than its pixel data could cover at twice
// that is refused before its plane is made, as a short uncompressed one is. Without this a
// header of a few bytes could ask for the largest plane there is.
constexpr uint64_t kRlePixelsPerByte = 256;

bool RunsCoverPicture(const Bytes& b, const Header& h) {
  if (h.pixelOffset > b.Size()) return false;
  const uint64_t dataBytes = b.Size() - h.pixelOffset;
  return uint64_t{static_cast<uint32_t>(h.width)} * static_cast<uint32_t>(h.height) <=
         dataBytes * kRlePixelsPerByte;
}

// The last row may lack its padding; everything else must be present.
bool PixelsPresent(const Bytes& b, const Header& h) {
  uint64_t rowBytes = (uint64_t{static_cast<uint32_t>(h.width)} * h.bpp + 7) / 8;
  return b.Has(h.pixelOffset, Stride(h) * (h.height - 1) + rowBytes);
}

bool DecodeUncompressed(const Bytes& b, const Header& h, Plane* out) {
  uint64_t stride = Stride(h);
  uint32_t* pixels = out->Pixels();
  for (int32_t r = 0; r < h.height; ++r) {
    const uint8_t* row = b.At(static_cast<size_t>(h.pixelOffset + stride * r));
    uint32_t* dst = pixels + static_cast<size_t>(TargetRow(h, r)) * h.width;
    for (int32_t x = 0; x < h.width; ++x) dst[x] = ReadPixel(h, row, x);
  }
  return true;
}

// RLE8 / RLE4 stream. Pixels never written stay black. Running out of bytes inside an
// escape is a fault; a stream that simply ends without its end marker keeps what it drew.
class RleDecoder {
 public:
  RleDecoder(const Bytes& b, const Header& h, Plane* out) : b_(b), h_(h), out_(out) {}

  bool Run() {
    size_t pos = static_cast<size_t>(h_.pixelOffset);
    if (h_.pixelOffset > b_.Size()) return false;
    while (b_.Has(pos, 2) && y_ < h_.height) {
      uint32_t count = b_.U8(pos), value = b_.U8(pos + 1);
      pos += 2;
      if (count > 0) {
        for (uint32_t i = 0; i < count; ++i) Put(Nibble(value, i));
        continue;
      }
      if (value == 0) {
        x_ = 0;
        ++y_;
      } else if (value == 1) {
        return true;
      } else if (value == 2) {
        if (!b_.Has(pos, 2)) return false;
        x_ += b_.U8(pos);
        y_ += b_.U8(pos + 1);
        pos += 2;
      } else if (!Absolute(value, &pos)) {
        return false;
      }
    }
    return true;
  }

 private:
  bool Four() const { return h_.compression == kRle4; }
  // Index i of a run: RLE4 runs alternate the two nibbles of their byte.
  uint32_t Nibble(uint32_t value, uint32_t i) const {
    if (!Four()) return value;
    return (i & 1) ? (value & 0xF) : (value >> 4);
  }
  bool Absolute(uint32_t count, size_t* pos) {
    uint32_t bytes = Four() ? (count + 1) / 2 : count;
    uint32_t padded = (bytes + 1) & ~1u;
    if (!b_.Has(*pos, padded)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t byte = b_.U8(*pos + (Four() ? i / 2 : i));
      Put(Four() ? Nibble(byte, i) : byte);
    }
    *pos += padded;
    return true;
  }
  void Put(uint32_t index) {
    if (x_ < h_.width && y_ < h_.height)
      out_->Pixels()[static_cast<size_t>(TargetRow(h_, y_)) * h_.width + x_] =
          PaletteColor(h_, index);
    ++x_;
  }

  const Bytes& b_;
  const Header& h_;
  Plane* out_;
  int64_t x_ = 0, y_ = 0;
};

}  // namespace

bool DecodeBitmap(const uint8_t* data, size_t size, Plane* out) {
  out->Release();
  if (!data) return false;
  Bytes b(data, size);
  Header h;
  if (!ReadHeader(b, &h)) return false;
  bool rle = h.compression == kRle8 || h.compression == kRle4;
  // Checked before allocating, so a short file cannot make us clear a huge plane first.
  if (rle ? !RunsCoverPicture(b, h) : !PixelsPresent(b, h)) return false;
  if (!out->Create(h.width, h.height)) return false;
  bool ok = rle ? RleDecoder(b, h, out).Run() : DecodeUncompressed(b, h, out);
  if (!ok) out->Release();
  return ok;
}

}  // namespace koravi::platform
