// Scrambled resource content: the 4-byte tag "QPK1" followed by the data, each data byte
// stored as swap_nibbles(byte ^ kScrambleMask). Restoring swaps the halves of each stored
// byte back and then applies the mask again. The mask is one fixed byte shared by the reader
// and koravi-pack; changing it makes every scrambled file unreadable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace koravi {

constexpr uint8_t kScrambleTag[4] = {'Q', 'P', 'K', '1'};
constexpr size_t kScrambleTagSize = 4;
constexpr uint8_t kScrambleMask = 0xA7;

constexpr uint8_t SwapNibbles(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }
constexpr uint8_t UnscrambleByte(uint8_t stored) { return SwapNibbles(stored) ^ kScrambleMask; }
constexpr uint8_t ScrambleByte(uint8_t plain) { return SwapNibbles(plain ^ kScrambleMask); }
static_assert(UnscrambleByte(ScrambleByte(0x3C)) == 0x3C, "scramble must invert");

bool HasScrambleTag(const uint8_t* data, size_t size);
// Restores the bytes after the tag in place; false (and nothing changed) without the tag.
bool UnscrambleInPlace(uint8_t* data, size_t size);
// The tag followed by the scrambled bytes of `data`.
std::vector<uint8_t> Scramble(const uint8_t* data, size_t size);

}  // namespace koravi
