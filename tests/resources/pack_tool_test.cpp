// koravi-pack end to end: archives it creates are read back by the game's reader (through
// `cat`, whose exit code is the reader's result), and its usage errors are reported.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/fifo_guard.h"
#include "support/refused_outputs.h"

namespace {

// Runs the built koravi-pack binary through the shell and judges it by exit code, output and the
// files it leaves. In the fixture tests Write places inputs in a scratch folder, Run starts the
// tool there and Read fetches the result. Run overwrites out.txt, so a test has to read it before
// the next Run. No image folder exists on disk, which is what sends cat image/song.txt to
// image.dat. The refused-output test works in folders of its own and compares them before and
// after.
class PackToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("koravi-pack-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "src");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(dir_ / rel, std::ios::binary) << text;
  }
  std::string Read(const std::string& rel) {
    std::ifstream in(dir_ / rel, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Runs the tool in the scratch folder; stdout goes to out.txt. Returns the exit code.
  int Run(const std::string& args) {
    // The shell parses args, so a name with a backslash has to come in single quotes. The cd
    // matters to cat, which looks for image.dat in the working folder.
    const std::string cmd =
        "cd '" + dir_.string() + "' && " KORAVI_PACK_BIN " " + args + " > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    // A shell ended by a signal has no exit code; -1 cannot be mistaken for one, since those lie
    // in 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir_;
};

TEST_F(PackToolTest, CreatedArchivesReadBackThroughTheGamesReader) {
  std::string big;
  // 15 bytes 3000 times over make 45000, so the compressed archive has to stay under 11250 bytes.
  for (int i = 0; i < 3000; ++i) big += "do re mi fa so ";
  Write("src/title.bmp", "BM title bytes");
  Write("src/song.txt", big);
  for (const char* flags : {"", "--compress", "--scramble", "--compress --scramble"}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(Run(std::string("create ") + flags + " image.dat src/title.bmp src/song.txt"), 0);
    ASSERT_EQ(Run("cat 'image\\title.bmp'"), 0);
    EXPECT_EQ(Read("out.txt"), "BM title bytes");
    ASSERT_EQ(Run("cat image/song.txt"), 0);
    EXPECT_EQ(Read("out.txt"), big);
    ASSERT_EQ(Run("list image.dat"), 0);
    const std::string listing = Read("out.txt");
    EXPECT_NE(listing.find("title.bmp"), std::string::npos);
    EXPECT_NE(listing.find("song.txt"), std::string::npos);
    const bool compressed = std::string(flags).find("compress") != std::string::npos;
    EXPECT_EQ(listing.find("lzss") != std::string::npos, compressed) << listing;
    if (compressed) {
      EXPECT_LT(std::filesystem::file_size(dir_ / "image.dat"), big.size() / 4);
    }
  }
}

TEST_F(PackToolTest, CatExitCodeIsTheReadersResult) {
  ASSERT_EQ(Run("create image.dat src"), 1) << "a folder is not a member file";
  Write("src/a.txt", "a");
  ASSERT_EQ(Run("create image.dat src/a.txt"), 0);
  EXPECT_EQ(Run("cat 'image\\missing.txt'"), 1);
  EXPECT_EQ(Run("cat 'image\\A.txt'"), 1) << "member names keep their case";
  EXPECT_EQ(Run("cat a.txt"), 1) << "a bare name is looked up on disk only";
  // A 12-byte header with a count of 1, a 32-byte name field, then offset 0x34 and size 0xff as
  // little-endian words. 12 + 32 + 8 is 52, or 0x34, so the data would start exactly where the
  // file ends and none of the 255 claimed bytes exist. The explicit lengths keep the embedded
  // zeros.
  Write("broken.dat", std::string("qirapack\x01\0\0\0", 12) + std::string("a.txt") +
                          std::string(27, '\0') + std::string("\x34\0\0\0\xff\0\0\0", 8));
  EXPECT_EQ(Run("cat broken/a.txt"), 4);
}

TEST_F(PackToolTest, MembersAreNamedInShiftJisAsTheGameAsksForThem) {
  // A file named 曲.txt on the (UTF-8) file system; scripts spell the name in Shift-JIS.
  Write("src/\xE6\x9B\xB2.txt", "kyoku");
  ASSERT_EQ(Run("create songs.dat 'src/\xE6\x9B\xB2.txt'"), 0);
  // Found under 0x8B 0xC8, so create converted the UTF-8 name when storing it.
  EXPECT_EQ(Run("cat 'songs\\\x8B\xC8.txt'"), 0);
  EXPECT_EQ(Read("out.txt"), "kyoku");
  ASSERT_EQ(Run("list songs.dat"), 0);
  EXPECT_NE(Read("out.txt").find("\xE6\x9B\xB2.txt"), std::string::npos) << "listed readably";
}

TEST_F(PackToolTest, ScrambledFileIsRestoredByCat) {
  Write("plain.txt", "hidden words");
  ASSERT_EQ(Run("scramble plain.txt secret.txt"), 0);
  const std::string stored = Read("secret.txt");
  EXPECT_EQ(stored.substr(0, 4), "QPK1");
  EXPECT_EQ(stored.find("hidden"), std::string::npos);
  ASSERT_EQ(Run("cat secret.txt"), 0);
  EXPECT_EQ(Read("out.txt"), "hidden words");
}

// An archive or a scrambled file is refused where it must not go and kept as it was where
// the write fails: exit 1, the output named with why, nothing in its folder made, replaced
// or written.
TEST(PackToolOutputs, OutputsThatCannotBeWrittenAreRefusedAndTouchNothing) {
  namespace fs = std::filesystem;
  using koravi::testing::RefusedOutput;
  for (const RefusedOutput& c : koravi::testing::RefusedOutputs()) {
    for (const char* command : {"create", "scramble"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      const koravi::testing::OpenFolder base("pack-outputs");
      const std::string member = (base.Path() / "title.bmp").string();
      std::ofstream(member, std::ios::binary) << "BM title bytes";
      const fs::path folder = base.Path() / "out";
      fs::create_directory(folder);
      const std::string out = koravi::testing::MakeRefusedOutput(c, folder, "image.dat");
      koravi::testing::SealRefusedOutputs(c, folder);
      // Taken once the output is made and sealed, so that the set-up does not count as a change.
      const auto before = koravi::testing::CasePicture(c, folder);
      const koravi::testing::FifoGuard guard({out});
      const std::string args = std::string(command) == "create" ? "create " + out + " " + member
                                                                : "scramble " + member + " " + out;
      const koravi::testing::ToolRun run =
          koravi::testing::RunCapturing(KORAVI_PACK_BIN " " + args, c.limit);
      EXPECT_FALSE(guard.Blocked());
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, "koravi-pack: cannot write " + out + ": " + c.says + "\n");
      EXPECT_EQ(koravi::testing::CasePicture(c, folder), before);
    }
  }
}

TEST_F(PackToolTest, BadUseIsReported) {
  // 32 characters fill the name field and leave no room for a closing zero. The file exists, so
  // only its name can be refused.
  Write(std::string(32, 'n'), "x");
  EXPECT_EQ(Run("create long.dat " + std::string(32, 'n')), 1);
  EXPECT_EQ(Run(""), 2);
  // x does not exist, yet the result is 2 and not 1: a wrong command line is reported ahead of a
  // missing file.
  EXPECT_EQ(Run("create --fast a.dat x"), 2);
  EXPECT_EQ(Run("create a.dat"), 2);
  EXPECT_EQ(Run("list"), 2);
  EXPECT_EQ(Run("scramble only-one"), 2);
  EXPECT_EQ(Run("list missing.dat"), 1);
}

}  // namespace
