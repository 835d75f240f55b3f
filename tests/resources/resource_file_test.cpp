// ResourceFile: where content comes from (disk, archive, nowhere), how paths resolve, the
// scramble tag, and that every failure leaves the object empty.
#include "resources/resource_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fixture.h"
#include "platform/files.h"
#include "resources/scramble.h"
#include "support/fifo_guard.h"

namespace koravi {
namespace {

using ResourceFileTest = GameFolderTest;

TEST_F(ResourceFileTest, DiskFileIsReadWholeWithATrailingZero) {
  Write("doc/readme.txt", "hello");
  ResourceFile f;
  ASSERT_EQ(f.Read("doc\\readme.txt"), ResourceFile::kOk);
  EXPECT_EQ(Content(f), "hello");
  EXPECT_EQ(f.GetMemory()[5], 0);
  EXPECT_FALSE(f.IsFromArchive());
  EXPECT_FALSE(f.IsScrambled());
  EXPECT_EQ(f.Path(), "doc\\readme.txt");
}

// A FIFO under a game name is no file: refused at once, not waited on.
TEST_F(ResourceFileTest, FifoIsNotWaitedOn) {
  Write("doc/readme.txt", "hello");
  ASSERT_EQ(::mkfifo((root_ / "game" / "doc" / "pipe.txt").c_str(), 0600), 0);
  ResourceFile f;
  EXPECT_EQ(f.Read("doc\\pipe.txt"), ResourceFile::kNotFound);
  EXPECT_EQ(f.GetSize(), 0u);
}

// A FIFO named like the packed folder of a missing file: not waited on, nothing found.
TEST_F(ResourceFileTest, AFifoNamedLikeTheArchiveIsNotWaitedOn) {
  const std::string archive = (root_ / "game" / "image.dat").string();
  ASSERT_EQ(::mkfifo(archive.c_str(), 0600), 0);
  testing::FifoGuard guard({archive});
  ResourceFile f;
  EXPECT_EQ(f.Read("image\\title.bmp", platform::FileKind::kImage), ResourceFile::kNotFound);
  EXPECT_FALSE(guard.Blocked());
  EXPECT_EQ(f.GetMemory(), nullptr);
}

// Content larger than its kind allows is refused as an allocation the reader will not make,
// from disk (a sparse file: nothing is read) and from an archive whose table claims a huge
// member (nothing is allocated for it); the same content within the limit reads.
TEST_F(ResourceFileTest, ContentPastTheSizeOfItsKindIsRefused) {
  const uint64_t cap = platform::MaxFileBytes(platform::FileKind::kImage);
  Write("big/huge.bmp", "BM");
  std::filesystem::resize_file(root_ / "game" / "big" / "huge.bmp", cap + 1);
  ResourceFile f;
  EXPECT_EQ(f.Read("big\\huge.bmp", platform::FileKind::kImage), ResourceFile::kAllocFailed);
  EXPECT_EQ(f.GetMemory(), nullptr);

  std::vector<uint8_t> archive;
  ASSERT_TRUE(BuildArchive({Member("claims.bmp", "BM")}, false, &archive));
  const uint32_t claimed = static_cast<uint32_t>(cap + 1);
  for (int i = 0; i < 4; ++i) archive[12 + 36 + i] = static_cast<uint8_t>(claimed >> (8 * i));
  Write("packed.dat", archive);
  // The bytes are there (sparse): only the cap refuses them.
  std::filesystem::resize_file(root_ / "game" / "packed.dat", archive.size() + claimed);
  EXPECT_EQ(f.Read("packed\\claims.bmp", platform::FileKind::kImage), ResourceFile::kAllocFailed);
  EXPECT_EQ(f.GetMemory(), nullptr);

  WriteArchive("small.dat", {Member("fits.bmp", "BM fits")}, false);
  ASSERT_EQ(f.Read("small\\fits.bmp", platform::FileKind::kImage), ResourceFile::kOk);
  EXPECT_EQ(Content(f), "BM fits");
}

TEST_F(ResourceFileTest, PathsResolveFromTheWorkingFolder) {
  Write("image/title.bmp", "disk title");
  Write("../outside.txt", "up one");
  Write("top.txt", "top");
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"image\\title.bmp", "disk title"},
      {"image/title.bmp", "disk title"},
      {".\\image\\title.bmp", "disk title"},
      {"./image/title.bmp", "disk title"},
      {"IMAGE\\Title.BMP", "disk title"},  // disk names are found whatever their case
      {"..\\outside.txt", "up one"},
      {"../game/../outside.txt", "up one"},
      {"..\\..\\", "<none>"},
      {"\\top.txt", "top"},
      {"top.txt", "top"},
  };
  for (const auto& c : cases) {
    ResourceFile f;
    (void)f.Read(c.path);  // the content shows the outcome
    EXPECT_EQ(Content(f), c.expected) << c.path;
  }
  ResourceFile f;
  ASSERT_EQ(f.Read((root_ / "outside.txt").string()), ResourceFile::kOk);
  EXPECT_EQ(Content(f), "up one");
}

// A working folder without the game's files reads them from the installed data folder, from
// its disk files or its archives, but only what the working folder itself lacks.
TEST_F(ResourceFileTest, WhatTheWorkingFolderLacksComesFromTheDataFolder) {
  Write("../installed/image/title.bmp", "installed title");
  Write("../installed/image/kabe.bmp", "installed wall");
  Write("../installed/Skin/Def2oct.txt", "installed skin");
  WriteArchive("../installed/result.dat", {Member("bg.bmp", "archived result")}, false);
  Write("image/kabe.bmp", "own wall");
  platform::SetDataFolder((root_ / "installed").string());
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"image\\title.bmp", "installed title"}, {"image\\kabe.bmp", "own wall"},
      {"skin\\def2oct.txt", "installed skin"}, {"result\\bg.bmp", "archived result"},
      {"image\\none.bmp", "<none>"},
  };
  for (const auto& c : cases) {
    ResourceFile f;
    (void)f.Read(c.path);
    EXPECT_EQ(Content(f), c.expected) << c.path;
  }
  ResourceFile f;
  EXPECT_EQ(f.Read((root_ / "game" / "skin" / "def2oct.txt").string()), ResourceFile::kNotFound)
      << "a path used as it is never goes to the data folder";
  platform::SetDataFolder("");
  EXPECT_EQ(f.Read("image\\title.bmp"), ResourceFile::kNotFound);
}

TEST_F(ResourceFileTest, MissingFileFallsBackToTheFolderArchive) {
  WriteArchive("image.dat",
               {Member("Title.bmp", "wrong case"), Member("title.bmp", "first"),
                Member("title.bmp", "second")},
               false);
  ResourceFile f;
  ASSERT_EQ(f.Read("image\\title.bmp"), ResourceFile::kOk);
  EXPECT_EQ(Content(f), "first");  // exact case; the first of two equal names
  EXPECT_TRUE(f.IsFromArchive());
  EXPECT_EQ(f.GetMemory()[f.GetSize()], 0);
  EXPECT_EQ(f.Read("image\\TITLE.bmp"), ResourceFile::kNotFound);
  EXPECT_EQ(f.Read("image\\other.bmp"), ResourceFile::kNotFound);
}

TEST_F(ResourceFileTest, DiskFileWinsOverTheArchive) {
  WriteArchive("image.dat", {Member("title.bmp", "archived")}, false);
  Write("image/title.bmp", "on disk");
  ResourceFile f;
  ASSERT_EQ(f.Read("image\\title.bmp"), ResourceFile::kOk);
  EXPECT_EQ(Content(f), "on disk");
  EXPECT_FALSE(f.IsFromArchive());
}

TEST_F(ResourceFileTest, ArchiveNameItselfIsFoundWhateverItsCase) {
  WriteArchive("Image.DAT", {Member("title.bmp", "archived")}, false);
  ResourceFile f;
  ASSERT_EQ(f.Read("image\\title.bmp"), ResourceFile::kOk);
  EXPECT_EQ(Content(f), "archived");
}

TEST_F(ResourceFileTest, NestedFoldersUseTheInnermostArchive) {
  WriteArchive("skin/parts.dat", {Member("keys.bmp", "keys")}, true);
  ResourceFile f;
  ASSERT_EQ(f.Read("skin\\parts\\keys.bmp"), ResourceFile::kOk);
  EXPECT_EQ(Content(f), "keys");
}

TEST_F(ResourceFileTest, BareNameIsLookedUpOnDiskOnly) {
  // The working folder's own archive would be ../game.dat; a bare name never goes there.
  Write("../game.dat", std::vector<uint8_t>());
  std::vector<uint8_t> archive;
  ASSERT_TRUE(BuildArchive({Member("title.bmp", "x")}, false, &archive));
  Write("../game.dat", archive);
  ResourceFile f;
  EXPECT_EQ(f.Read("title.bmp"), ResourceFile::kNotFound);
  EXPECT_EQ(f.Read(".\\title.bmp"), ResourceFile::kNotFound);
}

TEST_F(ResourceFileTest, AFolderWithTheFilesNameIsNotTheFile) {
  std::filesystem::create_directories(root_ / "game" / "image" / "title.bmp");
  WriteArchive("image.dat", {Member("title.bmp", "archived")}, false);
  ResourceFile f;
  ASSERT_EQ(f.Read("image\\title.bmp"), ResourceFile::kOk);
  EXPECT_EQ(Content(f), "archived");
}

TEST_F(ResourceFileTest, ScrambledContentIsRestoredWhereverItComesFrom) {
  const std::string plain = "BM secret bitmap bytes";
  const std::vector<uint8_t> scrambled =
      Scramble(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
  Write("image/disk.bmp", scrambled);
  WriteArchive("image.dat", {{"packed.bmp", scrambled}}, true);
  for (const char* path : {"image\\disk.bmp", "image\\packed.bmp"}) {
    ResourceFile f;
    ASSERT_EQ(f.Read(path), ResourceFile::kOk) << path;
    EXPECT_TRUE(f.IsScrambled()) << path;
    EXPECT_EQ(Content(f), plain) << path;
    EXPECT_EQ(f.GetMemory()[f.GetSize()], 0) << path;
  }
}

TEST_F(ResourceFileTest, FileOfOnlyTheTagIsEmptyContent) {
  Write("only.tag", "QPK1");
  Write("short.tag", "QPK");
  ResourceFile f;
  ASSERT_EQ(f.Read("./only.tag"), ResourceFile::kOk);
  EXPECT_TRUE(f.IsScrambled());
  EXPECT_EQ(f.GetSize(), 0u);
  ASSERT_NE(f.GetMemory(), nullptr);
  EXPECT_EQ(f.GetMemory()[0], 0);
  ASSERT_EQ(f.Read("short.tag"), ResourceFile::kOk);
  EXPECT_FALSE(f.IsScrambled());
  EXPECT_EQ(Content(f), "QPK");
}

TEST_F(ResourceFileTest, FailedReadLeavesNothingBehind) {
  Write("a.txt", "previous content");
  ResourceFile f;
  ASSERT_EQ(f.Read("a.txt"), ResourceFile::kOk);
  EXPECT_EQ(f.Read("missing\\b.txt"), ResourceFile::kNotFound);
  EXPECT_EQ(f.GetMemory(), nullptr);
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_FALSE(f.IsFromArchive());
  f.Close();
  EXPECT_EQ(f.GetMemory(), nullptr);
}

TEST_F(ResourceFileTest, UnopenableFileCountsAsMissing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads everything";
  Write("locked.txt", "x");
  std::filesystem::permissions(root_ / "game" / "locked.txt", std::filesystem::perms::none);
  ResourceFile f;
  // It cannot be opened, so it counts as missing on disk, and there is no archive.
  EXPECT_EQ(f.Read("locked.txt"), ResourceFile::kNotFound);
}

TEST_F(ResourceFileTest, ShiftJisNamesReachUtf8Files) {
  Write("image/\xE6\x9B\xB2.bmp", "kyoku");  // 曲 in UTF-8 on disk
  ResourceFile f;
  ASSERT_EQ(f.Read("image\\\x8B\xC8.bmp"), ResourceFile::kOk);  // 曲 in Shift-JIS
  EXPECT_EQ(Content(f), "kyoku");
}

TEST_F(ResourceFileTest, WorkingFolderNameNeedNotFitShiftJis) {
  // "café" has no Shift-JIS spelling; the game must still find its files below it.
  const std::filesystem::path cafe = root_ / "caf\xC3\xA9";
  std::filesystem::create_directories(cafe / "image");
  std::ofstream(cafe / "image" / "Title.bmp", std::ios::binary) << "on disk";
  std::vector<uint8_t> archive;
  ASSERT_TRUE(BuildArchive({Member("keys.bmp", "archived")}, false, &archive));
  std::ofstream(cafe / "skin.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()),
             static_cast<std::streamsize>(archive.size()));
  ResourceFile::SetWorkingFolder(cafe.string());
  ResourceFile f;
  ASSERT_EQ(f.Read("image\\title.bmp"), ResourceFile::kOk);  // and the case still folds
  EXPECT_EQ(Content(f), "on disk");
  ASSERT_EQ(f.Read("SKIN\\keys.bmp"), ResourceFile::kOk);
  EXPECT_EQ(Content(f), "archived");
  EXPECT_TRUE(f.IsFromArchive());
  ResourceFile::SetWorkingFolder((cafe / "image").string());
  ASSERT_EQ(f.Read("..\\image\\TITLE.BMP"), ResourceFile::kOk);
  EXPECT_EQ(Content(f), "on disk");
}

TEST_F(ResourceFileTest, ShiftJisTrailByteIsNotASeparator) {
  // 表 is 0x95 0x5C in Shift-JIS: its second byte must not split the name.
  WriteArchive("image.dat", {Member("\x95\x5C.bmp", "omote")}, false);
  ResourceFile f;
  ASSERT_EQ(f.Read("image\\\x95\x5C.bmp"), ResourceFile::kOk);
  EXPECT_EQ(Content(f), "omote");
}

}  // namespace
}  // namespace koravi
