// Windows-style game paths on a case-sensitive UTF-8 file system. Lookups convert each
// Shift-JIS component once and fall back to a case-insensitive scan of the folder only when
// the exact name is missing, so the common case costs one stat.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>
#include <cerrno>
#include <cstring>

namespace koravi::platform {
namespace {

std::string Convert(std::string_view in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.resize(in.size() * 4 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) break;  // cannot happen with 4x room; stop rather than loop
    // A byte the table does not know is kept as it is, so nothing is silently dropped.
    if (dstLeft == 0) break;
    *dst++ = *src++;
    --dstLeft;
    --srcLeft;
  }
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Finds `name` in `dir` ignoring ASCII letter case; empty when absent.
std::string FindCaseInsensitive(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::string Failure(const char* step, int err) {
  return std::string(step) + ": " + std::strerror(err);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A fresh name beside `path`; O_EXCL makes sure no other file (or link) is reused.
int CreateTemporary(const std::string& path, const FileSaveOps& ops, std::string* tmpPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tmpPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ops.open(tmpPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, const void* data, size_t size, const FileSaveOps& ops) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ops.write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;  // no progress: the disk took nothing more
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Makes the rename itself durable. Some file systems cannot sync a folder; the new file is in
// place either way, so this is best effort.
void SyncFolder(const std::string& path) {
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

}  // namespace

const FileSaveOps& SystemFileSaveOps() {
  static const FileSaveOps ops{
      [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      [](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](int fd) { return ::close(fd); },
      [](const char* from, const char* to) { return ::rename(from, to); },
  };
  return ops;
}

namespace {
std::atomic<const FileSaveOps*> g_saveOps{nullptr};
}  // namespace

const FileSaveOps& DefaultFileSaveOps() {
  const FileSaveOps* ops = g_saveOps.load();
  return ops ? *ops : SystemFileSaveOps();
}

void UseFileSaveOps(const FileSaveOps* ops) { g_saveOps.store(ops); }

bool SaveFileReplacing(const std::string& path, const void* data, size_t size, std::string* error,
                       const FileSaveOps& ops) {
  std::string tmp;
  const int fd = CreateTemporary(path, ops, &tmp);
  if (fd < 0) {
    *error = Failure("create", errno);
    return false;
  }
  // The new file keeps the permissions the player gave the old one (a link's own bits say
  // nothing: it is replaced, its target untouched).
  struct stat old;
  if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  const char* step = nullptr;
  if (!WriteAll(fd, data, size, ops)) {
    step = "write";
  } else if (ops.fsync(fd) != 0) {
    step = "flush";
  }
  int err = errno;
  if (ops.close(fd) != 0 && step == nullptr) {
    step = "close";  // delayed write errors surface here on some file systems
    err = errno;
  }
  if (step == nullptr && ops.rename(tmp.c_str(), path.c_str()) != 0) {
    step = "rename";
    err = errno;
  }
  if (step != nullptr) {
    ::unlink(tmp.c_str());
    *error = Failure(step, err);
    return false;
  }
  SyncFolder(path);
  return true;
}

bool SaveOutputFile(const std::string& path, const void* data, size_t size, std::string* error,
                    const FileSaveOps& ops) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    *error = S_ISLNK(st.st_mode)   ? "is a symbolic link"
             : S_ISDIR(st.st_mode) ? "is a folder"
                                   : "is not a regular file";
    return false;
  }
  return SaveFileReplacing(path, data, size, error, ops);
}

std::string SjisToUtf8(std::string_view sjis) {
  return IsAscii(sjis) ? std::string(sjis) : Convert(sjis, "UTF-8", "CP932");
}

std::string Utf8ToSjis(std::string_view utf8) {
  return IsAscii(utf8) ? std::string(utf8) : Convert(utf8, "CP932", "UTF-8");
}

namespace {

std::string& DataFolderStorage() {
  static std::string folder;
  return folder;
}

// A path already in the file system's spelling ("/" separators, UTF-8), with the case of
// each component that is not found as written repaired; as written when nothing matches.
std::string ResolveMappedPath(const std::string& path) {
  if (path.empty() || Exists(path)) return path;

  // Walk the components, repairing the case of each one that is not found as written.
  std::string resolved;
  size_t pos = 0;
  if (path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;
    std::string candidate =
        resolved.empty() || resolved == "/" ? resolved + part : resolved + "/" + part;
    if (part != "." && part != ".." && !Exists(candidate)) {
      std::string dir = resolved.empty() ? "." : resolved;
      std::string real = FindCaseInsensitive(dir, part);
      if (real.empty()) return path;
      candidate = resolved.empty() || resolved == "/" ? resolved + real : resolved + "/" + real;
    }
    resolved = candidate;
  }
  return resolved;
}

std::string MapGamePath(std::string_view sjisPath) {
  std::string path = SjisToUtf8(sjisPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The working folder's file for a game path, without looking into the data folder: where a
// file is created.
std::string ResolveForWriting(std::string_view sjisPath) {
  return ResolveMappedPath(MapGamePath(sjisPath));
}

}  // namespace

void SetDataFolder(const std::string& folder) {
  DataFolderStorage() =
      folder.empty() || folder.back() != '/' ? folder : folder.substr(0, folder.size() - 1);
}

const std::string& DataFolder() { return DataFolderStorage(); }

std::string ResolveGamePathForSaving(std::string_view sjisPath) {
  return ResolveForWriting(sjisPath);
}

std::string ResolveGamePath(std::string_view sjisPath) {
  const std::string path = MapGamePath(sjisPath);
  const std::string here = ResolveMappedPath(path);
  const std::string& data = DataFolderStorage();
  if (data.empty() || path.empty() || path[0] == '/' || Exists(here)) return here;
  const std::string installed = ResolveMappedPath(data + "/" + path);
  return Exists(installed) ? installed : here;
}

bool GameFileExists(std::string_view sjisPath) { return Exists(ResolveGamePath(sjisPath)); }

namespace {

struct KindLimit {
  FileKind kind;
  uint64_t maxBytes;
};
// Far beyond any honest file of each kind, far below what would hurt the machine.
constexpr KindLimit kKindLimits[] = {
    {FileKind::kScript, kMaxGameFileBytes},
    {FileKind::kImage, uint64_t{64} << 20},      // a 4096 x 4096 bitmap of 32-bit pixels
    {FileKind::kWave, uint64_t{64} << 20},       // six minutes of 44.1 kHz 16-bit stereo
    {FileKind::kSettings, uint64_t{1} << 20},    // option.dat is 672 bytes
    {FileKind::kRecords, uint64_t{64} << 20},    // a million clear records
    {FileKind::kArchive, uint64_t{UINT32_MAX}},  // 32-bit offsets; never read whole
    {FileKind::kMidi, uint64_t{64} << 20},
    {FileKind::kAnyResource, uint64_t{256} << 20},
};
static_assert(std::size(kKindLimits) == static_cast<size_t>(FileKind::kCount),
              "one limit for every kind of file");

int ReadOnlyFlags() { return O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC; }

OpenResult ResultOfOpenError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return OpenResult::kMissing;
    case ENXIO:  // a FIFO without a reader, a device without its hardware
    case ELOOP:  // a link where none may be followed
    case EISDIR: return OpenResult::kNotRegular;
    default: return OpenResult::kFailed;
  }
}

// Reads up to `limit` bytes from an open regular file.
template <typename Buffer>
bool ReadUpTo(int fd, uint64_t limit, Buffer* out) {
  char buf[65536];
  while (out->size() < limit) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof(buf), limit - out->size()));
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    out->insert(out->end(), buf, buf + n);
  }
  return true;
}

template <typename Buffer>
OpenResult ReadWhole(const std::string& realPath, FileKind kind, Buffer* out) {
  out->clear();
  InputFile file;
  const OpenResult opened = OpenInputFile(realPath, kind, &file);
  if (opened != OpenResult::kOk) return opened;
  try {
    out->reserve(static_cast<size_t>(file.Size()));
  } catch (const std::bad_alloc&) {
    return OpenResult::kTooLarge;
  }
  // A file that grows while it is read is cut at the size it had when opened.
  if (!ReadUpTo(file.Fd(), file.Size(), out) || out->size() != file.Size()) {
    out->clear();
    return OpenResult::kFailed;
  }
  return OpenResult::kOk;
}

void FoldLineEnds(std::string* out) {
  // Windows text mode: CR LF reads as LF; a lone CR stays.
  size_t w = 0;
  for (size_t r = 0; r < out->size(); ++r) {
    if ((*out)[r] == '\r' && r + 1 < out->size() && (*out)[r + 1] == '\n') continue;
    (*out)[w++] = (*out)[r];
  }
  out->resize(w);
}

}  // namespace

uint64_t MaxFileBytes(FileKind kind) {
  for (const KindLimit& limit : kKindLimits)
    if (limit.kind == kind) return limit.maxBytes;
  return 0;
}

std::string DescribeOpenResult(OpenResult result, FileKind kind, int err) {
  switch (result) {
    case OpenResult::kOk: return "was read";
    case OpenResult::kMissing: return "is not there";
    case OpenResult::kNotRegular: return "is not a regular file";
    case OpenResult::kTooLarge:
      return "is larger than " + std::to_string(MaxFileBytes(kind) >> 20) + " MiB";
    case OpenResult::kFailed: break;
  }
  return err != 0 ? std::string("cannot be read: ") + std::strerror(err) : "cannot be read";
}

InputFile::~InputFile() { Close(); }

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), error_(other.error_) {
  other.fd_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    size_ = other.size_;
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

int InputFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

OpenResult OpenInputFile(const std::string& realPath, FileKind kind, InputFile* file) {
  return OpenInputFileUpTo(realPath, MaxFileBytes(kind), file);
}

OpenResult OpenInputFileUpTo(const std::string& realPath, uint64_t maxBytes, InputFile* file) {
  file->Close();
  file->error_ = 0;
  // Asked first, so that not even the open of a device (which may do something) happens;
  // asked again on the descriptor, for a name that was changed in between.
  struct stat st;
  if (::stat(realPath.c_str(), &st) != 0) {
    file->error_ = errno;
    return ResultOfOpenError(errno);
  }
  if (!S_ISREG(st.st_mode)) return OpenResult::kNotRegular;
  const int fd = ::open(realPath.c_str(), ReadOnlyFlags());
  if (fd < 0) {
    file->error_ = errno;
    return ResultOfOpenError(errno);
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return OpenResult::kNotRegular;
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return OpenResult::kTooLarge;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file->fd_ = fd;
  file->size_ = static_cast<uint64_t>(st.st_size);
  return OpenResult::kOk;
}

OpenResult ReadInputFile(const std::string& realPath, FileKind kind, std::vector<uint8_t>* out) {
  return ReadWhole(realPath, kind, out);
}

OpenResult ReadInputFile(const std::string& realPath, FileKind kind, std::string* out) {
  return ReadWhole(realPath, kind, out);
}

OpenResult ReadInputFileHead(const std::string& realPath, size_t maxBytes, std::string* out) {
  out->clear();
  InputFile file;
  const OpenResult opened = OpenInputFileUpTo(realPath, UINT64_MAX, &file);
  if (opened != OpenResult::kOk) return opened;
  if (!ReadUpTo(file.Fd(), std::min<uint64_t>(maxBytes, file.Size()), out)) {
    out->clear();
    return OpenResult::kFailed;
  }
  return OpenResult::kOk;
}

FILE* OpenInputStream(const std::string& realPath, FileKind kind, OpenResult* result) {
  InputFile file;
  *result = OpenInputFile(realPath, kind, &file);
  if (*result != OpenResult::kOk) return nullptr;
  FILE* stream = ::fdopen(file.Fd(), "rb");
  if (stream == nullptr) {
    *result = OpenResult::kFailed;
    return nullptr;
  }
  file.Release();  // the stream closes it
  return stream;
}

bool FolderTakesSaves(const std::string& folder, std::string* error) {
  const FileSaveOps& ops = DefaultFileSaveOps();
  std::string probe;
  const int fd =
      CreateTemporary((folder.empty() ? std::string(".") : folder) + "/.koravi-probe", ops, &probe);
  if (fd < 0) {
    *error = Failure("create", errno);
    return false;
  }
  ops.close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool CopyFileReplacing(const std::string& from, const std::string& to, FileKind kind,
                       std::string* error) {
  std::vector<uint8_t> bytes;
  const OpenResult read = ReadInputFile(from, kind, &bytes);
  if (read != OpenResult::kOk) {
    *error = from + " " + DescribeOpenResult(read, kind);
    return false;
  }
  return SaveFileReplacing(to, bytes.data(), bytes.size(), error);
}

bool ReadGameFile(std::string_view sjisPath, std::string* out, bool textMode) {
  if (ReadInputFile(ResolveGamePath(sjisPath), FileKind::kScript, out) != OpenResult::kOk)
    return false;
  if (textMode) FoldLineEnds(out);
  return true;
}

bool ReadGameFileHead(std::string_view sjisPath, std::string* out, bool textMode, size_t maxBytes) {
  if (ReadInputFileHead(ResolveGamePath(sjisPath), maxBytes, out) != OpenResult::kOk) return false;
  if (textMode) FoldLineEnds(out);
  return true;
}

FILE* OpenGameFile(std::string_view sjisPath, const char* mode) {
  // A file written or created is the working folder's, never the installed data's.
  const bool writes = std::strpbrk(mode, "wa+") != nullptr;
  std::string real = writes ? ResolveForWriting(sjisPath) : ResolveGamePath(sjisPath);
  // Only a plain text read is served from a folded copy: with "+" the caller also writes,
  // and writes into a copy would be lost.
  bool text = std::strchr(mode, 'b') == nullptr && std::strchr(mode, 'r') != nullptr &&
              std::strchr(mode, '+') == nullptr;
  if (!text && mode[0] != 'r') {
    // A write never waits on a FIFO and never goes through a link; only a regular file (or
    // a new one) is written. The game's own saves go through SaveFileReplacing instead.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (mode[0] == 'a' ? O_APPEND : O_TRUNC);
    const int fd = ::open(real.c_str(), flags, 0666);
    struct stat st;
    if (fd < 0) return nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) ::close(fd);
    return stream;
  }
  if (!text) {
    // Reading: opened without waiting, and only a regular file.
    InputFile file;
    if (OpenInputFile(real, FileKind::kAnyResource, &file) != OpenResult::kOk) return nullptr;
    const int fd = file.Release();
    if (std::strchr(mode, '+') != nullptr) {
      ::close(fd);
      return std::fopen(real.c_str(), mode);  // known a regular file a moment ago
    }
    FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) ::close(fd);
    return stream;
  }
  // Reading in text mode: hand out a memory stream with CR LF already folded.
  std::string content;
  if (!ReadGameFile(sjisPath, &content, true)) return nullptr;
  FILE* mem = ::tmpfile();
  if (!mem) return nullptr;
  std::fwrite(content.data(), 1, content.size(), mem);
  std::rewind(mem);
  return mem;
}

std::vector<DirEntry> ListGameDirectory(std::string_view sjisPath) {
  std::vector<DirEntry> entries;
  std::string dir = sjisPath.empty() ? std::string(".") : ResolveGamePath(sjisPath);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return entries;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    std::string full = dir + "/" + e->d_name;
    const bool known = ::stat(full.c_str(), &st) == 0;
    entries.push_back(
        {Utf8ToSjis(e->d_name), known && S_ISDIR(st.st_mode), known && S_ISREG(st.st_mode)});
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace koravi::platform
