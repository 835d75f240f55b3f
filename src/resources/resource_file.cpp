// ResourceFile: disk first, then the archive named after the file's folder, then the scramble
// tag. Paths are game paths ("\" or "/", any letter case, Shift-JIS); relative ones are taken
// from the working folder. On every failure the object is left empty.
#include "resources/resource_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
// (such as the 0x5C inside 表), searched from `from` on.
size_t LastSeparator(const std::string& path, size_t from) {
  size_t last = std::string::npos;
  for (size_t i = from; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
    } else if (IsSeparator(path[i])) {
      last = i;
    }
  }
  return last;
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
  ResolvedResourcePath r;
  const bool absolute = StartsWith(path, 0, "\\\\") || path.find(':') != std::string::npos ||
                        (!path.empty() && path[0] == '/');
  if (absolute) {
    r.full = path;
    r.relativeStart = 0;
    return r;
  }
  // Folder names stay in the file system's encoding; the game part is Shift-JIS and is
  // converted by the path lookup, so the folder goes in as Shift-JIS too.
  std::string folder = ResourceFile::WorkingFolder();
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
  r.full = platform::Utf8ToSjis(folder);
  if (r.full.empty() || r.full.back() != '/') r.full += '/';
  r.relativeStart = r.full.size();
  r.full += path.substr(at);
  return r;
}

void ResourceFile::SetWorkingFolder(const std::string& folder) {
  // Kept absolute, so "..\" steps always have a parent to move to.
  std::error_code ec;
  const std::filesystem::path abs = folder.empty() ? std::filesystem::path() : std::filesystem::absolute(folder, ec);
  WorkingFolderStorage() = ec ? folder : abs.lexically_normal().string();
}

const std::string& ResourceFile::WorkingFolder() {
  std::string& folder = WorkingFolderStorage();
  if (folder.empty()) folder = CurrentFolder();
  return folder;
}

int32_t ResourceFile::Read(const std::string& path) {
  Close();
  path_ = path;
  const ResolvedResourcePath resolved = ResolveResourcePath(path);
  int32_t result = ReadFromDisk(resolved.full);
  if (result == kNotFound) result = ReadFromArchive(resolved);
  if (result != kOk) {
    Close();
    return result;
  }
  size_ = static_cast<uint32_t>(buffer_.size() - 1);
  scrambled_ = UnscrambleInPlace(buffer_.data(), size_);
  return kOk;
}

int32_t ResourceFile::ReadFromDisk(const std::string& gamePath) {
  const std::string real = platform::ResolveGamePath(gamePath);
  const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kNotFound;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return kSizeFailed;
  }
  // A folder of that name is not the file; its archive may still hold it.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return kNotFound;
  }
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) >= UINT32_MAX) {
    ::close(fd);
    return kSizeFailed;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  try {
    buffer_.assign(size + 1, 0);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return kAllocFailed;
  }
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer_.data() + got, size - got);
    if (n <= 0) {
      ::close(fd);
      return kReadFailed;
    }
    got += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 ? kOk : kCloseFailed;
}

int32_t ResourceFile::ReadFromArchive(const ResolvedResourcePath& resolved) {
  const std::string& full = resolved.full;
  // Only a separator inside the path as given names a folder to look for; a bare name is
  // found on disk or nowhere. (The working folder is in the file system's encoding, so the
  // Shift-JIS scan starts after it.)
  const size_t sep = LastSeparator(full, resolved.relativeStart);
  if (sep == std::string::npos || sep == 0) return kNotFound;
  const std::string member = full.substr(sep + 1);
  const std::string archivePath = full.substr(0, sep) + ".dat";
  FILE* archive = std::fopen(platform::ResolveGamePath(archivePath).c_str(), "rb");
  if (!archive) return kNotFound;
  FileArchiveSource source(archive);
  int32_t result = ExtractArchiveMember(source, member, &buffer_);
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
