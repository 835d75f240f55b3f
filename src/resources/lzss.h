// LZSS codec of compressed archive entries: a 4096-byte ring window that starts all zero
// with its write position at 4078; flag bytes whose bits, lowest first, mark a literal (1)
// or a two-byte reference (0: 12-bit window position, 4-bit length - 3, so 3..18 bytes).
// The decoder never reads past `inSize` input bytes nor writes past `outSize` output bytes,
// whatever the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace koravi {

constexpr size_t kLzssWindowSize = 4096;
constexpr size_t kLzssStartPosition = 4078;
constexpr size_t kLzssMinMatch = 3;
constexpr size_t kLzssMaxMatch = 18;

// Fills out[0, outSize). Stops the moment outSize bytes exist, even inside a reference or
// flag byte. False when the input ends first (the output is then incomplete).
bool LzssDecode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

// Compressed form that LzssDecode turns back into the `size` bytes at `data`.
std::vector<uint8_t> LzssEncode(const uint8_t* data, size_t size);

// Upper bound of what `storedSize` compressed bytes can decode to (every byte a part of an
// 18-byte reference); a larger unpacked size marks a damaged entry.
constexpr uint64_t LzssMaxOutput(uint64_t storedSize) { return storedSize * 9; }

}  // namespace koravi
