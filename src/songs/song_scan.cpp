// Folder scan: music scripts and Standard MIDI Files, side by side. A folder reached twice (through
// a symbolic link that loops back) is scanned only the first time, so a looping tree cannot make
// the scan run forever.
#include "songs/song_scan.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "script/compiler.h"
#include "songs/midi_song.h"

namespace koravi {
namespace {

bool IsScriptName(const std::string& name) {
  if (name.size() <= 4) return false;
  static const char kExtension[] = ".pms";
  for (size_t i = 0; i < 4; ++i) {
    char c = name[name.size() - 4 + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

// A MIDI song's list fields from its conversion with the default part: the title (the file's
// first track name, else the file name), "MIDI", the level the importer estimates, and the
// length and the part in the comment. A file that gives no song keeps its name as the title
// and says why in the comment.
void ReadMidiSongInfo(const std::string& path, SongListInfo* info) {
  const MidiSong song = ConvertMidiSong(path, MidiSongChoice{});
  if (!song.ok) {
    *info = SongListInfo{};
    info->title = path.substr(path.find_last_of("\\/") + 1);
    info->genre = "MIDI";
    info->comment = song.error;
    return;
  }
  ReadSongListInfoText(song.result.script, info);
  info->comment = FormatSongLength(song.result.lengthMs) + "  " + info->comment;
}

struct ScanWalk {
  SongTable& table;
  std::set<std::string> visited;
  ScanProgress* progress;
  int32_t folders = 0;
  int32_t leftOut = 0;  // scripts found once the table was full
  bool stopped = false;
};

int32_t Scan(ScanWalk& walk, const std::string& folder, int32_t count) {
  SongTable& table = walk.table;
  std::error_code error;
  const std::string real =
      std::filesystem::canonical(platform::ResolveGamePath(folder), error).string();
  if (error || !walk.visited.insert(real).second) return count;
  ++walk.folders;
  if (walk.progress != nullptr && !walk.progress->Continue(walk.folders, count)) {
    walk.stopped = true;
    return count;
  }
  for (const platform::DirEntry& entry : platform::ListGameDirectory(folder)) {
    if (walk.stopped) break;
    if (entry.isDirectory) {
      count = Scan(walk, folder + entry.name + "\\", count);
      continue;  // a folder is never a song itself, whatever its name ends with
    }
    // A FIFO, a device or a dangling link named like a script is no song: opening one
    // could wait forever or read without end.
    if (!entry.isRegularFile || !(IsScriptName(entry.name) || IsMidiSongName(entry.name))) continue;
    // A full table still counts what it leaves out, so the player can be told.
    if (count >= kSongTableSize) {
      ++walk.leftOut;
      continue;
    }
    auto song = std::make_unique<SongEntry>();
    song->title.clear();  // empty until the header is read
    song->folder = folder;
    song->fileName = entry.name;
    table.entries[count] = std::move(song);
    ++count;
  }
  return count;
}

// The songs below each folder in turn (a folder reached again is not scanned twice), then
// their headers.
int32_t ScanAndRead(SongTable& table, const std::vector<std::string>& folders,
                    ScanProgress* progress) {
  ScanWalk walk{table, {}, progress};
  int32_t count = 0;
  for (const std::string& folder : folders) {
    if (!walk.stopped) count = Scan(walk, folder, count);
  }
  table.leftOut = walk.leftOut;
  // A walk stopped early still lists what it found (at most a table's worth of headers);
  // stopped again while the headers are read, it keeps the songs read so far.
  const bool ask = !walk.stopped;
  for (int32_t i = 0; i < count; ++i) {
    if (ask && progress != nullptr && !progress->Continue(walk.folders, i)) {
      count = i;
      break;
    }
    SongEntry& e = *table.entries[i];
    SongListInfo info;
    if (IsMidiSongName(e.fileName)) {
      ReadMidiSongInfo(e.folder + e.fileName, &info);
    } else {
      ReadSongListInfo(e.folder + e.fileName, &info);
    }
    e.playlevel = info.playlevel;
    e.title = info.title;
    e.genre = info.genre;
    e.artist = info.artist;
    e.comment = info.comment;
  }
  return count;
}

}  // namespace

int32_t ScanSongFolder(SongTable& table, const std::string& folder, int32_t count,
                       ScanProgress* progress) {
  ScanWalk walk{table, {}, progress};
  count = Scan(walk, folder, count);
  table.leftOut = walk.leftOut;
  return count;
}

int32_t ScanBootFolder(SongTable& table, ScanProgress* progress) {
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).string();
  if (error) return 0;
  // Game paths are Shift-JIS; a folder name that has no Shift-JIS spelling (say "josé") is
  // reached through the relative form instead, since the game never leaves this folder.
  // Nor can a name holding a backslash: game paths would split it into two folders.
  const std::string sjis = platform::Utf8ToSjis(here);
  const bool relative = platform::SjisToUtf8(sjis) != here || here.find('\\') != std::string::npos;
  std::vector<std::string> folders{relative ? ".\\" : sjis + "\\"};
  // The installed songs follow the player's own. An install path with no Shift-JIS spelling
  // (or a backslash in a name) cannot be named in a game path, so its songs could not be
  // opened: they are left out.
  const std::string data = platform::DataFolder();
  const std::string dataSjis = platform::Utf8ToSjis(data);
  if (!data.empty() && platform::SjisToUtf8(dataSjis) == data &&
      data.find('\\') == std::string::npos)
    folders.push_back(dataSjis + "\\songs\\");
  return ScanAndRead(table, folders, progress);
}

int32_t ScanListedFolder(SongTable& table, const std::string& path, ScanProgress* progress) {
  return ScanAndRead(table, {path + "\\"}, progress);
}

}  // namespace koravi
