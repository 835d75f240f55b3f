// Fuzz target for path.txt: the input is the whole file. The list must hold the boot folder
// and at most 29 lines, each cut at 126 characters, whatever bytes, line ends or lengths
// the file has.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "screens/path_select.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/koravi-fuzz-path-" + std::to_string(::getpid()) + ".txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const std::vector<std::string> list = koravi::ReadPathList(path);
  if (list.empty() || list.size() > static_cast<size_t>(koravi::kPathListSize)) __builtin_trap();
  if (list[0] != "[boot folder]") __builtin_trap();
  for (const std::string& entry : list) {
    if (entry.size() > static_cast<size_t>(koravi::kPathEntryChars)) __builtin_trap();
  }
  return 0;
}
