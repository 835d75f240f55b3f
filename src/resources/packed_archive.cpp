// Packed archive reading and writing. The reader walks the entry table one entry at a time,
// as the table may be longer than the file claims; sizes from the table are checked against
// the source before anything is allocated, so a hostile header cannot ask for gigabytes.
#include "resources/packed_archive.h"

#include <cstring>
#include <new>

#include "resources/lzss.h"

namespace koravi {
namespace {

constexpr char kPlainMagic[8] = {'q', 'i', 'r', 'a', 'p', 'a', 'c', 'k'};
constexpr char kCompressedMagic[8] = {'q', 'i', 'r', 'a', 'p', 'k', 'E', 'x'};

constexpr int32_t kOk = 0, kNotFound = 1, kAllocFailed = 3, kReadFailed = 4;

uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool ReadHeader(ArchiveSource& source, ArchiveKind* kind, uint32_t* count) {
  uint8_t header[kArchiveHeaderSize];
  if (!source.ReadAt(0, header, sizeof header)) return false;
  if (std::memcmp(header, kPlainMagic, 8) == 0) {
    *kind = ArchiveKind::kPlain;
  } else if (std::memcmp(header, kCompressedMagic, 8) == 0) {
    *kind = ArchiveKind::kCompressed;
  } else {
    return false;
  }
  *count = Le32(header + 8);
  return true;
}

bool ReadEntry(ArchiveSource& source, ArchiveKind kind, uint32_t index, ArchiveEntry* entry) {
  uint8_t raw[44];
  const size_t size = EntrySize(kind);
  if (!source.ReadAt(kArchiveHeaderSize + uint64_t{index} * size, raw, size)) return false;
  // A name without its terminator counts as all 32 bytes; nothing past the field is read.
  const void* zero = std::memchr(raw, 0, kArchiveNameSize);
  const size_t nameLength = zero ? static_cast<const uint8_t*>(zero) - raw : kArchiveNameSize;
  entry->name.assign(reinterpret_cast<const char*>(raw), nameLength);
  entry->offset = Le32(raw + 32);
  entry->size = Le32(raw + 36);
  entry->storedSize = kind == ArchiveKind::kPlain ? entry->size : Le32(raw + 40);
  return true;
}

int32_t ReadEntryData(ArchiveSource& source, const ArchiveEntry& entry,
                      std::vector<uint8_t>* content) {
  // Bytes that are not in the archive cannot be read: fail before allocating for them.
  // An entry of no bytes reads nothing, so where its offset points does not matter (a seek
  // past the end succeeds and so does a read of nothing).
  if (entry.storedSize > 0 && uint64_t{entry.offset} + entry.storedSize > source.Size()) {
    return kReadFailed;
  }
  if (entry.IsCompressed() && entry.size > LzssMaxOutput(entry.storedSize)) return kReadFailed;
  try {
    content->assign(size_t{entry.size} + 1, 0);
    if (!entry.IsCompressed()) {
      if (entry.size > 0 && !source.ReadAt(entry.offset, content->data(), entry.size)) {
        return kReadFailed;
      }
      return kOk;
    }
    std::vector<uint8_t> stored(entry.storedSize);
    if (!source.ReadAt(entry.offset, stored.data(), stored.size())) return kReadFailed;
    // Compressed data that ends before the unpacked size is reached is a damaged entry.
    if (!LzssDecode(stored.data(), stored.size(), content->data(), entry.size)) return kReadFailed;
    return kOk;
  } catch (const std::bad_alloc&) {
    return kAllocFailed;
  }
}

}  // namespace

bool MemoryArchiveSource::ReadAt(uint64_t offset, void* dst, size_t n) {
  if (offset > size_ || n > size_ - offset) return false;
  if (n > 0) std::memcpy(dst, data_ + offset, n);
  return true;
}

FileArchiveSource::FileArchiveSource(FILE* file) : file_(file) {
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    const long end = std::ftell(file_);
    if (end > 0) size_ = static_cast<uint64_t>(end);
  }
}

bool FileArchiveSource::ReadAt(uint64_t offset, void* dst, size_t n) {
  if (offset > size_ || n > size_ - offset) return false;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(dst, 1, n, file_) == n;
}

int32_t ExtractArchiveMember(ArchiveSource& source, std::string_view member,
                             std::vector<uint8_t>* content, uint64_t maxSize) {
  content->clear();
  ArchiveKind kind;
  uint32_t count = 0;
  if (!ReadHeader(source, &kind, &count) || count == 0) return kNotFound;
  ArchiveEntry entry;
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadEntry(source, kind, i, &entry)) return kNotFound;
    if (entry.name != member) continue;
    if (entry.size > maxSize) return kAllocFailed;
    const int32_t result = ReadEntryData(source, entry, content);
    if (result != kOk) content->clear();
    return result;
  }
  return kNotFound;
}

bool ListArchive(ArchiveSource& source, ArchiveKind* kind, std::vector<ArchiveEntry>* entries) {
  entries->clear();
  uint32_t count = 0;
  if (!ReadHeader(source, kind, &count)) return false;
  ArchiveEntry entry;
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadEntry(source, *kind, i, &entry)) return false;
    entries->push_back(entry);
  }
  return true;
}

bool BuildArchive(const std::vector<ArchiveMember>& members, bool compress,
                  std::vector<uint8_t>* out) {
  const ArchiveKind kind = compress ? ArchiveKind::kCompressed : ArchiveKind::kPlain;
  const uint64_t tableEnd = kArchiveHeaderSize + uint64_t{EntrySize(kind)} * members.size();
  if (tableEnd > UINT32_MAX) return false;
  out->assign(tableEnd, 0);
  std::memcpy(out->data(), compress ? kCompressedMagic : kPlainMagic, 8);
  PutLe32(*out, 8, static_cast<uint32_t>(members.size()));
  for (size_t i = 0; i < members.size(); ++i) {
    const ArchiveMember& m = members[i];
    if (m.name.empty() || m.name.size() >= kArchiveNameSize) return false;
    std::vector<uint8_t> packed;
    if (compress) packed = LzssEncode(m.data.data(), m.data.size());
    // Equal sizes would read back as stored, so compression must win outright.
    const bool useCompressed = compress && packed.size() < m.data.size();
    const std::vector<uint8_t>& stored = useCompressed ? packed : m.data;
    if (out->size() + stored.size() > UINT32_MAX || m.data.size() > UINT32_MAX) return false;
    const size_t at = kArchiveHeaderSize + i * EntrySize(kind);
    std::memcpy(out->data() + at, m.name.data(), m.name.size());
    PutLe32(*out, at + 32, static_cast<uint32_t>(out->size()));
    PutLe32(*out, at + 36, static_cast<uint32_t>(m.data.size()));
    if (compress) PutLe32(*out, at + 40, static_cast<uint32_t>(stored.size()));
    out->insert(out->end(), stored.begin(), stored.end());
  }
  return true;
}

}  // namespace koravi
