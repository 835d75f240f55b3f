// option.dat as bytes, for tests that need a file the game itself would never write: words
// set by their record offset (as the settings table gives them), read back through the codec.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "settings/settings.h"

namespace koravi::testing {

// The word at `recordOffset` (0 = the first key entry, 536 = `Sleep`) of an option.dat image.
inline void PutRecordWord(std::string* file, size_t recordOffset, int32_t value) {
  std::memcpy(file->data() + 4 + recordOffset, &value, sizeof(value));
}

// A fresh installation's option.dat with the given words changed.
inline std::string OptionFileWith(std::initializer_list<std::pair<size_t, int32_t>> words) {
  Settings fresh;
  SetDefaultSettings(&fresh);
  std::string file = EncodeOptionFile(fresh);
  for (const auto& [offset, value] : words) PutRecordWord(&file, offset, value);
  return file;
}

// What a load of `file` gives (its log lines dropped).
inline Settings SettingsFromFile(const std::string& file) {
  Settings s;
  DecodeOptionFile(file, &s);
  return s;
}

inline void WriteOptionFile(const std::string& path, const std::string& file) {
  std::ofstream(path, std::ios::binary)
      .write(file.data(), static_cast<std::streamsize>(file.size()));
}

}  // namespace koravi::testing
