// Filling the song table from the folders on disk: every music script (*.pms, any letter
// case) below a folder, depth first, each sub-folder's songs where it stands in its parent's
// listing. At most 512 songs; the 513th and later are not listed. Folder texts end with a
// backslash, as the rest of the game spells paths; the platform maps them to real paths.
#pragma once
#include <cstdint>
#include <string>

#include "songs/song_table.h"

namespace koravi {

// Adds the scripts below `folder` (ending with "\") from slot `count` on; returns the new
// count. Entries are created with the folder and file name only.
int32_t ScanSongFolder(SongTable& table, const std::string& folder, int32_t count);
// Scans the current folder and reads each new entry's header (title, genre, artist, comment,
// level). Returns the number of songs.
int32_t ScanBootFolder(SongTable& table);
// The same below `path` (written without a trailing backslash).
int32_t ScanListedFolder(SongTable& table, const std::string& path);

}  // namespace koravi
