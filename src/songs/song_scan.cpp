// Folder scan. A folder reached twice (through a symbolic link that loops back) is scanned
// only the first time, so a looping tree cannot make the scan run forever.
#include "songs/song_scan.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "platform/files.h"
#include "script/compiler.h"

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

int32_t Scan(SongTable& table, const std::string& folder, int32_t count,
             std::set<std::string>* visited) {
  std::error_code error;
  const std::string real =
      std::filesystem::canonical(platform::ResolveGamePath(folder), error).string();
  if (error || !visited->insert(real).second) return count;
  for (const platform::DirEntry& entry : platform::ListGameDirectory(folder)) {
    if (count >= kSongTableSize) break;
    if (entry.isDirectory) {
      count = Scan(table, folder + entry.name + "\\", count, visited);
      continue;  // a folder is never a song itself, whatever its name ends with
    }
    // A FIFO, a device or a dangling link named like a script is no song: opening one
    // could wait forever or read without end.
    if (!entry.isRegularFile || !IsScriptName(entry.name)) continue;
    auto song = std::make_unique<SongEntry>();
    song->title.clear();  // empty until the header is read
    song->folder = folder;
    song->fileName = entry.name;
    table.entries[count] = std::move(song);
    ++count;
  }
  return count;
}

int32_t ScanAndRead(SongTable& table, const std::string& folder) {
  const int32_t count = ScanSongFolder(table, folder, 0);
  for (int32_t i = 0; i < count; ++i) {
    SongEntry& e = *table.entries[i];
    SongListInfo info;
    ReadSongListInfo(e.folder + e.fileName, &info);
    e.playlevel = info.playlevel;
    e.title = info.title;
    e.genre = info.genre;
    e.artist = info.artist;
    e.comment = info.comment;
  }
  return count;
}

}  // namespace

int32_t ScanSongFolder(SongTable& table, const std::string& folder, int32_t count) {
  std::set<std::string> visited;
  return Scan(table, folder, count, &visited);
}

int32_t ScanBootFolder(SongTable& table) {
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).string();
  if (error) return 0;
  // Game paths are Shift-JIS; a folder name that has no Shift-JIS spelling (say "josé") is
  // reached through the relative form instead, since the game never leaves this folder.
  const std::string sjis = platform::Utf8ToSjis(here);
  if (platform::SjisToUtf8(sjis) != here) return ScanAndRead(table, ".\\");
  return ScanAndRead(table, sjis + "\\");
}

int32_t ScanListedFolder(SongTable& table, const std::string& path) {
  return ScanAndRead(table, path + "\\");
}

}  // namespace koravi
