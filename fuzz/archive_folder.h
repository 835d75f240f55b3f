// For fuzz targets whose input is a packed archive read through the resource reader: a
// scratch folder of the process's own, made once and set as the reader's working folder, and
// each input written there under the archive's name before the reader is asked for a member.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "resources/resource_file.h"

namespace koravi::fuzzing {

// "<temp>/koravi-fuzz-<tag>-<pid>/", made and set as the working folder on the first call
// (one target, one tag: later calls return that folder whatever their tag).
inline const std::string& ArchiveFolder(const char* tag) {
  static const std::string folder = [tag] {
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() /
        ("koravi-fuzz-" + std::string(tag) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    ResourceFile::SetWorkingFolder(p.string());
    return p.string() + "/";
  }();
  return folder;
}

// The input as the archive `name` in ArchiveFolder(tag); false when it cannot be made.
inline bool WriteArchive(const char* tag, const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen((ArchiveFolder(tag) + name).c_str(), "wb");
  if (f == nullptr) return false;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  return true;
}

}  // namespace koravi::fuzzing
