// The music select's sort of the song table on its seven keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "songs/song_table.h"

namespace koravi {
namespace {

SongTable TableOf(const std::vector<SongEntry>& songs) {
  SongTable table;
  for (size_t i = 0; i < songs.size(); ++i)
    table.entries[i] = std::make_unique<SongEntry>(songs[i]);
  return table;
}

SongEntry Song(std::string title, int32_t level = 1) {
  SongEntry e;
  e.title = std::move(title);
  e.playlevel = level;
  return e;
}

std::vector<std::string> Titles(const SongTable& table, int32_t count) {
  std::vector<std::string> titles;
  for (int32_t i = 0; i < count; ++i) titles.push_back(table.entries[i]->title);
  return titles;
}

TEST(SongSort, TextsCompareAsUnsignedBytesWithPrefixesFirst) {
  SongTable table = TableOf(
      {Song("b"), Song("\x82\xa0"), Song("ab"), Song("a"), Song("B"), Song(""), Song("\x7f")});
  SortSongs(table, kSortTitle, 7);
  EXPECT_EQ(Titles(table, 7),
            (std::vector<std::string>{"", "B", "a", "ab", "b", "\x7f", "\x82\xa0"}));
}

TEST(SongSort, EachKeySortsByItsField) {
  std::vector<SongEntry> songs(4);
  const char* names[] = {"d", "b", "a", "c"};
  const int32_t levels[] = {3, -2, 12, 0};
  for (int i = 0; i < 4; ++i) {
    SongEntry& e = songs[i];
    e.title = std::string("t") + names[i];
    e.artist = std::string("r") + names[(i + 1) % 4];
    e.genre = std::string("g") + names[(i + 2) % 4];
    e.comment = std::string("c") + names[(i + 3) % 4];
    e.folder = std::string("f") + names[(i + 1) % 4];
    e.fileName = std::string("n") + names[(i + 2) % 4];
    e.playlevel = levels[i];
  }
  struct Case {
    int32_t key;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {kSortTitle, {"ta", "tb", "tc", "td"}},
      {kSortArtist, {"tb", "td", "ta", "tc"}},  // artists a..d belong to tb, td, ta, tc
      {kSortGenre, {"td", "tc", "tb", "ta"}},
      {kSortComment, {"tc", "ta", "td", "tb"}},
      {kSortPlaylevel, {"tb", "tc", "td", "ta"}},  // -2, 0, 3, 12
      {kSortFolder, {"tb", "td", "ta", "tc"}},
      {kSortFileName, {"td", "tc", "tb", "ta"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SongTable table = TableOf(songs);
    SortSongs(table, c.key, 4);
    EXPECT_EQ(Titles(table, 4), c.titles);
  }
}

TEST(SongSort, SortsOnlyTheGivenCountAndLeavesOthersAlone) {
  SongTable table = TableOf({Song("c"), Song("b"), Song("a"), Song("0")});
  SortSongs(table, kSortTitle, 3);
  EXPECT_EQ(Titles(table, 4), (std::vector<std::string>{"a", "b", "c", "0"}));
  SortSongs(table, kSortTitle, 1);  // fewer than two: nothing
  SortSongs(table, 99, 4);          // no such key: nothing moves
  EXPECT_EQ(Titles(table, 4), (std::vector<std::string>{"a", "b", "c", "0"}));
}

// Equal keys end where the comb sort's gaps put them (a stable sort would give C D A B).
TEST(SongSort, EqualKeysMoveAsTheGapsSwapThem) {
  SongTable table = TableOf({Song("A", 1), Song("B", 1), Song("C", 0), Song("D", 0)});
  SortSongs(table, kSortPlaylevel, 4);
  EXPECT_EQ(Titles(table, 4), (std::vector<std::string>{"D", "C", "B", "A"}));
}

// Fourteen songs: the first gap is 14 * 10 / 13 = 10, which becomes 11, so the first pass
// swaps songs 0, 1, 2 with 11, 12, 13 and leaves the list ordered. A first gap of 10 would
// give "klmdefghijnBCA".
TEST(SongSort, NineAndTenBecomeElevenInTheGapSequence) {
  const std::string names = "ABCdefghijklmn";
  std::vector<SongEntry> songs;
  for (size_t i = 0; i < names.size(); ++i)
    songs.push_back(Song(names.substr(i, 1), i < 3 ? 1 : 0));
  SongTable table = TableOf(songs);
  SortSongs(table, kSortPlaylevel, 14);
  std::string order;
  for (const std::string& t : Titles(table, 14)) order += t;
  EXPECT_EQ(order, "lmndefghijkABC");
}

// Large lists run through the gap rules (13 -> 11 instead of 10, down to 1): the result is
// ordered for every length.
TEST(SongSort, EveryLengthEndsSorted) {
  for (int32_t n : {2, 3, 9, 12, 13, 14, 15, 100, 512}) {
    SCOPED_TRACE(n);
    std::vector<SongEntry> songs;
    for (int32_t i = 0; i < n; ++i) songs.push_back(Song("x", (i * 7919) % 97 - 40));
    SongTable table = TableOf(songs);
    SortSongs(table, kSortPlaylevel, n);
    for (int32_t i = 1; i < n; ++i) {
      ASSERT_LE(table.entries[i - 1]->playlevel, table.entries[i]->playlevel) << i;
    }
  }
}

}  // namespace
}  // namespace koravi
