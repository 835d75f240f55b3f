// Packed archives: one file standing for a folder (image.dat for image\). Layout, all
// integers 32-bit unsigned little-endian:
//   0   magic "qirapack" (plain) or "qirapkEx" (entries may be LZSS-compressed)
//   8   entry count
//   12  entries: name[32] (zero-terminated, zero-padded), data offset, size
//       (compressed kind: name[32], data offset, unpacked size, stored size; stored ==
//       unpacked means the data is stored as it is)
// Entry data lies anywhere at the given offsets. Names compare byte for byte, case
// included; the first equal entry wins. Nothing here reads outside the archive's bytes:
// every length comes from the source, never from a header field alone.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace koravi {

// Random-access bytes of an archive (a file, or memory in tests and the fuzzer).
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual uint64_t Size() const = 0;
  // Exactly n bytes at offset, or false.
  virtual bool ReadAt(uint64_t offset, void* dst, size_t n) = 0;
};

class MemoryArchiveSource : public ArchiveSource {
 public:
  MemoryArchiveSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// Does not own the FILE.
class FileArchiveSource : public ArchiveSource {
 public:
  explicit FileArchiveSource(FILE* file);
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) override;

 private:
  FILE* file_;
  uint64_t size_ = 0;
};

enum class ArchiveKind { kPlain, kCompressed };

struct ArchiveEntry {
  std::string name;  // up to the first zero byte, at most 32 bytes
  uint32_t offset = 0;
  uint32_t size = 0;        // the content size (unpacked size)
  uint32_t storedSize = 0;  // bytes in the archive; equal to size in plain archives
  bool IsCompressed() const { return storedSize != size; }
};

constexpr size_t kArchiveNameSize = 32;
constexpr size_t kArchiveHeaderSize = 12;
constexpr size_t EntrySize(ArchiveKind kind) { return kind == ArchiveKind::kPlain ? 40 : 44; }

// Result codes as ResourceFile::Read gives them (0 ok, 1 not found, 3 allocation, 4 read).
// On success `content` holds the member's bytes followed by one extra 0 byte. A member whose
// unpacked size passes `maxSize` is refused with 3 before anything is allocated for it.
int32_t ExtractArchiveMember(ArchiveSource& source, std::string_view member,
                             std::vector<uint8_t>* content, uint64_t maxSize = UINT32_MAX);

// Every entry of the table in file order; false for a damaged header or a short table
// (the entries read so far are kept).
bool ListArchive(ArchiveSource& source, ArchiveKind* kind, std::vector<ArchiveEntry>* entries);

struct ArchiveMember {
  std::string name;  // at most 31 bytes
  std::vector<uint8_t> data;
};

// An archive holding `members` in order. With `compress`, the compressed kind, each entry
// stored compressed only where that is smaller. False when a name does not fit or the
// archive would pass 4 GiB.
bool BuildArchive(const std::vector<ArchiveMember>& members, bool compress,
                  std::vector<uint8_t>* out);

}  // namespace koravi
