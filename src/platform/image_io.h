// Reading and writing image files for planes: the Windows bitmap decoder behind
// Plane::LoadBitmap, and writers for 24-bit bitmaps and PNG files so tools and tests can keep
// what was drawn. Decoding never reads outside the given bytes; a fault leaves `out` empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plane.h"

namespace koravi::platform {

// Windows bitmap (file header + core/info/V4/V5 header; 1, 4, 8, 16, 24, 32 bits; BI_RGB,
// BI_BITFIELDS, RLE8, RLE4; bottom-up or top-down) into `out`, which gets no colour key.
[[nodiscard]] bool DecodeBitmap(const uint8_t* data, size_t size, Plane* out);

// 24-bit bottom-up BI_RGB bitmap of the whole plane (an empty plane gives no bytes).
std::vector<uint8_t> EncodeBitmap(const Plane& plane);
// The savers write as SaveOutputFile does; false with `*error` (when given) saying why.
[[nodiscard]] bool SaveBitmap(const Plane& plane, const std::string& path,
                              std::string* error = nullptr);

// 8-bit RGB PNG of the whole plane (an empty plane gives no bytes).
std::vector<uint8_t> EncodePng(const Plane& plane);
[[nodiscard]] bool SavePng(const Plane& plane, const std::string& path,
                           std::string* error = nullptr);

// Writes bytes to a file through SaveOutputFile: whole or not at all, the old file kept on a
// failure; false with `*error` (when given) saying why.
[[nodiscard]] bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                                  std::string* error = nullptr);

}  // namespace koravi::platform
