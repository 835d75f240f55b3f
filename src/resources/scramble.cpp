// Scramble tag handling shared by the resource reader and the packer.
#include "resources/scramble.h"

#include <cstring>

namespace koravi {

bool HasScrambleTag(const uint8_t* data, size_t size) {
  // The length is tested first, so memcmp never reads past a buffer shorter than the tag.
  return size >= kScrambleTagSize && std::memcmp(data, kScrambleTag, kScrambleTagSize) == 0;
}

bool UnscrambleInPlace(uint8_t* data, size_t size) {
  if (!HasScrambleTag(data, size)) return false;
  // The tag stays in front, so the content still begins at offset 4; a stored 0xB9 becomes 0x9B
  // and then 0x3C.
  for (size_t i = kScrambleTagSize; i < size; ++i) data[i] = UnscrambleByte(data[i]);
  return true;
}

std::vector<uint8_t> Scramble(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out(kScrambleTag, kScrambleTag + kScrambleTagSize);
  out.reserve(size + kScrambleTagSize);
  for (size_t i = 0; i < size; ++i) out.push_back(ScrambleByte(data[i]));
  return out;
}

}  // namespace koravi
