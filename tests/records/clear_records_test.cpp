// Clear records: the hash, the key order, finding and creating, and clear.dat's bytes with
// the 70-day expiry.
#include "records/clear_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/day_number.h"
#include "records/record_bytes.h"

namespace koravi {
namespace {

using testing::Bytes;

TEST(SongHash, KnownValues) {
  struct Case {
    std::string bytes;
    uint32_t hash;
  };
  const Case cases[] = {
      {"", 0},
      {"a", 0x61},
      {"abc", 0x00617F9D},
      {"\x80", 0xFFFFFF80},      // bytes are signed: -128
      {"\x82\xa0", 0x00007D42},  // the second byte meets the first one's top byte
      {"abcde", 0x7F9DBBB8},     // the first byte has left the hash
  };
  for (const Case& c : cases) EXPECT_EQ(SongHash(c.bytes), c.hash) << c.bytes;
}

// A record is keyed by the two hashes only: a title or a file name that hashes like another
// reaches the other's record. "Song1" and "Pong2" hash alike: the first byte leaves the hash
// by way of the fifth byte's mix.
TEST(ClearRecords, SongsThatHashAlikeShareARecordAndARenamedFileGetsANewOne) {
  ASSERT_EQ(SongHash("Song1"), SongHash("Pong2"));
  ClearRecords records;
  EXPECT_EQ(records.Find("Song", "song.pms"), nullptr);
  ClearRecord& r = records.FindOrCreate("Song", "song.pms");
  EXPECT_EQ(r.playCount, 0);
  EXPECT_EQ(r.lastDate, 0);
  r.playCount = 3;
  EXPECT_EQ(records.Find("Song", "song.pms"), &r);
  EXPECT_EQ(&records.FindOrCreate("Song", "song.pms"), &r);
  EXPECT_EQ(records.Find("Song", "song2.pms"), nullptr);
  EXPECT_EQ(records.FindOrCreate("Song", "song2.pms").playCount, 0);
  EXPECT_EQ(records.records.size(), 2u);

  ClearRecord& byTitle = records.FindOrCreate("Song1", "a.pms");
  byTitle.playCount = 5;
  EXPECT_EQ(records.Find("Pong2", "a.pms"), &byTitle);
  EXPECT_EQ(&records.FindOrCreate("Pong2", "a.pms"), &byTitle);
  ClearRecord& byFile = records.FindOrCreate("Title", "Song1");
  byFile.playCount = 7;
  EXPECT_EQ(records.Find("Title", "Pong2"), &byFile);
  EXPECT_EQ(records.Find("Pong2", "Song1"), nullptr);  // both hashes make the key
  EXPECT_EQ(records.records.size(), 4u);
}

ClearRecord Sample(int32_t base, int32_t lastDate) {
  ClearRecord r;
  r.playCount = base;
  r.clearCount = base + 1;
  r.reserved2 = base + 2;
  r.reserved3 = base + 3;
  r.bestGreat = base + 4;
  r.bestGood = base + 5;
  r.bestMiss = base + 6;
  r.bestMaxCombo = base + 7;
  r.bestMaxGreatCombo = base + 8;
  r.bestScore = base + 9;
  r.reserved10 = base + 10;
  r.lastDate = lastDate;
  return r;
}

Bytes& PutRecord(Bytes& b, uint32_t title, uint32_t file, int32_t base, int32_t lastDate) {
  b.I32(title).I32(file);
  for (int32_t i = 0; i < 11; ++i) b.I32(base + i);
  return b.I32(lastDate).Zeros(8);
}

// Ascending keys as unsigned numbers, title hash first; reserved values in the block; a
// record 69 days old is saved, one 70 days old is not.
TEST(ClearFile, LayoutByteForByteWithTheSeventyDayExpiry) {
  const int32_t today = DayNumber(3, 11);  // day 70 of the year
  ClearRecords records;
  records.reserved[0] = -7;
  records.reserved[1] = 8;
  records.reserved[2] = 0x12345678;
  records.records[{0x80000000u, 1}] = Sample(100, DayNumber(1, 2));  // 69 days
  records.records[{0x7FFFFFFFu, 5}] = Sample(200, today);
  records.records[{0x7FFFFFFFu, 2}] = Sample(300, DayNumber(1, 1));  // 70 days: dropped
  records.records[{0x7FFFFFFFu, 0x90000000u}] = Sample(400, DayNumber(3, 10));
  Bytes expected;
  expected.I32(1).I32(3).Zeros(24).I32(-7).I32(8).I32(0x12345678).Zeros(116);
  PutRecord(expected, 0x7FFFFFFF, 5, 200, today);
  PutRecord(expected, 0x7FFFFFFF, 0x90000000u, 400, DayNumber(3, 10));
  PutRecord(expected, 0x80000000u, 1, 100, DayNumber(1, 2));
  EXPECT_EQ(EncodeClearRecords(records, today), expected.Get());
  EXPECT_EQ(records.records.size(), 4u);  // saving keeps memory as it was

  ClearRecords back;
  std::string problem;
  ASSERT_TRUE(DecodeClearRecords(expected.Get().data(), expected.Get().size(), &back, &problem));
  EXPECT_EQ(back.reserved[0], -7);
  EXPECT_EQ(back.reserved[2], 0x12345678);
  ASSERT_EQ(back.records.size(), 3u);
  const ClearRecord& r = back.records.at({0x80000000u, 1});
  EXPECT_EQ(r.playCount, 100);
  EXPECT_EQ(r.reserved3, 103);
  EXPECT_EQ(r.bestScore, 109);
  EXPECT_EQ(r.reserved10, 110);
  EXPECT_EQ(r.lastDate, DayNumber(1, 2));
  EXPECT_EQ(EncodeClearRecords(back, today), expected.Get());
}

TEST(ClearFile, NoRecordsIsTheHeaderAndTheBlock) {
  EXPECT_EQ(EncodeClearRecords(ClearRecords{}, 0), Bytes().I32(1).I32(0).Zeros(24 + 128).Get());
}

TEST(ClearFile, TheFirstOfTwoRecordsWithOneKeyWinsAndExtraBytesAreIgnored) {
  Bytes file;
  file.I32(1).I32(2).Zeros(152);
  PutRecord(file, 9, 9, 10, 0);
  PutRecord(file, 9, 9, 20, 0);
  file.Zeros(30);
  ClearRecords records;
  std::string problem;
  ASSERT_TRUE(DecodeClearRecords(file.Get().data(), file.Get().size(), &records, &problem));
  ASSERT_EQ(records.records.size(), 1u);
  EXPECT_EQ(records.records.begin()->second.playCount, 10);
}

// Cut inside the header or the block, or with a negative count: damaged, and nothing of it
// is kept (not even the reserved values). Cut inside a record: the whole records before the
// cut and the reserved values are kept, and the decode says it was cut.
TEST(ClearFile, TruncatedOrNegativeFilesAreDamaged) {
  Bytes whole;
  whole.I32(1).I32(2).Zeros(24).I32(5).I32(6).I32(7).Zeros(116);
  PutRecord(whole, 1, 1, 10, 0);
  PutRecord(whole, 2, 2, 20, 0);
  for (size_t cut : {160, 200, 223, 224, 287}) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> bytes = whole.Cut(cut);
    ClearRecords records;
    std::string problem;
    bool wasCut = false;
    EXPECT_FALSE(DecodeClearRecords(bytes.data(), bytes.size(), &records, &problem, &wasCut));
    EXPECT_TRUE(wasCut);
    EXPECT_EQ(records.records.size(), (cut - 160) / 64);
    EXPECT_EQ(records.reserved[0], 5);
    EXPECT_FALSE(problem.empty());
  }
  for (size_t cut : {0, 4, 31, 40, 159}) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> bytes = whole.Cut(cut);
    ClearRecords records;
    records.FindOrCreate("left", "over");
    std::string problem;
    EXPECT_FALSE(DecodeClearRecords(bytes.data(), bytes.size(), &records, &problem));
    EXPECT_TRUE(records.records.empty());
    EXPECT_EQ(records.reserved[0], 0);
    EXPECT_FALSE(problem.empty());
  }
  Bytes negative;
  negative.I32(1).I32(-1).Zeros(152);
  ClearRecords records;
  std::string problem;
  EXPECT_FALSE(
      DecodeClearRecords(negative.Get().data(), negative.Get().size(), &records, &problem));
  ASSERT_TRUE(DecodeClearRecords(whole.Get().data(), whole.Get().size(), &records, &problem));
  EXPECT_EQ(records.records.size(), 2u);
}

}  // namespace
}  // namespace koravi
