// Game paths on Linux. Scripts, skins and fixed names spell paths the Windows way: "\" as
// the separator, any letter case, names in Shift-JIS. These helpers map such a path to a real
// file: "\" becomes "/", names are converted to the file system's UTF-8, and a name that is
// not found as written is looked up case-insensitively, component by component.
//
// Saved state (option.dat, clear.dat, ranking.dat) is written with SaveFileReplacing, which
// never leaves a half-written file under the real name.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace koravi::platform {

// The folder of the installed game data (image/, skin/, songs/), for a working folder that
// holds none of its own: a relative game path that names nothing in the working folder is
// looked up there. Empty, the default, when the working folder is a whole game folder. Set
// once at start-up, before anything is read.
void SetDataFolder(const std::string& folder);
const std::string& DataFolder();

// The real path for a game path (relative paths are taken from the current folder, then from
// the data folder). When nothing matches, the mapped path as written is returned, so a create
// still works.
std::string ResolveGamePath(std::string_view sjisPath);

// fopen on the resolved path; a mode that writes always means the working folder's file. Text mode
// reads as Windows did: a CR before a LF is dropped.
FILE* OpenGameFile(std::string_view sjisPath, const char* mode);
bool GameFileExists(std::string_view sjisPath);
// The largest file the game reads whole: far beyond any script, skin or list.
constexpr size_t kMaxGameFileBytes = size_t{64} << 20;
// Whole file; CR LF -> LF when `textMode`. False when it cannot be read, is not a regular
// file (a folder, a FIFO, a device such as /dev/zero: never waited on, never read without
// end) or is larger than kMaxGameFileBytes.
[[nodiscard]] bool ReadGameFile(std::string_view sjisPath, std::string* out, bool textMode);
// The first `maxBytes` bytes of a regular file (all of a shorter one), for readers that need
// only its head; the same refusals as ReadGameFile, except that a larger file is not one.
[[nodiscard]] bool ReadGameFileHead(std::string_view sjisPath, std::string* out, bool textMode,
                                    size_t maxBytes);

struct DirEntry {
  std::string name;  // Shift-JIS
  bool isDirectory = false;
  bool isRegularFile = false;  // false for folders, FIFOs, sockets, devices and broken links
};
// Entries of a folder (no "." or ".."), sorted by name bytes; empty when it cannot be read.
std::vector<DirEntry> ListGameDirectory(std::string_view sjisPath);

// The system calls a save makes, one per step, so that a test can fail any of them.
struct FileSaveOps {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, const void* data, size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;
};
// The real calls.
const FileSaveOps& SystemFileSaveOps();
// The calls that saves made without naming theirs use: the real ones, unless a fault test
// has put others in with UseFileSaveOps (null puts the real ones back). The object must
// outlive its use.
const FileSaveOps& DefaultFileSaveOps();
void UseFileSaveOps(const FileSaveOps* ops);

// Replaces the file at `path` (a real path, not a game path) with `size` bytes: they go to a
// new temporary file in the same folder, which is flushed to the disk and then renamed over
// `path`. Whatever step fails (creating, writing, a full disk, flushing, closing, renaming)
// or if the process dies on the way, the file that was at `path` stays whole and unchanged.
// A failure removes the temporary file and returns false with `*error` saying which step
// failed and why ("write: No space left on device").
bool SaveFileReplacing(const std::string& path, const void* data, size_t size, std::string* error,
                       const FileSaveOps& ops = DefaultFileSaveOps());

std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace koravi::platform
