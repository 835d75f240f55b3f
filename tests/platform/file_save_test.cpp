// Saving by replacement: whatever step of a save fails, and even when the process dies in
// the middle of it, the file that was on disk stays whole; a good save leaves no scratch file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"

namespace koravi::platform {
namespace {

namespace fs = std::filesystem;

// Saves go through SaveFileReplacing into a real folder, while single system calls are swapped out
// in a FileSaveOps to make one chosen step fail. WriteOld puts the previous version in place, Save
// runs the code under test, and Read and Others then look at what is on disk. Calls that a test
// leaves alone still reach the system, so a failure late in the sequence happens after real work
// has been done. The message of the latest save stays in error_, where tests match its leading
// step name.
class FileSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Clearing first matters
    // too: a run that died before TearDown may have left a folder under a reused id.
    dir_ = fs::temp_directory_path() / ("koravi-save-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "clear.dat").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary stream closes at the end of the statement, so the content is in the file before
  // the save starts.
  void WriteOld(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every file in the folder besides the saved one (scratch files left behind).
  int Others() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += e.path().filename() != "clear.dat";
    return n;
  }
  bool Save(const std::string& content, const FileSaveOps& ops = SystemFileSaveOps()) {
    // One test may save several times; a message from an earlier save must not be taken for this
    // one's.
    error_.clear();
    return SaveFileReplacing(path_, content.data(), content.size(), &error_, ops);
  }

  fs::path dir_;
  std::string path_;
  std::string error_;
};

TEST_F(FileSaveTest, ReplacesTheOldFileAndLeavesNoScratchFile) {
  // Writing in place without truncating would leave "new content that is longer...", which the
  // shorter new content brings to light.
  WriteOld("old content that is longer than the new one");
  ASSERT_TRUE(Save("new")) << error_;
  EXPECT_EQ(Read(), "new");
  EXPECT_EQ(Others(), 0);
  EXPECT_TRUE(error_.empty());
}

TEST_F(FileSaveTest, CreatesAMissingFileAndWritesEmptyContent) {
  // The explicit length keeps the zero byte; a save that measured the text itself would stop after
  // "a".
  ASSERT_TRUE(Save(std::string("a\0b", 3))) << error_;
  EXPECT_EQ(Read(), std::string("a\0b", 3));
  // Zero bytes is still a save: the three-byte file from above must become an empty one, not stay
  // as it was.
  ASSERT_TRUE(Save(""));
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_EQ(fs::file_size(path_), 0u);
}

TEST_F(FileSaveTest, KeepsThePermissionsOfTheOldFile) {
  WriteOld("old");
  // 0640 differs from 0600 and 0644, the usual modes of a new file, so a mode that was not carried
  // over shows up.
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  ASSERT_TRUE(Save("new"));
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// One case per step: the step fails, the old file is untouched, nothing is left behind and
// the error names the step.
TEST_F(FileSaveTest, AFailureAtAnyStepKeepsTheOldFile) {
  struct Case {
    const char* what;
    const char* step;
    void (*breakIt)(FileSaveOps&);
  };
  const Case cases[] = {
      {"create refused", "create",
       [](FileSaveOps& o) {
         o.open = [](const char*, int, mode_t) {
           errno = EACCES;
           return -1;
         };
       }},
      {"write error", "write",
       [](FileSaveOps& o) {
         o.write = [](int, const void*, size_t) -> ssize_t {
           errno = EIO;
           return -1;
         };
       }},
      {"disk full after part of the data", "write",
       [](FileSaveOps& o) {
         o.write = [](int fd, const void* data, size_t size) -> ssize_t {
           // If each call is handed all that remains, the 30 bytes shrink by 4 to 2, and that last
           // call gets ENOSPC with 28 bytes already written.
           if (size > 4) return ::write(fd, data, 4);
           errno = ENOSPC;
           return -1;
         };
       }},
      {"write makes no progress", "write",
       [](FileSaveOps& o) { o.write = [](int, const void*, size_t) -> ssize_t { return 0; }; }},
      {"flush fails", "flush",
       [](FileSaveOps& o) {
         o.fsync = [](int) {
           errno = EIO;
           return -1;
         };
       }},
      {"close reports a late write error", "close",
       [](FileSaveOps& o) {
         // The descriptor is really closed first, so it does not leak; errno is set afterwards so
         // that the real call cannot disturb it.
         o.close = [](int fd) {
           ::close(fd);
           errno = EDQUOT;
           return -1;
         };
       }},
      {"rename fails", "rename",
       [](FileSaveOps& o) {
         // By now the scratch file is complete and closed, yet it still has to be removed.
         o.rename = [](const char*, const char*) {
           errno = EXDEV;
           return -1;
         };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteOld("the records on disk");
    // A fresh set for each case, so that one broken step does not carry over into the next.
    FileSaveOps ops = SystemFileSaveOps();
    c.breakIt(ops);
    EXPECT_FALSE(Save("new records that must not land", ops));
    EXPECT_EQ(Read(), "the records on disk");
    EXPECT_EQ(Others(), 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: 0
    // for "write: ...", npos otherwise.
    EXPECT_EQ(error_.rfind(std::string(c.step) + ": ", 0), 0u) << error_;
  }
}

TEST_F(FileSaveTest, InterruptedWritesAreRetried) {
  FileSaveOps ops = SystemFileSaveOps();
  int interruptions = 0;
  ops.write = [&interruptions](int fd, const void* data, size_t size) -> ssize_t {
    if (interruptions++ < 2) {
      errno = EINTR;
      return -1;
    }
    // After two interruptions the ten digits go out as 3, 3, 3 and 1. The writer has to advance
    // its data pointer along with the size, or "012" would repeat.
    return ::write(fd, data, size > 3 ? 3 : size);  // and short writes are continued
  };
  ASSERT_TRUE(Save("0123456789", ops)) << error_;
  EXPECT_EQ(Read(), "0123456789");
}

TEST_F(FileSaveTest, AFolderThatCannotBeWrittenToFailsWithoutTouchingAnything) {
  path_ = (dir_ / "missing" / "clear.dat").string();
  EXPECT_FALSE(Save("x"));
  EXPECT_EQ(error_.rfind("create: ", 0), 0u) << error_;
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// The process is killed half-way through writing: the old file is whole afterwards.
TEST_F(FileSaveTest, AKillDuringTheSaveKeepsTheOldFile) {
  WriteOld("the records on disk");
  const auto killedWhileWriting = [this] {
    FileSaveOps ops = SystemFileSaveOps();
    ops.write = [](int fd, const void* data, size_t size) -> ssize_t {
      // SIGKILL cannot be caught, so no clean-up code runs after half of the block is written.
      if (::write(fd, data, size / 2) >= 0) ::raise(SIGKILL);
      return -1;
    };
    const std::string content(4096, 'n');
    Save(content, ops);
  };
  // The save runs in a child process, which dies in place of the test; the parent then reads the
  // same file. Others is not checked, since a killed process cannot remove its scratch file.
  EXPECT_EXIT(killedWhileWriting(), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(Read(), "the records on disk");
}

}  // namespace
}  // namespace koravi::platform
