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
  // The new file keeps the permissions the player gave the old one.
  struct stat old;
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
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

// Reads at most `limit` bytes of a regular file. Opening does not wait (a FIFO would block
// in open until a writer came); anything but a regular file is refused before a byte is read.
// `whole`: a file longer than `limit` is refused instead of cut.
bool ReadRegularFile(const std::string& path, std::string* out, size_t limit, bool whole) {
  out->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      (whole && static_cast<uint64_t>(st.st_size) > limit)) {
    ::close(fd);
    return false;
  }
  out->reserve(std::min(static_cast<size_t>(st.st_size), limit));
  char buf[65536];
  bool ok = true;
  while (out->size() < limit) {
    const ssize_t n = ::read(fd, buf, std::min(sizeof(buf), limit - out->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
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

bool ReadGameFile(std::string_view sjisPath, std::string* out, bool textMode) {
  if (!ReadRegularFile(ResolveGamePath(sjisPath), out, kMaxGameFileBytes, true)) return false;
  if (textMode) FoldLineEnds(out);
  return true;
}

bool ReadGameFileHead(std::string_view sjisPath, std::string* out, bool textMode, size_t maxBytes) {
  if (!ReadRegularFile(ResolveGamePath(sjisPath), out, maxBytes, false)) return false;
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
  if (!text) return std::fopen(real.c_str(), mode);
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
