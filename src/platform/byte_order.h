// Appending fixed-width integers to a byte buffer, for the file formats the kit writes
// (BMP, PNG, WAV) and for tests that build such files by hand.
#pragma once
#include <cstdint>
#include <vector>

namespace koravi::platform {

inline void PutLe16(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back(static_cast<uint8_t>(x & 0xFF));
  v->push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
}

inline void PutLe32(std::vector<uint8_t>* v, uint32_t x) {
  PutLe16(v, x & 0xFFFF);
  PutLe16(v, x >> 16);
}

inline void PutBe32(std::vector<uint8_t>* v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v->push_back(static_cast<uint8_t>((x >> s) & 0xFF));
}

}  // namespace koravi::platform
