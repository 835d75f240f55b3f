// The song table: 512 slots for the songs found by a folder scan, and how many of them form
// the current list. Slots past the count may still hold entries of an earlier, longer scan;
// they are reused by later scans and freed when the table goes.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace koravi {

struct SongEntry {
  int32_t playlevel = 1;
  std::string genre;
  std::string title = "no title";
  std::string artist;
  std::string comment;
  std::string folder;    // ends with a backslash
  std::string fileName;  // within folder
};

constexpr int32_t kSongTableSize = 512;

struct SongTable {
  std::array<std::unique_ptr<SongEntry>, kSongTableSize> entries;
  // Scripts the last scan found after the table was full: counted, not listed.
  int32_t leftOut = 0;
  void Clear() {
    for (auto& e : entries) e.reset();
    leftOut = 0;
  }
};

// Sort keys of the music select, all ascending: texts byte by byte as unsigned bytes (a
// prefix before the longer text), the level as a signed number.
enum SongSortKey : int32_t {
  kSortTitle = 1,
  kSortArtist = 2,
  kSortGenre = 3,
  kSortComment = 4,
  kSortPlaylevel = 5,
  kSortFolder = 6,
  kSortFileName = 7,
};

// Comb sort of the first `count` slots by `key` (slots must hold entries). Not stable;
// another key leaves the order as it is.
void SortSongs(SongTable& table, int32_t key, int32_t count);

}  // namespace koravi
