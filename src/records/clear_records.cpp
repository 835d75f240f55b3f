/*
 * Keeps one result record per song, found by the hashes of its title and file name, and converts
 * the whole set to and from a binary file. LoadClearRecords reads the bytes, has
 * DecodeClearRecords fill the set and logs what went wrong; SaveClearRecords writes what
 * EncodeClearRecords returns. Both directions walk the same field table and padding sizes, so a
 * change to either changes the file format for reading and writing alike.
 */
#include "records/clear_records.h"

#include <iterator>

#include "records/day_number.h"
#include "records/record_file.h"

namespace koravi {

using records_internal::ByteReader;
using records_internal::PutI32;
using records_internal::PutZeros;

namespace {

// With these paddings the header takes 4 + 4 + 24 = 32 bytes, the reserved block 12 + 116 = 128
// and a record 8 + 48 + 8 = 64, so a file of two records is 288 bytes long.
constexpr size_t kHeaderPadding = 24;
constexpr size_t kBlockPadding = 116;  // the block after its three reserved values
constexpr size_t kRecordPadding = 8;

// The fields in file order.
constexpr int32_t ClearRecord::*kFields[] = {
    &ClearRecord::playCount, &ClearRecord::clearCount,   &ClearRecord::reserved2,
    &ClearRecord::reserved3, &ClearRecord::bestGreat,    &ClearRecord::bestGood,
    &ClearRecord::bestMiss,  &ClearRecord::bestMaxCombo, &ClearRecord::bestMaxGreatCombo,
    &ClearRecord::bestScore, &ClearRecord::reserved10,   &ClearRecord::lastDate,
};
static_assert(std::size(kFields) == kClearRecordFieldCount, "one entry per field");
static_assert(sizeof(ClearRecord) == 4 * kClearRecordFieldCount, "twelve int32 fields");

// Stops at the first value that does not fit and leaves key and record partly filled, so the
// caller must drop both on false.
bool ReadRecord(ByteReader& in, ClearKey* key, ClearRecord* record) {
  if (!in.ReadU32(&key->titleHash) || !in.ReadU32(&key->fileNameHash)) return false;
  for (int32_t ClearRecord::*field : kFields) {
    if (!in.ReadI32(&(record->*field))) return false;
  }
  return in.Skip(kRecordPadding);
}

}  // namespace

uint32_t SongHash(std::string_view bytes) {
  uint32_t h = 0, k = 0;
  for (char ch : bytes) {
    // The byte is sign-extended, so one of 0x80 or above also flips the upper 24 bits. Treating it
    // as unsigned would change the hash of such names, and their saved records would no longer be
    // found.
    const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(ch)));
    const uint32_t t = (c + k) ^ (h >> 24);
    // The growing k makes the hash depend on position as well as value: "AB" gives 0x41 after the
    // first byte, then 0x4100 ^ (0x42 + 29) = 0x415F.
    k += 29;
    h = (h << 8) ^ t;
  }
  return h;
}

ClearKey MakeClearKey(std::string_view title, std::string_view fileName) {
  return {SongHash(title), SongHash(fileName)};
}

// The result points into the map, so it must not be used after Clear or a new load.
ClearRecord* ClearRecords::Find(std::string_view title, std::string_view fileName) {
  auto it = records.find(MakeClearKey(title, fileName));
  return it == records.end() ? nullptr : &it->second;
}

// Asking is enough to add a default record for an unknown song; use Find to look without adding.
ClearRecord& ClearRecords::FindOrCreate(std::string_view title, std::string_view fileName) {
  return records[MakeClearKey(title, fileName)];
}

void ClearRecords::Clear() {
  records.clear();
  for (int32_t& r : reserved) r = 0;
}

// The count stands before the records, so the set is walked twice. Both passes must apply the same
// age test, or the stored count would not match the records that follow; a record exactly
// kClearRecordDays old is left out.
std::vector<uint8_t> EncodeClearRecords(const ClearRecords& records, int32_t today) {
  int32_t kept = 0;
  for (const auto& [key, record] : records.records)
    kept += ElapsedDays(today, record.lastDate) < kClearRecordDays;
  std::vector<uint8_t> out;
  PutI32(&out, 1);
  PutI32(&out, kept);
  PutZeros(&out, kHeaderPadding);
  for (int32_t r : records.reserved) PutI32(&out, r);
  PutZeros(&out, kBlockPadding);
  for (const auto& [key, record] : records.records) {
    if (ElapsedDays(today, record.lastDate) >= kClearRecordDays) continue;
    PutI32(&out, static_cast<int32_t>(key.titleHash));
    PutI32(&out, static_cast<int32_t>(key.fileNameHash));
    for (int32_t ClearRecord::*field : kFields) PutI32(&out, record.*field);
    PutZeros(&out, kRecordPadding);
  }
  return out;
}

// On false, `problem` holds the end of a sentence about the file. The records are then empty,
// unless the data broke off inside a record: a count of 3 with only two whole records keeps those
// two and sets `cut`, which may be null.
bool DecodeClearRecords(const uint8_t* data, size_t size, ClearRecords* records,
                        std::string* problem, bool* cut) {
  records->Clear();
  if (cut != nullptr) *cut = false;
  ByteReader in(data, size);
  int32_t version = 0, count = 0;
  int32_t reserved[3] = {};
  if (!in.ReadI32(&version) || !in.ReadI32(&count) || !in.Skip(kHeaderPadding) ||
      !in.ReadI32(&reserved[0]) || !in.ReadI32(&reserved[1]) || !in.ReadI32(&reserved[2]) ||
      !in.Skip(kBlockPadding)) {
    *problem = "ends inside its header";
    return false;
  }
  if (count < 0) {
    *problem = "has a negative record count";
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    ClearKey key;
    ClearRecord record;
    if (!ReadRecord(in, &key, &record)) {
      // What stands before the cut is whole: the player keeps it.
      for (int32_t n = 0; n < 3; ++n) records->reserved[n] = reserved[n];
      if (cut != nullptr) *cut = true;
      *problem = "ends inside record " + std::to_string(i + 1) + " of " + std::to_string(count);
      return false;
    }
    records->records.emplace(key, record);  // a key already present keeps the first record
  }
  for (int32_t n = 0; n < 3; ++n) records->reserved[n] = reserved[n];
  return true;
}

// A missing file leaves the records empty without a log line; the other failures are logged.
void LoadClearRecords(ClearRecords* records, const std::string& path, platform::ErrorLog& log) {
  records->Clear();
  std::vector<uint8_t> bytes;
  switch (records_internal::ReadRecordFile(path, &bytes)) {
    case records_internal::ReadOutcome::kMissing: return;
    case records_internal::ReadOutcome::kUnreadable:
      records_internal::ReportUnusableFile(log, path, "no clear records", "cannot be read");
      return;
    case records_internal::ReadOutcome::kRead: break;
  }
  std::string problem;
  bool cut = false;
  if (DecodeClearRecords(bytes.data(), bytes.size(), records, &problem, &cut)) return;
  if (cut) {
    records_internal::ReportCutFile(
        log, path, "is damaged: it " + problem,
        std::to_string(records->records.size()) + " records before the cut are kept");
    return;
  }
  records_internal::ReportUnusableFile(log, path, "no clear records", "is damaged: it " + problem);
}

// Records too old to be written stay in memory, as the set is only read here.
bool SaveClearRecords(const ClearRecords& records, int32_t today, const std::string& path,
                      platform::ErrorLog& log) {
  return records_internal::SaveRecordFile(log, path, EncodeClearRecords(records, today));
}

}  // namespace koravi
