// What the fault tests read back after a run of the game: a file's bytes, and how often a
// line or message stands in a text (a log said it once, not never and not on every frame).
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace koravi::testing {

// The whole file; empty when it cannot be read.
inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How many times `part` starts in `text` (overlapping ones counted).
inline int CountContaining(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace koravi::testing
