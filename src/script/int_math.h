// 32-bit results of wider arithmetic. Scripts can drive ticks, lengths and times far past
// 32 bits; the compiler computes in 64 bits and keeps the low 32 bits, so every in-range
// result is the plain 32-bit one and no input makes signed overflow.
#pragma once
#include <cstdint>

namespace koravi {

constexpr int32_t Wrap32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

}  // namespace koravi
