// The clear records: per song (keyed by the hashes of its title and file name) how often it
// was played and cleared and the counts of its best-scoring play, kept in clear.dat.
//
// clear.dat, little-endian: int32 1, int32 R, 24 zero bytes; a 128-byte block that starts
// with the three reserved values (then zeros); R records of 64 bytes in ascending key order:
// uint32 title hash, uint32 file-name hash, the twelve ClearRecord fields, 8 zero bytes.
//
// A record whose lastDate is 70 or more days old is dropped when the records are saved.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace koravi::platform {
class ErrorLog;
}

namespace koravi {

constexpr int32_t kClearRecordDays = 70;  // records this old or older are not saved

// The records' string hash; bytes are taken as signed 8-bit values. "abc" -> 0x00617F9D.
uint32_t SongHash(std::string_view bytes);

struct ClearKey {
  uint32_t titleHash = 0;
  uint32_t fileNameHash = 0;
  bool operator<(const ClearKey& o) const {
    return titleHash != o.titleHash ? titleHash < o.titleHash : fileNameHash < o.fileNameHash;
  }
  bool operator==(const ClearKey& o) const {
    return titleHash == o.titleHash && fileNameHash == o.fileNameHash;
  }
};
ClearKey MakeClearKey(std::string_view title, std::string_view fileName);

// Twelve int32 fields in file order.
struct ClearRecord {
  int32_t playCount = 0;   // plays that counted for the records
  int32_t clearCount = 0;  // of those, the cleared ones
  int32_t reserved2 = 0;   // 0 from the game; kept as stored
  int32_t reserved3 = 0;
  int32_t bestGreat = 0;  // counts of the best-scoring play
  int32_t bestGood = 0;
  int32_t bestMiss = 0;
  int32_t bestMaxCombo = 0;
  int32_t bestMaxGreatCombo = 0;
  int32_t bestScore = 0;
  int32_t reserved10 = 0;
  int32_t lastDate = 0;  // day number: last opened, or last best score
};
constexpr int32_t kClearRecordFieldCount = 12;

class ClearRecords {
 public:
  // The song's record, or null.
  ClearRecord* Find(std::string_view title, std::string_view fileName);
  // The song's record, created with every field 0 when missing.
  ClearRecord& FindOrCreate(std::string_view title, std::string_view fileName);
  void Clear();

  std::map<ClearKey, ClearRecord> records;
  int32_t reserved[3] = {};  // read from the file, written back unchanged
};

// The file's bytes: the records whose lastDate is under 70 days before `today`.
std::vector<uint8_t> EncodeClearRecords(const ClearRecords& records, int32_t today);
// Fills `records` from a file's bytes. A file that ends inside its header or block, or gives
// a negative count, is damaged: false, `records` empty (reserved values 0) and `*problem`
// says where. One that holds fewer whole records than its count is cut: false as well, with
// `*cut` set and the whole records before the cut (and the reserved values) kept. Of two
// records with one key the first wins.
bool DecodeClearRecords(const uint8_t* data, size_t size, ClearRecords* records,
                        std::string* problem, bool* cut = nullptr);

// Start-up: the records from `path`; a missing file gives none, a damaged or unreadable one
// none and one ErrorLog line, and is kept beside as "<path>.damaged". A cut one gives the
// records before the cut and one ErrorLog line saying how many; a copy of it is kept as
// "<path>.damaged" and the file stays in place.
void LoadClearRecords(ClearRecords* records, const std::string& path, platform::ErrorLog& log);
// Exit: replaces the file with the records still under 70 days old; a failure is one
// ErrorLog line and leaves the old file as it was. The records in memory are not changed.
bool SaveClearRecords(const ClearRecords& records, int32_t today, const std::string& path,
                      platform::ErrorLog& log);

constexpr const char* kClearFile = "clear.dat";

}  // namespace koravi
