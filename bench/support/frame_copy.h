// The yardstick of the drawing benchmarks: memcpy of one 640 x 480 frame of 32-bit pixels
// (1,228,800 bytes) from one buffer to another, registered as BM_MemcpyFrame in every binary
// that links frame_copy.cpp.
#pragma once
#include <cstddef>

namespace koravi::bench {

constexpr int kFrameWidth = 640, kFrameHeight = 480;
constexpr size_t kFrameBytes = size_t{kFrameWidth} * kFrameHeight * 4;

}  // namespace koravi::bench
