// Fuzz target for a song's document found in a packed folder: the input is written as the
// archive doc.dat, the document doc\readme.txt (not on disk) is read through the resource
// reader as the DOCUMENT item reads it, and the text viewer's line table is built over it.
// Every line must start inside the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/archive_folder.h"
#include "resources/resource_file.h"
#include "screens/text_viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!koravi::fuzzing::WriteArchive("document", "doc.dat", data, size)) return 0;
  koravi::ResourceFile file;
  if (file.Read("doc\\readme.txt", koravi::platform::FileKind::kScript) !=
      koravi::ResourceFile::kOk)
    return 0;
  const std::string_view text(reinterpret_cast<const char*>(file.GetMemory()), file.GetSize());
  if (file.GetMemory()[file.GetSize()] != 0) __builtin_trap();
  const auto lines = koravi::BuildLineTable(text);
  if (lines.size() > static_cast<size_t>(koravi::kViewerMaxLines)) __builtin_trap();
  for (size_t start : lines) {
    if (start > text.size()) __builtin_trap();
  }
  return 0;
}
