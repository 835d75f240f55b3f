// The record look-up the song screens and the result screen share: what each look-up
// creates and dates, and that storing goes through the records' counting rule.
#include "screens/song_records.h"

#include <gtest/gtest.h>

#include "records/day_number.h"

namespace koravi {
namespace {

const int32_t kToday = DayNumber(5, 6);

TEST(ClearRecordBook, OnlyOpeningDatesAndOnlyFindCreatesNothing) {
  ClearRecords records;
  PlayHistory history;
  // The day comes from a callback, so a fixed one here gives every date a known value to compare
  // with.
  ClearRecordBook book(records, history, [] { return kToday; });
  EXPECT_FALSE(book.Find("A", "a.pms").has_value());
  EXPECT_EQ(records.Find("A", "a.pms"), nullptr);
  // The order matters: Find has to run while the records are still empty, or a record it made
  // itself would go unnoticed. FindOrCreate then adds the record with lastDate 0, which stands for
  // undated, and only Open puts today on it. None of the three adds to the play history.
  book.FindOrCreate("A", "a.pms");
  ASSERT_NE(records.Find("A", "a.pms"), nullptr);
  EXPECT_EQ(records.Find("A", "a.pms")->lastDate, 0);
  book.Open("A", "a.pms");
  EXPECT_EQ(records.Find("A", "a.pms")->lastDate, kToday);
  EXPECT_TRUE(history.Entries().empty());
}

TEST(ClearRecordBook, StoringCountsThePlayAndShowsInEveryLookUp) {
  ClearRecords records;
  PlayHistory history;
  ClearRecordBook book(records, history, [] { return kToday; });
  PlayResult r;
  r.gauge = 80000;
  r.score = 4321;
  r.greatCount = 7;
  r.maxCombo = 9;
  r.maxGreatCombo = 6;
  // One Store feeds both sides: the song's record gets its counts and bests, and the history gets
  // an entry dated today. The 80000 gauge is enough for the play to count as a clear.
  book.Store(r, "A", "a.pms");
  const SongRecordCounts c = book.FindOrCreate("A", "a.pms");
  EXPECT_EQ(c.playCount, 1);
  EXPECT_EQ(c.clearCount, 1);
  EXPECT_EQ(c.bestScore, 4321);
  EXPECT_EQ(c.bestGreat, 7);
  EXPECT_EQ(c.bestMaxCombo, 9);
  EXPECT_EQ(c.bestMaxGreatCombo, 6);
  EXPECT_EQ(book.Find("A", "a.pms")->bestScore, 4321);
  ASSERT_EQ(history.Entries().size(), 1u);
  EXPECT_EQ(history.Entries()[0].date, kToday);
}

TEST(SessionSongRecords, PutCountsReadBackThroughTheLookUps) {
  SessionSongRecords book;
  SongRecordCounts c;
  c.playCount = 12;
  c.clearCount = 11;
  c.bestScore = 900000;
  c.bestMaxCombo = 33;
  book.Put("A", "a.pms", c);
  EXPECT_EQ(book.Find("A", "a.pms")->playCount, 12);
  EXPECT_EQ(book.Open("A", "a.pms").clearCount, 11);
  EXPECT_EQ(book.FindOrCreate("A", "a.pms").bestMaxCombo, 33);
  EXPECT_EQ(book.FindOrCreate("A", "a.pms").bestScore, 900000);
  // Storing under one key leaves other songs unknown, so Find still returns an empty optional.
  EXPECT_FALSE(book.Find("B", "b.pms").has_value());
}

}  // namespace
}  // namespace koravi
