// ResourceFile: disk first, then the archive named after the file's folder, then the scramble
// tag. Paths are game paths ("\" or "/", any letter case, Shift-JIS); relative ones are taken
// from the working folder. On every failure the object is left empty.
#include "resources/resource_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <new>

#include "platform/files.h"
#include "resources/packed_archive.h"
#include "resources/scramble.h"

namespace koravi {
namespace {

std::string& WorkingFolderStorage() {
  static std::string folder;
  return folder;
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool StartsWith(const std::string& s, size_t at, const char* prefix) {
  return s.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The last "\\" or "/" that is a separator and not the second byte of a Shift-JIS character
// (such as the 0x5C inside 表).
size_t LastSeparator(const std::string& path) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
    } else if (IsSeparator(path[i])) {
      last = i;
    }
  }
  return last;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The entry of `dir` equal to `name` but for ASCII letter case; empty when there is none.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return {};
  std::string found;
  while (const dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// The real file for a game path below a real folder: the game part is converted from
// Shift-JIS and its names are matched ignoring case, one component at a time, while the
// folder is taken as it is. When nothing matches, the path as written.
std::string RealPathBelow(const std::string& folder, const std::string& gamePart) {
  std::string rel = platform::SjisToUtf8(gamePart);
  std::replace(rel.begin(), rel.end(), '\\', '/');
  const std::string direct = folder + rel;
  if (rel.empty() || Exists(direct)) return direct;
  std::string resolved = folder.substr(0, folder.find_last_not_of('/') + 1);
  size_t pos = 0;
  while (pos <= rel.size()) {
    size_t next = rel.find('/', pos);
    if (next == std::string::npos) next = rel.size();
    const std::string name = rel.substr(pos, next - pos);
    pos = next + 1;
    if (name.empty()) continue;
    std::string candidate = resolved + "/" + name;
    if (name != "." && name != ".." && !Exists(candidate)) {
      const std::string real = FindIgnoringCase(resolved, name);
      if (real.empty()) return direct;
      candidate = resolved + "/" + real;
    }
    resolved = candidate;
  }
  return resolved;
}

std::string RealPath(const ResolvedResourcePath& r, const std::string& gamePart) {
  return r.folder.empty() ? platform::ResolveGamePath(gamePart) : RealPathBelow(r.folder, gamePart);
}

std::string ParentFolder(const std::string& folder) {
  const size_t end = folder.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  const size_t sep = folder.find_last_of('/', end);
  if (sep == std::string::npos) return ".";
  return sep == 0 ? "/" : folder.substr(0, sep);
}

}  // namespace

ResolvedResourcePath ResolveResourcePath(const std::string& path) {
  return ResolveResourcePathFrom(path, ResourceFile::WorkingFolder());
}

ResolvedResourcePath ResolveResourcePathFrom(const std::string& path, const std::string& base) {
  ResolvedResourcePath r;
  const bool absolute = StartsWith(path, 0, "\\\\") || path.find(':') != std::string::npos ||
                        (!path.empty() && path[0] == '/');
  if (absolute) {
    r.part = path;
    return r;
  }
  std::string folder = base;
  size_t at = 0;
  for (;;) {
    if (StartsWith(path, at, "..") && at + 2 < path.size() && IsSeparator(path[at + 2])) {
      folder = ParentFolder(folder);
      at += 3;
    } else if (StartsWith(path, at, ".") && at + 1 < path.size() && IsSeparator(path[at + 1])) {
      at += 2;
    } else {
      break;
    }
  }
  // A single leading separator means the working folder itself (the game's tree has no
  // drive root of its own).
  while (at < path.size() && IsSeparator(path[at])) ++at;
  r.folder = folder;
  if (r.folder.empty() || r.folder.back() != '/') r.folder += '/';
  r.part = path.substr(at);
  return r;
}

void ResourceFile::SetWorkingFolder(const std::string& folder) {
  // Kept absolute, so "..\" steps always have a parent to move to.
  std::error_code ec;
  const std::filesystem::path abs =
      folder.empty() ? std::filesystem::path() : std::filesystem::absolute(folder, ec);
  WorkingFolderStorage() = ec ? folder : abs.lexically_normal().string();
}

const std::string& ResourceFile::WorkingFolder() {
  std::string& folder = WorkingFolderStorage();
  if (folder.empty()) folder = CurrentFolder();
  return folder;
}

ResourceFile::Result ResourceFile::Read(const std::string& path, platform::FileKind kind) {
  Close();
  path_ = path;
  const ResolvedResourcePath resolved = ResolveResourcePath(path);
  Result result = ReadResolved(resolved, kind);
  // A working folder without the game's own files reads them from the installed data.
  const std::string& data = platform::DataFolder();
  if (result == kNotFound && !resolved.folder.empty() && !data.empty())
    result = ReadResolved(ResolveResourcePathFrom(path, data), kind);
  if (result != kOk) {
    Close();
    return result;
  }
  size_ = static_cast<uint32_t>(buffer_.size() - 1);
  scrambled_ = UnscrambleInPlace(buffer_.data(), size_);
  return kOk;
}

ResourceFile::Result ResourceFile::ReadResolved(const ResolvedResourcePath& resolved,
                                                platform::FileKind kind) {
  const Result result = ReadFromDisk(RealPath(resolved, resolved.part), kind);
  return result == kNotFound ? ReadFromArchive(resolved, kind) : result;
}

ResourceFile::Result ResourceFile::ReadFromDisk(const std::string& realPath,
                                                platform::FileKind kind) {
  platform::InputFile file;
  switch (platform::OpenInputFile(realPath, kind, &file)) {
    case platform::OpenResult::kOk: break;
    // A folder (or a FIFO, a device) of that name is not the file; its archive may hold it.
    case platform::OpenResult::kMissing:
    case platform::OpenResult::kNotRegular: return kNotFound;
    case platform::OpenResult::kTooLarge: return kAllocFailed;
    case platform::OpenResult::kFailed: return file.Error() == 0 ? kSizeFailed : kNotFound;
  }
  if (file.Size() >= UINT32_MAX) return kSizeFailed;
  const size_t size = static_cast<size_t>(file.Size());
  try {
    buffer_.assign(size + 1, 0);
  } catch (const std::bad_alloc&) {
    return kAllocFailed;
  }
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(file.Fd(), buffer_.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kReadFailed;
    got += static_cast<size_t>(n);
  }
  return ::close(file.Release()) == 0 ? kOk : kCloseFailed;
}

ResourceFile::Result ResourceFile::ReadFromArchive(const ResolvedResourcePath& resolved,
                                                   platform::FileKind kind) {
  const std::string& part = resolved.part;
  // Only a separator inside the path as given names a folder to look for; a bare name is
  // found on disk or nowhere.
  const size_t sep = LastSeparator(part);
  if (sep == std::string::npos || sep == 0) return kNotFound;
  const std::string member = part.substr(sep + 1);
  const std::string archivePath = part.substr(0, sep) + ".dat";
  // A FIFO named like the archive must not hang "Now Loading...": not waited on, refused.
  platform::OpenResult opened;
  FILE* archive = platform::OpenInputStream(RealPath(resolved, archivePath),
                                            platform::FileKind::kArchive, &opened);
  if (!archive) return kNotFound;
  FileArchiveSource source(archive);
  // The archive reader's codes are the same numbers as the reader's results (0 ok .. 5).
  Result result = static_cast<Result>(
      ExtractArchiveMember(source, member, &buffer_, platform::MaxFileBytes(kind)));
  if (std::fclose(archive) != 0 && result == kOk) result = kCloseFailed;
  if (result == kOk) fromArchive_ = true;
  return result;
}

const uint8_t* ResourceFile::GetMemory() const {
  if (buffer_.empty()) return nullptr;
  return buffer_.data() + (scrambled_ ? kScrambleTagSize : 0);
}

uint32_t ResourceFile::GetSize() const {
  return scrambled_ ? size_ - static_cast<uint32_t>(kScrambleTagSize) : size_;
}

void ResourceFile::Close() {
  std::vector<uint8_t>().swap(buffer_);
  size_ = 0;
  scrambled_ = false;
  fromArchive_ = false;
}

}  // namespace koravi
