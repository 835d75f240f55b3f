// The icon, in fractions of its size so that every size is drawn from the same shapes; the
// smallest sizes get fewer keys and no fine lines.
#include "icon.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "artwork.h"
#include "platform/byte_order.h"
#include "platform/image_io.h"

namespace koravi::artgen {
namespace {

void Chunk(std::vector<uint8_t>* png, const char type[4], const std::vector<uint8_t>& body) {
  platform::PutBe32(png, static_cast<uint32_t>(body.size()));
  const size_t start = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), body.begin(), body.end());
  const uLong crc = crc32(0L, png->data() + start, static_cast<uInt>(png->size() - start));
  platform::PutBe32(png, static_cast<uint32_t>(crc));
}

// A falling chip: a rounded bar with a soft halo, in lane `u` (0..1 across the keyboard top).
void Chip(Canvas& c, float s, float cx, float y, float w, Color colour, bool small) {
  const float h = s * (small ? 0.09f : 0.07f);
  if (!small) c.Glow(cx, y + h / 2, w * 0.9f, h * 1.6f, colour, 0.45f);
  c.RoundRect(cx - w / 2, y, cx + w / 2, y + h, h / 2, Solid(colour));
  if (!small)
    c.RoundRect(cx - w / 2 + 1, y + 1, cx + w / 2 - 1, y + h / 2, h / 4,
                Solid(Mix(colour, Hex(0xFFFFFF), 0.55f)), 0.7f);
}

}  // namespace

Canvas DrawIcon(int size) {
  const float s = static_cast<float>(size);
  const bool small = size <= 24;
  Canvas c(size, size);
  const float m = std::max(0.5f, s * 0.03f);  // margin: the theme's icons do not touch the edge
  const float r = s * 0.2f;
  c.RoundRect(m, m, s - m, s - m, r,
              VGradient(m, s - m, {Hex(0x120C34), Hex(0x34206E), Hex(0x5A2C8C)}));
  if (!small) {
    c.Glow(s * 0.5f, s * 0.62f, s * 0.42f, s * 0.2f, Hex(0x7FD8FF), 0.35f);
    c.RoundFrame(m, m, s - m, s - m, r, std::max(1.f, s / 64), Solid(Hex(0xB8A6FF)), 0.55f);
  }
  // The keyboard: its top edge is the judgment line.
  const float y0 = s * 0.6f, y1 = s * 0.86f;
  DrawPerspectiveKeyboard(c, y0, y1, s * 0.24f, s * 0.76f, s * 0.1f, s * 0.9f, small ? 4 : 7, 1.f);
  c.Rect(s * 0.2f, y0 - std::max(1.f, s / 48), s * 0.8f, y0 + std::max(1.f, s / 96),
         Solid(Hex(0xFFE27A)), 0.95f);
  // Two chips on their way down, the nearer one just reaching the line.
  Chip(c, s, s * 0.38f, s * 0.2f, s * 0.15f, Hex(0x4DE1FF), small);
  Chip(c, s, s * 0.6f, s * 0.44f, s * 0.15f, Hex(0xFF7A3D), small);
  return c;
}

std::vector<uint8_t> EncodeRgbaPng(const Canvas& canvas) {
  const int w = canvas.Width(), h = canvas.Height();
  const std::vector<uint8_t> rgba = canvas.ToRgba();
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (w * 4 + 1));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    const auto row = rgba.begin() + static_cast<ptrdiff_t>(y) * w * 4;
    raw.insert(raw.end(), row, row + w * 4);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return {};
  packed.resize(packedSize);
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> png(kSignature, kSignature + 8);
  std::vector<uint8_t> ihdr;
  platform::PutBe32(&ihdr, static_cast<uint32_t>(w));
  platform::PutBe32(&ihdr, static_cast<uint32_t>(h));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
  Chunk(&png, "IHDR", ihdr);
  Chunk(&png, "IDAT", packed);
  Chunk(&png, "IEND", {});
  return png;
}

int WriteIcons(const std::string& dir, const std::string& name) {
  int failures = 0;
  for (const int size : kIconSizes) {
    const std::string sized = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(dir) / "hicolor" / sized / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = folder / (name + ".png");
    const std::vector<uint8_t> png = EncodeRgbaPng(DrawIcon(size));
    if (png.empty() || !platform::WriteFileBytes(file.string(), png)) {
      std::fprintf(stderr, "koravi-artgen: cannot write %s\n", file.c_str());
      ++failures;
    }
  }
  return failures;
}

}  // namespace koravi::artgen
