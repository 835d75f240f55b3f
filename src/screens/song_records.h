// What the screens need of a song's clear record: the music select and the song menu read
// the counts they show and the counts that offer SPARTA and LESSON, the result screen reads
// the stored best and stores a play. Every look-up goes by the song's title and file name.
// The records themselves (clear.dat, the 70-day expiry) belong to the records module; this
// seam keeps the screens to the few things they do with them.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "play/play_result.h"
#include "records/clear_records.h"
#include "records/play_history.h"

namespace koravi {

// The fields of a clear record the screens read.
struct SongRecordCounts {
  int32_t playCount = 0;
  int32_t clearCount = 0;
  int32_t bestGreat = 0;
  int32_t bestGood = 0;
  int32_t bestMiss = 0;
  int32_t bestScore = 0;
  int32_t bestMaxCombo = 0;
  int32_t bestMaxGreatCombo = 0;
};

class SongRecordLookup {
 public:
  virtual ~SongRecordLookup() = default;
  // The song's record, or nothing when it has none; creates nothing.
  virtual std::optional<SongRecordCounts> Find(const std::string& title,
                                               const std::string& fileName) = 0;
  // Opening a song: finds its record or creates an empty one, and dates it today.
  virtual SongRecordCounts Open(const std::string& title, const std::string& fileName) = 0;
  // The result screen's best: finds the record or creates an empty one, dating nothing.
  virtual SongRecordCounts FindOrCreate(const std::string& title, const std::string& fileName) = 0;
  // Counts a storable play (IsStorable) into the song's record and the play history, dated
  // today.
  virtual void Store(const PlayResult& result, const std::string& title,
                     const std::string& fileName) = 0;
};

// The look-up over a set of clear records and a play history, with its own idea of today.
class ClearRecordBook : public SongRecordLookup {
 public:
  ClearRecordBook(ClearRecords& records, PlayHistory& history, std::function<int32_t()> today)
      : records_(records), history_(history), today_(std::move(today)) {}
  std::optional<SongRecordCounts> Find(const std::string& title,
                                       const std::string& fileName) override;
  SongRecordCounts Open(const std::string& title, const std::string& fileName) override;
  SongRecordCounts FindOrCreate(const std::string& title, const std::string& fileName) override;
  void Store(const PlayResult& result, const std::string& title,
             const std::string& fileName) override;

 protected:
  ClearRecords& records_;
  PlayHistory& history_;

 private:
  std::function<int32_t()> today_;
};

// Records held in this object only, nothing loaded or saved: what a context has until the
// start-up puts in the book over the game's clear records, and what screen tests use.
struct SessionRecordStore {
  ClearRecords records;
  PlayHistory history;
};
class SessionSongRecords final : private SessionRecordStore, public ClearRecordBook {
 public:
  SessionSongRecords();
  // Sets a song's counts (creating its record).
  void Put(const std::string& title, const std::string& fileName, const SongRecordCounts& c);
};

}  // namespace koravi
