// Packed archives: the two kinds written and read back, and damaged or hostile archives that
// must give a result code, never a crash or a read past the bytes.
#include "resources/packed_archive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"
#include "resources/lzss.h"

namespace koravi {
namespace {

// Raw archive bytes assembled field by field, for damage the writer would never produce.
struct RawArchive {
  std::vector<uint8_t> bytes;
  // Appends the characters alone, with no length and no 0 byte, so a std::string built with an
  // explicit length can also carry zero bytes.
  RawArchive& Text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  RawArchive& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // Pads the name with zero bytes to the fixed 32-byte field. A longer name would be cut to 32,
  // and a name of exactly 32 leaves no terminator.
  RawArchive& Name(const std::string& s) {
    std::string field = s;
    field.resize(32, '\0');
    return Text(field);
  }
};

// Runs one extraction and returns its code, checking on every call what holds for the output: data
// plus one extra zero byte on success, nothing at all on failure. An empty member therefore still
// yields one byte. The content argument is written only on success and without that extra byte, so
// after a failure it keeps its earlier value.
int32_t Extract(const std::vector<uint8_t>& archive, const std::string& member,
                std::string* content = nullptr) {
  std::vector<uint8_t> copy(archive);  // exactly sized, so ASan sees any over-read
  MemoryArchiveSource source(copy.data(), copy.size());
  std::vector<uint8_t> out;
  const int32_t r = ExtractArchiveMember(source, member, &out);
  if (r == 0) {
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.back(), 0) << "content must end with the extra zero byte";
    if (content) content->assign(out.begin(), out.end() - 1);
  } else {
    EXPECT_TRUE(out.empty());
  }
  return r;
}

TEST(PackedArchive, BothKindsRoundTrip) {
  std::vector<uint8_t> big(50000);
  // Runs of 100 equal bytes, repeating every 700, give the compressor long matches. The other two
  // members, empty and a single byte, have nothing to gain from compression.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>((i / 100) % 7);
  const std::vector<ArchiveMember> members = {{"empty.txt", {}}, {"big.bmp", big}, {"tiny", {'x'}}};
  for (bool compress : {false, true}) {
    std::vector<uint8_t> archive;
    ASSERT_TRUE(BuildArchive(members, compress, &archive));
    MemoryArchiveSource source(archive.data(), archive.size());
    ArchiveKind kind;
    std::vector<ArchiveEntry> entries;
    ASSERT_TRUE(ListArchive(source, &kind, &entries));
    EXPECT_EQ(kind, compress ? ArchiveKind::kCompressed : ArchiveKind::kPlain);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "big.bmp");
    // The listed size is the unpacked one in both kinds; only storedSize shrinks when a member is
    // compressed.
    EXPECT_EQ(entries[1].size, big.size());
    // Only the compressible member is stored compressed; the others stay as they are.
    EXPECT_EQ(entries[1].IsCompressed(), compress);
    if (compress) {
      // A reference yields up to 18 bytes from 2, plus one flag bit, so eight of them turn 17
      // bytes into 144. At that rate 50000 bytes need about 5900, under the limit of 7142, which a
      // writer that finds only short matches would exceed.
      EXPECT_LT(entries[1].storedSize, big.size() / 7);
    }
    EXPECT_FALSE(entries[0].IsCompressed());
    EXPECT_FALSE(entries[2].IsCompressed());
    for (const ArchiveMember& m : members) {
      std::string content;
      ASSERT_EQ(Extract(archive, m.name, &content), 0) << m.name;
      EXPECT_EQ(content, std::string(m.data.begin(), m.data.end())) << m.name;
    }
  }
}

// The name field has 32 bytes and the writer keeps one for the terminator, so 31 characters is the
// longest name it takes. An empty name is refused as well.
TEST(PackedArchive, WriterRefusesNamesThatDoNotFit) {
  std::vector<uint8_t> out;
  EXPECT_FALSE(BuildArchive({{std::string(32, 'n'), {}}}, false, &out));
  EXPECT_FALSE(BuildArchive({{"", {}}}, false, &out));
  EXPECT_TRUE(BuildArchive({{std::string(31, 'n'), {}}}, false, &out));
}

TEST(PackedArchive, CompressedKindEntryWithEqualSizesIsCopied) {
  // These bytes would decode as references to zeros if they were taken as compressed.
  RawArchive a;
  // The data offset is 12 bytes of header, made of the 8-byte magic and the count, plus 44 for one
  // entry: a 32-byte name and three numbers. The two 4s are the unpacked and the stored size, and
  // their being equal marks the data as not compressed.
  a.Text("qirapkEx")
      .U32(1)
      .Name("raw.bin")
      .U32(12 + 44)
      .U32(4)
      .U32(4)
      .Text(std::string("\0\0\0\0", 4));
  std::string content;
  ASSERT_EQ(Extract(a.bytes, "raw.bin", &content), 0);
  EXPECT_EQ(content, std::string(4, '\0'));
  // Zeros could look right even after a wrong decoding, so the second archive holds text. If it
  // were decoded, "W" would be used up as a flag byte and could not appear in the content.
  RawArchive b;
  b.Text("qirapkEx").U32(1).Name("raw.bin").U32(12 + 44).U32(4).U32(4).Text("WXYZ");
  ASSERT_EQ(Extract(b.bytes, "raw.bin", &content), 0);
  EXPECT_EQ(content, "WXYZ");
}

TEST(PackedArchive, CompressedEntryDecodesReferences) {
  RawArchive a;  // "ABC" then a reference of 18 bytes: 21 bytes from 6 stored
  a.Text("qirapkEx").U32(1).Name("r").U32(12 + 44).U32(21).U32(6);
  // The low three bits of 0x07 mark three literals and the next, clear bit marks a reference, held
  // in the last two bytes. It starts at the "A" and runs for 18 bytes although only three are
  // written by then, so the decoder must copy byte by byte and reread its own output.
  a.bytes.insert(a.bytes.end(), {0x07, 'A', 'B', 'C', 0xEE, 0xFF});
  std::string content;
  ASSERT_EQ(Extract(a.bytes, "r", &content), 0);
  EXPECT_EQ(content, "ABCABCABCABCABCABCABC");
}

TEST(PackedArchive, DamagedArchivesGiveResultCodes) {
  // The header and one 40-byte entry put the data at offset 52, and the 4 bytes of "data" end the
  // file at 56. The count, offset and size are parameters so that each case can spoil one of them.
  const auto plainWith = [](uint32_t count, uint32_t offset, uint32_t size) {
    RawArchive a;
    a.Text("qirapack").U32(count).Name("m").U32(offset).U32(size).Text("data");
    return a.bytes;
  };
  const auto compressedWith = [](uint32_t offset, uint32_t size, uint32_t stored,
                                 std::vector<uint8_t> data) {
    RawArchive a;
    a.Text("qirapkEx").U32(1).Name("m").U32(offset).U32(size).U32(stored);
    a.bytes.insert(a.bytes.end(), data.begin(), data.end());
    return a.bytes;
  };
  std::vector<uint8_t> valid = plainWith(1, 52, 4);
  // 30 bytes end inside the name field of the entry, and the 10 bytes of the next vector end
  // halfway through the count.
  std::vector<uint8_t> cutTable(valid.begin(), valid.begin() + 30);
  std::vector<uint8_t> cutCount(valid.begin(), valid.begin() + 10);
  std::vector<uint8_t> badMagic = valid;
  // Only the case of the last letter changes, so the magic has to match exactly.
  badMagic[7] = 'K';
  // Code 1 covers archives whose header or table does not lead to the member, and 4 a member that
  // was found but whose data cannot be read or decoded. In the wrapping case 0xFFFFFFF0 + 0x20 is
  // 0x10 in 32 bits, which would seem to lie inside the file, so the range check must not wrap.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t expected;
    const char* member = "m";
  } cases[] = {
      {"valid", valid, 0},
      {"empty file", {}, 1},
      {"magic cut short", std::vector<uint8_t>(valid.begin(), valid.begin() + 5), 1},
      {"count cut short", cutCount, 1},
      {"wrong magic", badMagic, 1},
      {"count 0", plainWith(0, 52, 4), 1},
      {"table shorter than the count, member missing", plainWith(3, 52, 4), 1, "x"},
      // The walk stops at the first match and never reads the missing entries.
      {"table shorter than the count, member first", plainWith(3, 52, 4), 0},
      {"entry cut short", cutTable, 1},
      {"data offset past the end", plainWith(1, 1000, 4), 4},
      // Nothing is read for an empty entry, so its offset cannot make the read fail.
      {"empty entry, offset past the end", plainWith(1, 1000, 0), 0},
      {"empty compressed-kind entry, offset past the end", compressedWith(5000, 0, 0, {}), 0},
      {"size past the end", plainWith(1, 52, 5), 4},
      {"offset and size wrap 32 bits", plainWith(1, 0xFFFFFFF0u, 0x20), 4},
      {"4 GiB asked for", plainWith(1, 52, 0xFFFFFFFFu), 4},
      {"compressed data ends early", compressedWith(56, 40, 2, {0xFF, 'a'}), 4},
      {"unpacked size beyond any decoding", compressedWith(56, 0xFFFFFFFFu, 3, {0, 0, 0}), 4},
      {"stored size past the end", compressedWith(56, 40, 30, {0x00, 0x00, 0x0F}), 4},
  };
  // Extract also checks that the output is empty for each failing row, so a partly decoded member
  // cannot pass.
  for (const auto& c : cases) EXPECT_EQ(Extract(c.bytes, c.member), c.expected) << c.what;
}

TEST(PackedArchive, NameFieldWithoutTerminatorIsAllThirtyTwoBytes) {
  const std::string name32(32, 'q');
  RawArchive a;
  a.Text("qirapack").U32(1).Text(name32).U32(52).U32(2).Text("ok");
  std::string content;
  EXPECT_EQ(Extract(a.bytes, name32, &content), 0);
  EXPECT_EQ(content, "ok");
  // The whole field has to match: 31 of the 32 characters are not enough to find the member.
  EXPECT_EQ(Extract(a.bytes, std::string(31, 'q')), 1);
}

using ArchiveFileTest = GameFolderTest;

TEST_F(ArchiveFileTest, DamagedArchiveOnDiskLeavesTheReaderEmpty) {
  RawArchive a;
  // The entry promises 100 bytes from offset 52, but only the 5 of "short" follow. The member is
  // found and its read fails, which must be reported differently from a missing member.
  a.Text("qirapack").U32(1).Name("title.bmp").U32(52).U32(100).Text("short");
  Write("image.dat", a.bytes);
  ResourceFile f;
  EXPECT_EQ(f.Read("image\\title.bmp"), ResourceFile::kReadFailed);
  EXPECT_EQ(f.GetMemory(), nullptr);
  EXPECT_FALSE(f.IsFromArchive());
  // The explicit length of 12 keeps the four zero bytes of the count. With no entries the same
  // path is now not found, and the reader used before must report this new result instead of its
  // earlier one.
  Write("image.dat", std::string("qirapack\0\0\0\0", 12));
  EXPECT_EQ(f.Read("image\\title.bmp"), ResourceFile::kNotFound);
}

}  // namespace
}  // namespace koravi
