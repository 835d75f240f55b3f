// Game paths on Linux. Scripts, skins and fixed names spell paths the Windows way: "\" as
// the separator, any letter case, names in Shift-JIS. These helpers map such a path to a real
// file: "\" becomes "/", names are converted to the file system's UTF-8, and a name that is
// not found as written is looked up case-insensitively, component by component.
//
// Every file from outside is opened through OpenInputFile (or a reader built on it): the
// open never waits (a FIFO would block until a writer came), anything but a regular file is
// refused before a byte is read (FIFOs, devices, folders, sockets), and each kind of file has
// a size it may not pass, so a sparse or endless file cannot take the memory. A symbolic link
// to a regular file is read like the file (players link song folders in).
//
// Every write goes through SaveFileReplacing: a temporary file renamed over the name, so a
// half-written file never stands under the real name and a link there is replaced, never
// written through. The error log appends, but only to a regular file of its own name.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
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
// reads as Windows did: a CR before a LF is dropped. Only a regular file is opened (a FIFO is
// never waited on, a link never written through); the game's saves use SaveFileReplacing.
// The working folder's real file for a game path, never the installed data's: where a save
// of that name goes.
std::string ResolveGamePathForSaving(std::string_view sjisPath);
FILE* OpenGameFile(std::string_view sjisPath, const char* mode);
bool GameFileExists(std::string_view sjisPath);
// The largest file the game reads whole: far beyond any script, skin or list.
constexpr size_t kMaxGameFileBytes = size_t{64} << 20;
// Whole file; CR LF -> LF when `textMode`. False when it cannot be read, is not a regular
// file (a folder, a FIFO, a device such as /dev/zero: never waited on, never read without
// end) or is larger than kMaxGameFileBytes (the cap of FileKind::kScript).
[[nodiscard]] bool ReadGameFile(std::string_view sjisPath, std::string* out, bool textMode);
// The first `maxBytes` bytes of a regular file (all of a shorter one), for readers that need
// only its head; the same refusals as ReadGameFile, except that a larger file is not one.
[[nodiscard]] bool ReadGameFileHead(std::string_view sjisPath, std::string* out, bool textMode,
                                    size_t maxBytes);

// What a file is, for the largest size it may have.
enum class FileKind : int32_t {
  kScript,       // music scripts, skin files, song documents, path.txt: text read whole
  kImage,        // bitmaps
  kWave,         // key sounds, each; a song's waves together are capped by kMaxSongWaveBytes
  kSettings,     // option.dat
  kRecords,      // clear.dat, ranking.dat
  kArchive,      // packed archives: never read whole, only their table and one member
  kMidi,         // Standard MIDI Files for the importer
  kAnyResource,  // what a tool reads through the resource reader for any kind
  kCount,
};
uint64_t MaxFileBytes(FileKind kind);
// All the waves of one song together.
constexpr uint64_t kMaxSongWaveBytes = uint64_t{256} << 20;

enum class OpenResult : int32_t { kOk, kMissing, kNotRegular, kTooLarge, kFailed };
// "is not there", "is not a regular file", "is larger than 64 MiB" (for `kind`), "cannot
// be read: <why>" — to follow a file's name in a log line.
std::string DescribeOpenResult(OpenResult result, FileKind kind, int err = 0);

// A regular file open for reading, with its size; closed when the object goes.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int Fd() const { return fd_; }
  uint64_t Size() const { return size_; }
  int Error() const { return error_; }  // errno of the last failed Open, else 0
  // The descriptor, now the caller's to close.
  int Release();
  void Close();

 private:
  friend OpenResult OpenInputFileUpTo(const std::string&, uint64_t, InputFile*);
  int fd_ = -1;
  uint64_t size_ = 0;
  int error_ = 0;
};

// Opens `realPath` (a real path, links followed) for reading: never blocks, refuses what is
// not a regular file (kNotRegular) and a file larger than MaxFileBytes(kind) (kTooLarge).
// The descriptor is blocking again once it is known to be a regular file.
OpenResult OpenInputFile(const std::string& realPath, FileKind kind, InputFile* file);
// The same with a limit of its own (UINT64_MAX: none, for a reader of the head alone).
OpenResult OpenInputFileUpTo(const std::string& realPath, uint64_t maxBytes, InputFile* file);
// The whole file into `out` (emptied on failure); the same refusals. kFailed for a read
// error or a file that changed its size under the read.
OpenResult ReadInputFile(const std::string& realPath, FileKind kind, std::vector<uint8_t>* out);
OpenResult ReadInputFile(const std::string& realPath, FileKind kind, std::string* out);
// The first `maxBytes` bytes (all of a shorter file): a larger file is not refused.
OpenResult ReadInputFileHead(const std::string& realPath, size_t maxBytes, std::string* out);
// The file as a stdio stream for binary reading ("rb"), or null with `*result` saying why.
FILE* OpenInputStream(const std::string& realPath, FileKind kind, OpenResult* result);

// Whether files can be made in `folder` (a real path): a temporary file is created there and
// removed again, through the save calls (so a fault test can say no). False with `*error`
// ("create: Read-only file system") when it cannot.
bool FolderTakesSaves(const std::string& folder, std::string* error);
// Copies the regular file at `from` to `to` by replacement (as SaveFileReplacing); false with
// `*error` when it cannot be read or written.
bool CopyFileReplacing(const std::string& from, const std::string& to, FileKind kind,
                       std::string* error);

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

// Writes a file that a tool was told to make (an output named on its command line). A name
// that stands for anything but a regular file is refused before anything is made: a link
// ("is a symbolic link"; its target is never written, the link never replaced), a folder
// ("is a folder"), a FIFO, a device or a socket ("is not a regular file"). Otherwise as
// SaveFileReplacing, whose failures it returns.
bool SaveOutputFile(const std::string& path, const void* data, size_t size, std::string* error,
                    const FileSaveOps& ops = DefaultFileSaveOps());

std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace koravi::platform
