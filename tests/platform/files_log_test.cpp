// Game paths (backslashes, letter case, CR LF text mode, Shift-JIS names) and the error log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "platform/error_log.h"
#include "platform/files.h"
#include "support/fifo_guard.h"

namespace koravi::platform {
namespace {

namespace fs = std::filesystem;

// A scratch folder that is the current folder for the test's lifetime.
class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("koravi-files-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void Write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path().empty() ? "."
                                                                : fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  fs::path old_, dir_;
};

TEST_F(InScratchFolder, BackslashesAndLetterCase) {
  Write("Songs/Demo/Song.PMS", "x");
  struct Case {
    const char* asked;
    const char* found;
  } cases[] = {
      {"Songs\\Demo\\Song.PMS", "Songs/Demo/Song.PMS"},
      {"songs\\demo\\song.pms", "Songs/Demo/Song.PMS"},
      {"SONGS/DEMO/song.Pms", "Songs/Demo/Song.PMS"},
      {".\\songs\\Demo\\SONG.pms", "./Songs/Demo/Song.PMS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveGamePath(c.asked), c.found) << c.asked;
    EXPECT_TRUE(GameFileExists(c.asked)) << c.asked;
  }
  // Missing: the mapped path as written, so creating it still works.
  EXPECT_EQ(ResolveGamePath("songs\\nothing\\x.txt"), "songs/nothing/x.txt");
  EXPECT_FALSE(GameFileExists("songs\\nothing\\x.txt"));
}

TEST_F(InScratchFolder, TextModeFoldsCrLfOnly) {
  Write("skin/def.txt", "a\r\nb\rc\r\n\r\n");
  std::string text, raw;
  ASSERT_TRUE(ReadGameFile("SKIN\\DEF.TXT", &text, true));
  EXPECT_EQ(text, "a\nb\rc\n\n");
  ASSERT_TRUE(ReadGameFile("skin\\def.txt", &raw, false));
  EXPECT_EQ(raw, "a\r\nb\rc\r\n\r\n");
  FILE* f = OpenGameFile("skin\\Def.txt", "r");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  size_t n = std::fread(buf, 1, sizeof(buf), f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "a\nb\rc\n\n");
  EXPECT_FALSE(ReadGameFile("missing.txt", &text, true));
}

TEST_F(InScratchFolder, UpdateModeWritesReachTheFile) {
  Write("Rec.txt", "abc\r\n");
  FILE* f = OpenGameFile("rec.TXT", "r+");
  ASSERT_NE(f, nullptr);
  std::fputs("XY", f);
  std::fclose(f);
  std::string raw;
  ASSERT_TRUE(ReadGameFile("rec.txt", &raw, false));
  EXPECT_EQ(raw, "XYc\r\n");
}

TEST_F(InScratchFolder, ShiftJisNamesMapToUtf8Files) {
  // "曲" is 0x8B 0xC8 in Shift-JIS; the file system holds UTF-8.
  Write("\xE6\x9B\xB2/a.txt", "ok");
  std::string content;
  ASSERT_TRUE(ReadGameFile("\x8B\xC8\\A.TXT", &content, true));
  EXPECT_EQ(content, "ok");
  std::vector<DirEntry> entries = ListGameDirectory("");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "\x8B\xC8");
  EXPECT_TRUE(entries[0].isDirectory);
  EXPECT_EQ(SjisToUtf8("\x8B\xC8"), "\xE6\x9B\xB2");
  EXPECT_EQ(Utf8ToSjis("\xE6\x9B\xB2"), "\x8B\xC8");
}

TEST_F(InScratchFolder, DirectoryListingIsSortedWithoutDots) {
  Write("d/b.pms", "");
  Write("d/A.pms", "");
  fs::create_directories("d/c");
  std::vector<DirEntry> entries = ListGameDirectory("D");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "A.pms");
  EXPECT_EQ(entries[1].name, "b.pms");
  EXPECT_EQ(entries[2].name, "c");
  EXPECT_TRUE(entries[2].isDirectory);
  EXPECT_TRUE(ListGameDirectory("nowhere").empty());
}

// What is not a regular file is refused before a byte is read: a FIFO would block the open
// until a writer came, /dev/zero would read until memory ran out.
TEST_F(InScratchFolder, OnlyRegularFilesOfABoundedSizeAreRead) {
  ASSERT_EQ(::mkfifo("pipe.pms", 0600), 0);
  fs::create_symlink("/dev/zero", "zero.pms");
  fs::create_directories("folder.pms");
  Write("small.pms", "#title A\r\n#start\n");
  {
    std::ofstream big("big.pms", std::ios::binary);  // sparse: no disk is used
  }
  fs::resize_file("big.pms", kMaxGameFileBytes + 1);
  std::string out = "left over";
  for (const char* name : {"pipe.pms", "zero.pms", "folder.pms", "big.pms", "missing.pms"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ReadGameFile(name, &out, true));
    EXPECT_FALSE(ReadGameFileHead(name, &out, true, 100) && std::string(name) != "big.pms");
  }
  ASSERT_TRUE(ReadGameFile("small.pms", &out, true));
  EXPECT_EQ(out, "#title A\n#start\n");
  // The head of a file too large to read whole.
  ASSERT_TRUE(ReadGameFileHead("big.pms", &out, false, 100));
  EXPECT_EQ(out, std::string(100, '\0'));
  ASSERT_TRUE(ReadGameFileHead("small.pms", &out, false, 7));
  EXPECT_EQ(out, "#title ");
  // The listing tells regular files from the rest.
  for (const DirEntry& e : ListGameDirectory("")) {
    EXPECT_EQ(e.isRegularFile, e.name == "small.pms" || e.name == "big.pms") << e.name;
  }
}

// With an installed data folder, a relative game path missing from the working folder is
// read from there, while anything written goes to the working folder.
TEST_F(InScratchFolder, ReadsFallBackToTheDataFolderAndWritesNever) {
  Write("installed/Skin/Def2Oct.txt", "installed skin");
  Write("installed/both.txt", "installed");
  Write("installed/data.txt", "installed data");
  Write("both.txt", "own");
  SetDataFolder((dir_ / "installed/").string());
  const struct {
    const char* path;
    const char* content;  // empty: cannot be read
  } cases[] = {
      {"skin\\def2oct.txt", "installed skin"},
      {"both.txt", "own"},
      {".\\data.txt", "installed data"},
      {"missing.txt", ""},
  };
  for (const auto& c : cases) {
    std::string content;
    EXPECT_EQ(ReadGameFile(c.path, &content, false), *c.content != '\0') << c.path;
    EXPECT_EQ(content, c.content) << c.path;
  }
  EXPECT_EQ(ResolveGamePath("missing.txt"), "missing.txt");  // where a create goes
  EXPECT_TRUE(GameFileExists("skin\\def2oct.txt"));
  FILE* f = OpenGameFile("data.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("written", f);
  std::fclose(f);
  std::string content;
  ASSERT_TRUE(ReadGameFile("data.txt", &content, false));
  EXPECT_EQ(content, "written");
  ASSERT_TRUE(ReadGameFile("installed/data.txt", &content, false));
  EXPECT_EQ(content, "installed data");
  SetDataFolder("");
  EXPECT_FALSE(GameFileExists("skin\\def2oct.txt"));
}

// The one way outside files are opened: regular files (through a link too) within the size
// of their kind; the rest is told apart, and nothing is waited on.
TEST_F(InScratchFolder, InputFilesAreRegularFilesWithinTheSizeOfTheirKind) {
  ASSERT_EQ(::mkfifo("pipe.dat", 0600), 0);
  fs::create_symlink("/dev/zero", "zero.dat");
  fs::create_directories("folder.dat");
  Write("real.dat", "12345");
  fs::create_symlink(dir_ / "real.dat", "linked.dat");
  Write("huge.dat", "");
  fs::resize_file("huge.dat", MaxFileBytes(FileKind::kRecords) + 1);
  const struct {
    const char* name;
    OpenResult result;
    uint64_t size;
  } cases[] = {
      {"pipe.dat", OpenResult::kNotRegular, 0},   {"zero.dat", OpenResult::kNotRegular, 0},
      {"folder.dat", OpenResult::kNotRegular, 0}, {"missing.dat", OpenResult::kMissing, 0},
      {"huge.dat", OpenResult::kTooLarge, 0},     {"real.dat", OpenResult::kOk, 5},
      {"linked.dat", OpenResult::kOk, 5},
  };
  testing::FifoGuard guard({(dir_ / "pipe.dat").string()});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputFile file;
    EXPECT_EQ(OpenInputFile(c.name, FileKind::kRecords, &file), c.result);
    EXPECT_EQ(file.Size(), c.size);
    EXPECT_EQ(file.Fd() >= 0, c.result == OpenResult::kOk);
    std::vector<uint8_t> bytes = {1};
    EXPECT_EQ(ReadInputFile(c.name, FileKind::kRecords, &bytes), c.result);
    EXPECT_EQ(bytes.size(), c.size);
  }
  EXPECT_FALSE(guard.Blocked());
  EXPECT_EQ(DescribeOpenResult(OpenResult::kTooLarge, FileKind::kWave), "is larger than 64 MiB");
}

// A folder that takes no file (a read-only disk: the create fails) is told apart from one
// that does, and the probe leaves nothing behind.
TEST_F(InScratchFolder, FolderTakesSavesTriesACreate) {
  std::string why;
  EXPECT_TRUE(FolderTakesSaves(dir_.string(), &why));
  EXPECT_TRUE(fs::is_empty(dir_));
  FileSaveOps readOnly = SystemFileSaveOps();
  readOnly.open = [](const char*, int, mode_t) {
    errno = EROFS;
    return -1;
  };
  UseFileSaveOps(&readOnly);
  const bool takes = FolderTakesSaves(dir_.string(), &why);
  UseFileSaveOps(nullptr);
  EXPECT_FALSE(takes);
  EXPECT_EQ(why, "create: Read-only file system");
}

// Something other than a log file under the log's name: a FIFO is never waited on and a
// link's target is never appended to; a log file takes the name's place.
TEST_F(InScratchFolder, ErrorLogNeverWritesThroughAFifoOrALink) {
  Write("target.txt", "kept\n");
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link");
    fs::remove("ErrorLog.txt");
    if (fifo) {
      ASSERT_EQ(::mkfifo("ErrorLog.txt", 0600), 0);
    } else {
      fs::create_symlink(dir_ / "target.txt", "ErrorLog.txt");
    }
    {
      testing::FifoGuard guard({(dir_ / "ErrorLog.txt").string()});
      ErrorLog().Write("first");
      ErrorLog().Write("second");
      EXPECT_FALSE(guard.Blocked());
    }
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status("ErrorLog.txt")));
    std::ifstream in("ErrorLog.txt");
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    EXPECT_NE(l1.find(" : first"), std::string::npos) << l1;
    EXPECT_NE(l2.find(" : second"), std::string::npos) << l2;
    std::ifstream target("target.txt");
    std::string t((std::istreambuf_iterator<char>(target)), std::istreambuf_iterator<char>());
    EXPECT_EQ(t, "kept\n");
  }
}

// A log named after a device writes nothing into the device's place: /dev/null stays the
// device (as root, a rename over it would have replaced it for the whole machine).
TEST(ErrorLogDevice, ALogOnADeviceNeverReplacesIt) {
  struct stat before;
  ASSERT_EQ(::stat("/dev/null", &before), 0);
  ASSERT_TRUE(S_ISCHR(before.st_mode));
  ErrorLog("/dev/null").Write("into the void");
  struct stat after;
  ASSERT_EQ(::lstat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST_F(InScratchFolder, ErrorLogAppendsDatedLines) {
  ErrorLog log;
  EXPECT_EQ(log.Path(), "ErrorLog.txt");
  log.Write("SDL_Init failed");
  log.Write("audio : no device");
  std::ifstream in("ErrorLog.txt");
  std::string l1, l2, l3;
  std::getline(in, l1);
  std::getline(in, l2);
  EXPECT_FALSE(std::getline(in, l3));
  const std::regex line(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} : (.*))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(l1, m, line)) << l1;
  EXPECT_EQ(m[1], "SDL_Init failed");
  ASSERT_TRUE(std::regex_match(l2, m, line)) << l2;
  EXPECT_EQ(m[1], "audio : no device");
  ErrorLog("no-such-folder/ErrorLog.txt").Write("dropped quietly");
}

}  // namespace
}  // namespace koravi::platform
