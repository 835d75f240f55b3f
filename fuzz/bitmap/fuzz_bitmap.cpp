// Bitmap decoder under hostile bytes: decoding must never read outside the input, and a
// decoded plane must survive the blits that screens use on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/image_io.h"

// Headers that claim more than a million pixels are skipped, so the fuzzer spends its time
// decoding rather than clearing giant planes; the size limit itself has unit tests.
static bool Huge(const uint8_t* data, size_t size) {
  if (size < 26) return false;
  auto u32 = [&](size_t o) {
    return data[o] | data[o + 1] << 8 | data[o + 2] << 16 | uint32_t{data[o + 3]} << 24;
  };
  bool core = u32(14) == 12;
  int64_t w = core ? (data[18] | data[19] << 8) : static_cast<int32_t>(u32(18));
  int64_t h = core ? (data[20] | data[21] << 8) : static_cast<int32_t>(u32(22));
  return std::llabs(w) * std::llabs(h) > (1 << 20);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace koravi::platform;
  if (Huge(data, size)) return 0;
  Plane plane;
  if (!plane.LoadBitmap(data, size)) return 0;
  Plane screen;
  screen.Create(64, 48);
  plane.SetColorKey(0);
  screen.Blt(-3, -5, plane);
  const int32_t w[3] = {175, 200, 256};
  Rect r{1, 1, plane.Width() + 4, plane.Height() - 1};
  screen.BlendBlt(10, 10, plane, &r, w, w);
  return 0;
}
