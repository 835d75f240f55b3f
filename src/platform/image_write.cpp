// Writers for planes: 24-bit Windows bitmaps and 8-bit RGB PNG files (deflate by zlib).
// Both take the whole plane; the colour key is not stored. Files are written as a tool's
// outputs are (SaveOutputFile): whole or not at all, never through a link or onto a device.
#include <zlib.h>

#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/image_io.h"

namespace koravi::platform {
namespace {

// Appends one chunk: body length, four type letters, body, then a CRC, with both numbers
// big-endian. `png` must already hold everything that comes before the chunk.
void PngChunk(std::vector<uint8_t>* png, const char type[4], const std::vector<uint8_t>& body) {
  PutBe32(png, static_cast<uint32_t>(body.size()));
  // Taken after the length is written, because the CRC covers the type and body but not the
  // length. For IEND the body is empty, so the CRC runs over the four letters alone.
  size_t start = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), body.begin(), body.end());
  uLong crc = crc32(0L, png->data() + start, static_cast<uInt>(png->size() - start));
  PutBe32(png, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> EncodeBitmap(const Plane& plane) {
  std::vector<uint8_t> out;
  if (plane.Empty()) return out;
  uint32_t w = plane.Width(), h = plane.Height();
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels, (15 +
  // 3) & ~3 = 16, so one zero byte follows each row.
  uint32_t stride = (w * 3 + 3) & ~3u;
  uint32_t imageSize = stride * h;
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header.
  PutLe32(&out, 54 + imageSize);
  PutLe32(&out, 0);
  PutLe32(&out, 54);
  PutLe32(&out, 40);
  PutLe32(&out, w);
  PutLe32(&out, h);  // positive: bottom-up
  PutLe16(&out, 1);
  PutLe16(&out, 24);
  PutLe32(&out, 0);  // BI_RGB
  PutLe32(&out, imageSize);
  PutLe32(&out, 2835);  // 72 dpi
  PutLe32(&out, 2835);
  PutLe32(&out, 0);
  PutLe32(&out, 0);
  for (uint32_t r = 0; r < h; ++r) {
    // The plane is stored top row first, so r = 0 picks row h - 1 and the file runs bottom-up as
    // the positive height promises.
    const uint32_t* row = plane.Pixels() + static_cast<size_t>(h - 1 - r) * w;
    for (uint32_t x = 0; x < w; ++x) {
      // Blue goes first, from the low byte of the pixel; the top byte is dropped.
      out.push_back(row[x] & 0xFF);
      out.push_back((row[x] >> 8) & 0xFF);
      out.push_back((row[x] >> 16) & 0xFF);
    }
    for (uint32_t p = w * 3; p < stride; ++p) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> EncodePng(const Plane& plane) {
  std::vector<uint8_t> png;
  if (plane.Empty()) return png;
  uint32_t w = plane.Width(), h = plane.Height();
  std::vector<uint8_t> raw;
  // Each row takes one filter byte plus three bytes per pixel.
  raw.reserve(static_cast<size_t>(h) * (w * 3 + 1));
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    const uint32_t* row = plane.Pixels() + static_cast<size_t>(y) * w;
    for (uint32_t x = 0; x < w; ++x) {
      raw.push_back((row[x] >> 16) & 0xFF);
      raw.push_back((row[x] >> 8) & 0xFF);
      raw.push_back(row[x] & 0xFF);
    }
  }
  // compressBound gives the worst-case size, so the buffer cannot be too small. compress2 then
  // replaces packedSize with the bytes really used, and the resize below cuts off the rest.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return {};
  packed.resize(packedSize);

  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  png.assign(kSignature, kSignature + 8);
  std::vector<uint8_t> ihdr;
  PutBe32(&ihdr, w);
  PutBe32(&ihdr, h);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace
  PngChunk(&png, "IHDR", ihdr);
  PngChunk(&png, "IDAT", packed);
  PngChunk(&png, "IEND", {});
  return png;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
  std::string why;
  const bool saved = SaveOutputFile(path, bytes.data(), bytes.size(), &why);
  // Set on success too, so an older message in `*error` does not survive the call.
  if (error != nullptr) *error = why;
  return saved;
}

namespace {

// Stops before the file is touched when the encoder gave no bytes, as it does for an empty plane.
bool SaveEncoded(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error) {
  if (!bytes.empty()) return WriteFileBytes(path, bytes, error);
  if (error != nullptr) *error = "the image is empty";
  return false;
}

}  // namespace

bool SaveBitmap(const Plane& plane, const std::string& path, std::string* error) {
  return SaveEncoded(EncodeBitmap(plane), path, error);
}

bool SavePng(const Plane& plane, const std::string& path, std::string* error) {
  return SaveEncoded(EncodePng(plane), path, error);
}

}  // namespace koravi::platform
