// The song table's comb sort: the gap shrinks by 10/13 per pass (9 and 10 become 11, the
// "rule of 11"), and passes go on until one at gap 1 swaps nothing.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "songs/song_table.h"

namespace koravi {
namespace {

// When one text is the beginning of the other, the shorter sorts first: "ab" comes before "abc".
int CompareBytes(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  const int c = common ? std::memcmp(a.data(), b.data(), common) : 0;  // unsigned bytes
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// An unknown key gives null, which SortsAfter answers with false, so the table keeps its order.
const std::string* TextOf(const SongEntry& e, int32_t key) {
  switch (key) {
    case kSortTitle: return &e.title;
    case kSortArtist: return &e.artist;
    case kSortGenre: return &e.genre;
    case kSortComment: return &e.comment;
    case kSortFolder: return &e.folder;
    case kSortFileName: return &e.fileName;
    default: return nullptr;
  }
}

// Strictly greater: equal songs are never swapped, without which the last passes would not end.
bool SortsAfter(const SongEntry& a, const SongEntry& b, int32_t key) {
  if (key == kSortPlaylevel) return a.playlevel > b.playlevel;
  const std::string* x = TextOf(a, key);
  const std::string* y = TextOf(b, key);
  return x && y && CompareBytes(*x, *y) > 0;
}

}  // namespace

// Slots below `count` must all hold an entry, as they are dereferenced unchecked.
void SortSongs(SongTable& table, int32_t key, int32_t count) {
  count = std::min(count, kSongTableSize);
  if (count < 2) return;
  int32_t gap = count;
  for (;;) {
    // For 20 songs the gaps run 15, 11, 8, 6, 4, 3, 2, 1; for 13 the computed 10 is raised to 11.
    gap = gap * 10 / 13;
    if (gap == 0) gap = 1;
    if (gap == 9 || gap == 10) gap = 11;
    bool swapped = false;
    for (int32_t i = 0; i + gap < count; ++i) {
      if (SortsAfter(*table.entries[i], *table.entries[i + gap], key)) {
        std::swap(table.entries[i], table.entries[i + gap]);
        swapped = true;
      }
    }
    if (!swapped && gap < 2) return;
  }
}

}  // namespace koravi
