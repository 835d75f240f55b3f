// What the music select and the song menu need of a song's clear record: the counts they
// show and the counts that offer SPARTA and LESSON, found by the song's title and file name.
// The records themselves (clear.dat, the 70-day expiry) belong to the records module; this
// seam keeps the screens to the two look-ups they make.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace koravi {

// The fields of a clear record the screens read.
struct SongRecordCounts {
  int32_t playCount = 0;
  int32_t clearCount = 0;
  int32_t bestGreat = 0;
  int32_t bestGood = 0;
  int32_t bestMiss = 0;
  int32_t bestScore = 0;
};

class SongRecordLookup {
 public:
  virtual ~SongRecordLookup() = default;
  // The song's record, or nothing when it has none; creates nothing.
  virtual std::optional<SongRecordCounts> Find(const std::string& title,
                                               const std::string& fileName) = 0;
  // Opening a song: finds its record or creates an empty one, and dates it today.
  virtual SongRecordCounts Open(const std::string& title, const std::string& fileName) = 0;
};

// Records held in this object only, nothing loaded or saved: what a context has until the
// start-up puts in the look-up over the game's clear records, and what screen tests use.
class SessionSongRecords final : public SongRecordLookup {
 public:
  std::optional<SongRecordCounts> Find(const std::string& title,
                                       const std::string& fileName) override {
    auto it = records_.find({title, fileName});
    if (it == records_.end()) return std::nullopt;
    return it->second;
  }
  SongRecordCounts Open(const std::string& title, const std::string& fileName) override {
    return records_[{title, fileName}];
  }
  // Sets a song's counts (creating its record).
  void Put(const std::string& title, const std::string& fileName, const SongRecordCounts& c) {
    records_[{title, fileName}] = c;
  }

 private:
  std::map<std::pair<std::string, std::string>, SongRecordCounts> records_;
};

}  // namespace koravi
