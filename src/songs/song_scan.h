// Filling the song table from the folders on disk: every music script (*.pms) and Standard
// MIDI File (*.mid, *.midi), any letter case, below a folder, depth first, each sub-folder's
// songs where it stands in its parent's listing. At most 512 songs together; the 513th and
// later are not listed, but counted in the table's leftOut. Folder texts end with a
// backslash, as the rest of the game spells paths; the platform maps them to real paths.
#pragma once
#include <cstdint>
#include <string>

#include "songs/song_table.h"

namespace koravi {

// Hears from a scan at each folder it enters and each header it reads, so that a long scan
// (a folder as large as "/") can show how far it is and be stopped. Answering false stops
// the scan there; the songs found so far stay in the table.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  virtual bool Continue(int32_t foldersEntered, int32_t songsFound) = 0;
};

// Adds the scripts below `folder` (ending with "\") from slot `count` on; returns the new
// count. Entries are created with the folder and file name only.
int32_t ScanSongFolder(SongTable& table, const std::string& folder, int32_t count,
                       ScanProgress* progress = nullptr);
// Scans the current folder and reads each new entry's header (title, genre, artist, comment,
// level; a MIDI file's fields come from its conversion, midi_song.h); with an installed data
// folder (platform::DataFolder) its songs/ follow. Returns the number of songs.
int32_t ScanBootFolder(SongTable& table, ScanProgress* progress = nullptr);
// The same below `path` (written without a trailing backslash).
int32_t ScanListedFolder(SongTable& table, const std::string& path,
                         ScanProgress* progress = nullptr);

}  // namespace koravi
