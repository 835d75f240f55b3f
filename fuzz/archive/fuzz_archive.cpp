// Fuzz entry for packed archives and the LZSS decoder. The input is taken three ways: as a
// whole archive (list it, then extract every listed member and one name that is not there),
// as a raw compressed stream decoded into a size taken from its first two bytes, and as
// content for the scramble tag. Nothing may read outside the input or crash.
#include <cstdint>
#include <cstring>
#include <vector>

#include "resources/lzss.h"
#include "resources/packed_archive.h"
#include "resources/scramble.h"

using namespace koravi;

static void FuzzArchive(const uint8_t* data, size_t size) {
  MemoryArchiveSource source(data, size);
  ArchiveKind kind;
  std::vector<ArchiveEntry> entries;
  ListArchive(source, &kind, &entries);
  std::vector<uint8_t> content;
  size_t tried = 0;
  for (const ArchiveEntry& e : entries) {
    if (++tried > 64) break;
    if (ExtractArchiveMember(source, e.name, &content) == 0) {
      if (content.empty() || content.back() != 0) __builtin_trap();
      UnscrambleInPlace(content.data(), content.size() - 1);
    }
  }
  ExtractArchiveMember(source, "title.bmp", &content);
}

static void FuzzDecoder(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const size_t outSize = (data[0] | (data[1] << 8)) & 0x3FFF;
  std::vector<uint8_t> out(outSize);
  LzssDecode(data + 2, size - 2, out.data(), out.size());
}

static void FuzzRoundTrip(const uint8_t* data, size_t size) {
  if (size > 4096) return;
  const std::vector<uint8_t> packed = LzssEncode(data, size);
  std::vector<uint8_t> out(size);
  if (!LzssDecode(packed.data(), packed.size(), out.data(), out.size())) __builtin_trap();
  if (size > 0 && std::memcmp(out.data(), data, size) != 0) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzArchive(data, size);
  FuzzDecoder(data, size);
  FuzzRoundTrip(data, size);
  return 0;
}
