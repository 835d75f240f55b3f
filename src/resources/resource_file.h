// Whole-file reader for images, waves and documents. A file missing on disk is looked up in
// a packed archive named after its folder (image\title.bmp -> member title.bmp of image.dat);
// content that starts with the scramble tag is restored in memory. The buffer always has one
// extra 0 byte after the content, so a text document can be used as a C string.
// Paths: one that starts with two backslashes, with "/" (a file-system path) or contains a
// colon is used as it is; any other is taken from the working folder, each leading "..\"
// moving one folder up and a leading ".\" or a single leading separator dropped. Members of
// an archive compare byte for byte, case included; the archive itself is found like any
// game path (case-insensitive names, Shift-JIS converted). The working folder is used as the
// file system names it: only the part a caller gives is a game path. A relative path found
// neither on disk nor in an archive of the working folder is looked for in the same two ways
// in the installed data folder (platform::DataFolder), when one is set.
// Files on disk and archives are opened through the platform's one way of opening outside
// files (no waiting, regular files only); the content, from disk or from an archive, may not
// pass the size its kind allows, and is refused as an allocation it will not make (code 3).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace koravi {

struct ResolvedResourcePath {
  // The working folder as the file system names it, ending in "/"; empty for a path used as
  // it is. It never goes through the Shift-JIS conversion, so any folder name works.
  std::string folder;
  std::string part;  // the rest, a game path: Shift-JIS, "\\" or "/", any letter case
};
ResolvedResourcePath ResolveResourcePath(const std::string& path);
// The same with relative paths taken from `base` instead of the working folder.
ResolvedResourcePath ResolveResourcePathFrom(const std::string& path, const std::string& base);

class ResourceFile {
 public:
  enum Result : int32_t {
    kOk = 0,
    kNotFound = 1,
    kSizeFailed = 2,
    kAllocFailed = 3,
    kReadFailed = 4,
    kCloseFailed = 5,
  };

  // The folder relative paths are taken from; recorded once at start-up (the current
  // folder when never set).
  static void SetWorkingFolder(const std::string& folder);
  static const std::string& WorkingFolder();

  // Releases the previous content first. `kind` sets the largest content accepted.
  [[nodiscard]] Result Read(const std::string& path,
                            platform::FileKind kind = platform::FileKind::kAnyResource);
  const uint8_t* GetMemory() const;  // past the scramble tag when there was one
  uint32_t GetSize() const;          // content size without the tag
  void Close();

  bool IsScrambled() const { return scrambled_; }
  bool IsFromArchive() const { return fromArchive_; }
  const std::string& Path() const { return path_; }

 private:
  // Disk, then the archive.
  Result ReadResolved(const ResolvedResourcePath& resolved, platform::FileKind kind);
  Result ReadFromDisk(const std::string& realPath, platform::FileKind kind);
  Result ReadFromArchive(const ResolvedResourcePath& resolved, platform::FileKind kind);

  std::string path_;
  std::vector<uint8_t> buffer_;  // content + 1 zero byte; empty when nothing is held
  uint32_t size_ = 0;
  bool scrambled_ = false;
  bool fromArchive_ = false;
};

}  // namespace koravi
