// Bitmap decoder under hostile bytes: decoding must never read outside the input, and a
// decoded plane must survive the blits that screens use on it.
#include <cstddef>
#include <cstdint>

#include "platform/image_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace koravi::platform;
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
