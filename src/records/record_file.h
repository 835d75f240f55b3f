// Internal to the records module: little-endian reading and writing of the two record files,
// and their trip to and from the disk (read whole; saved by replacement; damage logged).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace koravi::platform {
class ErrorLog;
}

namespace koravi::records_internal {

// Reads from a byte buffer; every read checks the remaining length first.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool ReadI32(int32_t* v) {
    uint32_t u;
    if (!ReadU32(&u)) return false;
    *v = static_cast<int32_t>(u);
    return true;
  }
  bool ReadU32(uint32_t* v) {
    if (end_ - p_ < 4) return false;
    *v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8 |
         static_cast<uint32_t>(p_[2]) << 16 | static_cast<uint32_t>(p_[3]) << 24;
    p_ += 4;
    return true;
  }
  bool Skip(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) return false;
    p_ += n;
    return true;
  }
  // The bytes up to a 0 byte, which is consumed; false (nothing consumed) when none is left.
  bool ReadCString(std::string* s) {
    for (const uint8_t* q = p_; q < end_; ++q) {
      if (*q == 0) {
        s->assign(reinterpret_cast<const char*>(p_), static_cast<size_t>(q - p_));
        p_ = q + 1;
        return true;
      }
    }
    return false;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

void PutI32(std::vector<uint8_t>* out, int32_t v);
void PutZeros(std::vector<uint8_t>* out, size_t n);

enum class ReadOutcome { kRead, kMissing, kUnreadable };
// The whole file; kMissing when there is no file at `path`.
ReadOutcome ReadRecordFile(const std::string& path, std::vector<uint8_t>* bytes);

// One ErrorLog line for a record file that is there but could not be used: "<path> <problem>;
// the game starts with <what> (the file is kept as <path>.damaged)" (what = "no clear
// records"). The file is moved aside first, so the save at exit cannot overwrite what the
// player had.
void ReportUnusableFile(platform::ErrorLog& log, const std::string& path, const char* what,
                        const std::string& problem);

// One ErrorLog line for a record file cut short whose whole part is used: "<path> <problem>;
// <kept> (a copy of the file is kept as <path>.damaged)". The file stays in place; the copy
// aside is made first, so the save at exit cannot take what the player had.
void ReportCutFile(platform::ErrorLog& log, const std::string& path, const std::string& problem,
                   const std::string& kept);

// Saves by replacement; a failure is one ErrorLog line. Returns whether it was saved.
bool SaveRecordFile(platform::ErrorLog& log, const std::string& path,
                    const std::vector<uint8_t>& bytes);

}  // namespace koravi::records_internal
