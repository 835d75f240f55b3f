// koravi-pack: the packer for the game's resource archives.
//   create [--compress] [--scramble] ARCHIVE.dat FILE...   members named by their file names
//                                                           (in Shift-JIS, as the game asks)
//   list ARCHIVE.dat                                        one line per entry
//   cat PATH                 PATH read as the game reads it; content to stdout; exit = result
//   scramble IN OUT          OUT = the tag and the scrambled bytes of IN
// Exit codes besides cat: 0 done, 1 failure (message on stderr), 2 usage.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "resources/packed_archive.h"
#include "resources/resource_file.h"
#include "resources/scramble.h"

namespace {

using koravi::ArchiveEntry;
using koravi::ArchiveKind;
using koravi::ArchiveMember;

int Usage() {
  std::fprintf(stderr,
               "usage: koravi-pack create [--compress] [--scramble] ARCHIVE.dat FILE...\n"
               "       koravi-pack list ARCHIVE.dat\n"
               "       koravi-pack cat PATH\n"
               "       koravi-pack scramble IN OUT\n");
  return 2;
}

// The regular-file test comes first because some platforms open a directory as a stream, which
// would then pass for an empty file. An empty regular file succeeds and leaves `out` empty; a
// failed open leaves `out` as it was.
bool ReadAll(const std::string& path, std::vector<uint8_t>* out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The archive or scrambled file, whole or not at all: a failure keeps what stood at `path`,
// and a link, FIFO, device or folder there is refused, never written through.
bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string why;
  if (koravi::platform::SaveOutputFile(path, bytes.data(), bytes.size(), &why)) return true;
  std::fprintf(stderr, "koravi-pack: cannot write %s: %s\n", path.c_str(), why.c_str());
  return false;
}

// Cuts after the last separator of either kind, so "a\b/c.bmp" gives "c.bmp". A path without a
// separator comes back whole, and one that ends in a separator gives an empty string.
std::string BaseName(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

int Create(int argc, char** argv) {
  bool compress = false, scramble = false;
  int i = 2;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    if (std::strcmp(argv[i], "--compress") == 0)
      compress = true;
    else if (std::strcmp(argv[i], "--scramble") == 0)
      scramble = true;
    else
      return Usage();
  }
  if (argc - i < 2) return Usage();
  const std::string archivePath = argv[i++];
  std::vector<ArchiveMember> members;
  for (; i < argc; ++i) {
    ArchiveMember m;
    // The game looks members up by the Shift-JIS bytes of its paths, so a file named in the
    // file system's UTF-8 gets its Shift-JIS name; bytes that do not convert stay as they are.
    m.name = koravi::platform::Utf8ToSjis(BaseName(argv[i]));
    if (!ReadAll(argv[i], &m.data)) {
      std::fprintf(stderr, "koravi-pack: cannot read %s\n", argv[i]);
      return 1;
    }
    if (m.name.empty() || m.name.size() >= koravi::kArchiveNameSize) {
      std::fprintf(stderr, "koravi-pack: member name '%s' must be 1 to 31 bytes\n",
                   BaseName(argv[i]).c_str());
      return 1;
    }
    if (scramble) m.data = koravi::Scramble(m.data.data(), m.data.size());
    members.push_back(std::move(m));
  }
  std::vector<uint8_t> archive;
  if (!koravi::BuildArchive(members, compress, &archive)) {
    std::fprintf(stderr, "koravi-pack: the archive would pass 4 GiB\n");
    return 1;
  }
  return WriteAll(archivePath, archive) ? 0 : 1;
}

int List(int argc, char** argv) {
  if (argc != 3) return Usage();
  FILE* f = std::fopen(argv[2], "rb");
  if (!f) {
    std::fprintf(stderr, "koravi-pack: cannot open %s\n", argv[2]);
    return 1;
  }
  koravi::FileArchiveSource source(f);
  ArchiveKind kind = ArchiveKind::kPlain;
  std::vector<ArchiveEntry> entries;
  const bool whole = koravi::ListArchive(source, &kind, &entries);
  std::fclose(f);
  // A failed listing has two cases. Without entries the file is refused here; with some, the table
  // was cut short, so they are still printed and the exit code becomes 1 at the end.
  if (!whole && entries.empty()) {
    std::fprintf(stderr, "koravi-pack: %s is not a packed archive\n", argv[2]);
    return 1;
  }
  std::printf("%s archive, %zu entries\n", kind == ArchiveKind::kPlain ? "plain" : "compressed",
              entries.size());
  for (const ArchiveEntry& e : entries) {
    std::printf("%-31s offset %10u size %10u", koravi::platform::SjisToUtf8(e.name).c_str(),
                e.offset, e.size);
    if (kind == ArchiveKind::kCompressed) {
      std::printf(" stored %10u%s", e.storedSize, e.IsCompressed() ? " lzss" : "");
    }
    // The offset is widened before the addition so that the sum cannot wrap: offset 4294967290
    // with 10 stored bytes gives 4294967300, where 32 bits would give 4. Data that ends exactly at
    // the file's size is not marked.
    const bool beyond = e.storedSize > 0 && uint64_t{e.offset} + e.storedSize > source.Size();
    std::printf("%s\n", beyond ? " (data past the end)" : "");
  }
  if (!whole) {
    std::fprintf(stderr, "koravi-pack: the entry table ends early\n");
    return 1;
  }
  return 0;
}

int Cat(int argc, char** argv) {
  if (argc != 3) return Usage();
  koravi::ResourceFile file;
  const int32_t result = file.Read(argv[2]);
  if (result == koravi::ResourceFile::kOk && file.GetSize() > 0) {
    std::fwrite(file.GetMemory(), 1, file.GetSize(), stdout);
  }
  // The resource reader's own result is the exit code, unless standard output could not be
  // flushed, which turns it into 1.
  return std::fflush(stdout) == 0 ? result : 1;
}

int ScrambleFile(int argc, char** argv) {
  if (argc != 4) return Usage();
  std::vector<uint8_t> data;
  if (!ReadAll(argv[2], &data)) {
    std::fprintf(stderr, "koravi-pack: cannot read %s\n", argv[2]);
    return 1;
  }
  return WriteAll(argv[3], koravi::Scramble(data.data(), data.size())) ? 0 : 1;
}

}  // namespace

// Each command gets the full argument array and counts from it, so its own words start at index 2.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "create") return Create(argc, argv);
  if (command == "list") return List(argc, argv);
  if (command == "cat") return Cat(argc, argv);
  if (command == "scramble") return ScrambleFile(argc, argv);
  return Usage();
}
