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
  void Clear() {
    for (auto& e : entries) e.reset();
  }
};

}  // namespace koravi
