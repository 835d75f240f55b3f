/*
 * Turns the stored clear records into plain counts for the screens and writes plays back. Look-ups
 * copy the counts out by value, so a later store does not change counts a screen already holds.
 * Writes go through references into the record set.
 */
#include "screens/song_records.h"

#include "records/day_number.h"

namespace koravi {
namespace {

SongRecordCounts CountsOf(const ClearRecord& r) {
  SongRecordCounts c;
  c.playCount = r.playCount;
  c.clearCount = r.clearCount;
  c.bestGreat = r.bestGreat;
  c.bestGood = r.bestGood;
  c.bestMiss = r.bestMiss;
  c.bestScore = r.bestScore;
  c.bestMaxCombo = r.bestMaxCombo;
  c.bestMaxGreatCombo = r.bestMaxGreatCombo;
  return c;
}

}  // namespace

// An empty optional keeps "no record" distinct from a record whose counts are all 0.
std::optional<SongRecordCounts> ClearRecordBook::Find(const std::string& title,
                                                      const std::string& fileName) {
  const ClearRecord* r = records_.Find(title, fileName);
  if (r == nullptr) return std::nullopt;
  return CountsOf(*r);
}

SongRecordCounts ClearRecordBook::Open(const std::string& title, const std::string& fileName) {
  // Must stay a reference: the date has to land in the stored record, not in a copy.
  ClearRecord& r = records_.FindOrCreate(title, fileName);
  r.lastDate = today_();
  return CountsOf(r);
}

SongRecordCounts ClearRecordBook::FindOrCreate(const std::string& title,
                                               const std::string& fileName) {
  return CountsOf(records_.FindOrCreate(title, fileName));
}

void ClearRecordBook::Store(const PlayResult& result, const std::string& title,
                            const std::string& fileName) {
  // The record is found or created before StoreResult runs, so it exists afterwards whatever the
  // result.
  StoreResult(result, title, today_(), &records_.FindOrCreate(title, fileName), &history_);
}

// The store is the first base, so its records and history are constructed before the book binds
// references to them.
SessionSongRecords::SessionSongRecords()
    : ClearRecordBook(SessionRecordStore::records, SessionRecordStore::history, TodayDayNumber) {}

// Mirrors CountsOf field by field; leaves the record's date and the history untouched.
void SessionSongRecords::Put(const std::string& title, const std::string& fileName,
                             const SongRecordCounts& c) {
  ClearRecord& r = records_.FindOrCreate(title, fileName);
  r.playCount = c.playCount;
  r.clearCount = c.clearCount;
  r.bestGreat = c.bestGreat;
  r.bestGood = c.bestGood;
  r.bestMiss = c.bestMiss;
  r.bestScore = c.bestScore;
  r.bestMaxCombo = c.bestMaxCombo;
  r.bestMaxGreatCombo = c.bestMaxGreatCombo;
}

}  // namespace koravi
