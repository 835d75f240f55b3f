// The play history: adding, pruning, the ranking built from it, and ranking.dat's bytes.
#include "records/play_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/day_number.h"
#include "records/record_bytes.h"

namespace koravi {
namespace {

using testing::Bytes;

// Titles come out front first, so the newest play leads when entries went in through Add.
std::vector<std::string> Titles(const PlayHistory& h) {
  std::vector<std::string> out;
  for (const PlayHistoryEntry& e : h.Entries()) out.push_back(e.title);
  return out;
}

// Keeps the order BuildRanking chose, so comparing the result checks the sorting and the counts
// together.
std::vector<std::pair<std::string, int32_t>> Ranked(const PlayHistory& h) {
  std::vector<std::pair<std::string, int32_t>> out;
  for (const RankingItem& item : BuildRanking(h)) out.emplace_back(item.title, item.count);
  return out;
}

// With songs 0 to 255 added, the history is full and song 0 sits at the back. Adding song 256
// drops song 0, which leaves song 1 as the oldest.
TEST(PlayHistory, AddsAtTheFrontAndThe257thPlayPushesOutTheOldest) {
  PlayHistory h;
  // These plays all share date 10, so the later drop depends on the number of entries and not on
  // their age.
  for (int32_t i = 0; i < 256; ++i) h.Add("song " + std::to_string(i), 10);
  ASSERT_EQ(h.Entries().size(), 256u);
  EXPECT_EQ(h.Entries().back().title, "song 0");
  h.Add("song 256", 11);
  ASSERT_EQ(h.Entries().size(), 256u);
  EXPECT_EQ(h.Entries().front().title, "song 256");
  EXPECT_EQ(h.Entries().front().date, 11);
  // Add takes no flag and stores 0; a different value gets in only through Append or a decoded
  // file.
  EXPECT_EQ(h.Entries().front().flag, 0);
  EXPECT_EQ(h.Entries().back().title, "song 1");
}

TEST(PlayHistory, PruneDropsFifteenDaysAndOlderFromTheBack) {
  const int32_t today = DayNumber(1, 5);
  PlayHistory h;
  // Oldest play first, because Add puts each one in front and Prune starts at the back. From
  // January 5, December 21 is 10 days to the 31st plus 5, so 15 and dropped; December 22 is 14 and
  // stays.
  h.Add("15 days", DayNumber(12, 21));
  h.Add("14 days", DayNumber(12, 22));
  h.Add("new year's eve", DayNumber(12, 31));  // 5 days old on January 5
  h.Add("today", today);
  h.Prune(today);
  EXPECT_EQ(Titles(h), (std::vector<std::string>{"today", "new year's eve", "14 days"}));
}

// Prune walks from the back only: an old entry in front of a young one stays.
TEST(PlayHistory, PruneStopsAtTheFirstYoungEntryFromTheBack) {
  // Append adds at the back and keeps the order given, which lets the test build a history whose
  // dates are out of order. On March 2 both January 1 entries are 61 days old and the March 1
  // entry is 1 day old, so only the one behind it goes.
  PlayHistory h;
  h.Append({"old but in front", 0, DayNumber(1, 1)});
  h.Append({"young", 0, DayNumber(3, 1)});
  h.Append({"old at the back", 0, DayNumber(1, 1)});
  h.Prune(DayNumber(3, 2));
  EXPECT_EQ(Titles(h), (std::vector<std::string>{"old but in front", "young"}));
}

TEST(Ranking, MostPlayedFirstAndTiesByTheMostRecentPlay) {
  PlayHistory h;
  // A and B both reach 3 plays. B is ahead because its latest play is nearer the front of the
  // history.
  for (const char* t : {"A", "B", "A", "B", "C", "A", "B"}) h.Add(t, 0);  // B played last
  EXPECT_EQ(Ranked(h),
            (std::vector<std::pair<std::string, int32_t>>{{"B", 3}, {"A", 3}, {"C", 1}}));
  // Three more plays lift C from 1 to 4 and past both others, while B and A keep their order from
  // the tie.
  h.Add("C", 0);
  h.Add("C", 0);
  h.Add("C", 0);
  EXPECT_EQ(Ranked(h),
            (std::vector<std::pair<std::string, int32_t>>{{"C", 4}, {"B", 3}, {"A", 3}}));
  EXPECT_TRUE(BuildRanking(PlayHistory{}).empty());
}

// The header is 32 bytes: a leading 1, the number of titles, the number of entries and 20 zero
// bytes.
TEST(RankingFile, EmptyHistoryIsTheHeaderAlone) {
  EXPECT_EQ(EncodePlayHistory(PlayHistory{}), Bytes().I32(1).I32(0).I32(0).Zeros(20).Get());
}

// Titles sorted as unsigned bytes, a prefix first, one copy per distinct title; entries
// newest first with their title's number. Songs with the same title share one.
TEST(RankingFile, LayoutByteForByte) {
  // Four distinct titles serve five entries. Sorted, they are numbered "" 0, "bet" 1, "beta" 2 and
  // the Shift-JIS one 3, so both "beta" entries store 2. Each entry is three numbers: title
  // number, flag, date.
  PlayHistory h;
  h.Append({"beta", 0, 40});
  h.Append({"\x82\xa0", 7, 41});  // Shift-JIS: sorts after ASCII as an unsigned byte
  h.Append({"", 0, 42});
  h.Append({"bet", 0, 43});
  h.Append({"beta", 0, 44});
  const std::vector<uint8_t> expected = Bytes()
                                            .I32(1)
                                            .I32(4)
                                            .I32(5)
                                            .Zeros(20)
                                            .Str("")
                                            .Str("bet")
                                            .Str("beta")
                                            .Str("\x82\xa0")
                                            .I32(2)
                                            .I32(0)
                                            .I32(40)
                                            .I32(3)
                                            .I32(7)
                                            .I32(41)
                                            .I32(0)
                                            .I32(0)
                                            .I32(42)
                                            .I32(1)
                                            .I32(0)
                                            .I32(43)
                                            .I32(2)
                                            .I32(0)
                                            .I32(44)
                                            .Get();
  EXPECT_EQ(EncodePlayHistory(h), expected);

  // Decoding must give back the same front-to-back order, with each title number turned into its
  // text again.
  PlayHistory back;
  std::string problem;
  ASSERT_TRUE(DecodePlayHistory(expected.data(), expected.size(), &back, &problem)) << problem;
  EXPECT_EQ(Titles(back), Titles(h));
  // The flag 7 was set through Append and has to survive the round trip.
  EXPECT_EQ(back.Entries()[1].flag, 7);
  EXPECT_EQ(back.Entries()[4].date, 44);
}

// Two titles make 0 and 1 the valid numbers, so the entries with -1 and 2 are dropped while
// decoding still succeeds. The other two keep their file order: title 1, cut from 200 to 127
// characters, then title 0.
TEST(RankingFile, BadIndicesAreSkippedAndLongTitlesCut) {
  const std::string longTitle(200, 'x');
  const Bytes file = Bytes()
                         .I32(99)
                         .I32(2)
                         .I32(4)
                         .Zeros(20)  // the first value is not checked
                         .Str("a")
                         .Str(longTitle)
                         .I32(-1)
                         .I32(0)
                         .I32(1)
                         .I32(1)
                         .I32(0)
                         .I32(2)
                         .I32(2)
                         .I32(0)
                         .I32(3)
                         .I32(0)
                         .I32(0)
                         .I32(4);
  PlayHistory h;
  std::string problem;
  ASSERT_TRUE(DecodePlayHistory(file.Get().data(), file.Get().size(), &h, &problem));
  EXPECT_EQ(Titles(h), (std::vector<std::string>{std::string(127, 'x'), "a"}));
}

// A file cut anywhere inside the header or a title, or with a negative count, is damaged:
// nothing of it is used. Cut inside an entry, the entries before the cut are kept.
TEST(RankingFile, TruncatedOrNegativeFilesAreDamaged) {
  // The header takes 32 bytes, "ab" and "c" with their terminators 5 more, and two 12-byte entries
  // bring the file to 61.
  const Bytes whole = Bytes()
                          .I32(1)
                          .I32(2)
                          .I32(2)
                          .Zeros(20)
                          .Str("ab")
                          .Str("c")
                          .I32(0)
                          .I32(0)
                          .I32(5)
                          .I32(1)
                          .I32(0)
                          .I32(6);
  // The first entry ends at 49, so cuts at 37, 40 and 48 keep nothing. A cut at 60 loses just the
  // last byte of the second entry and keeps the first.
  for (size_t cut : {37, 40, 48, 60}) {  // inside the entries, which start at 37
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> bytes = whole.Cut(cut);
    PlayHistory h;
    std::string problem;
    // Starts false, so a true afterwards must come from the decoder.
    bool wasCut = false;
    EXPECT_FALSE(DecodePlayHistory(bytes.data(), bytes.size(), &h, &problem, &wasCut));
    EXPECT_TRUE(wasCut);
    EXPECT_EQ(h.Entries().size(), cut == 60 ? 1u : 0u);
    EXPECT_FALSE(problem.empty());
  }
  // 0, 3 and 31 end inside the header, 32 right after it, 34 before the terminator of "ab", 35
  // before the second title and 36 before the terminator of "c".
  const size_t cuts[] = {0, 3, 31, 32, 34, 35, 36};
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> bytes = whole.Cut(cut);
    PlayHistory h;
    // An entry already in the history shows that a failed decode empties the target instead of
    // leaving the old contents.
    h.Add("left over", 0);
    std::string problem;
    EXPECT_FALSE(DecodePlayHistory(bytes.data(), bytes.size(), &h, &problem));
    EXPECT_TRUE(h.Entries().empty());
    EXPECT_FALSE(problem.empty());
  }
  // Both headers are a full 32 bytes, so the negative count alone makes them fail: the title count
  // in the first, the entry count in the second.
  for (const Bytes& bad :
       {Bytes().I32(1).I32(-1).I32(0).Zeros(20), Bytes().I32(1).I32(0).I32(-5).Zeros(20)}) {
    PlayHistory h;
    std::string problem;
    EXPECT_FALSE(DecodePlayHistory(bad.Get().data(), bad.Get().size(), &h, &problem));
  }
  // The uncut file decodes, which ties the failures above to the cuts and not to the bytes
  // themselves.
  PlayHistory h;
  std::string problem;
  EXPECT_TRUE(DecodePlayHistory(whole.Get().data(), whole.Get().size(), &h, &problem));
  EXPECT_EQ(h.Entries().size(), 2u);
}

}  // namespace
}  // namespace koravi
