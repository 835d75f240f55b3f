// The save at exit with the disk failing under it: whichever of option.dat, clear.dat and
// ranking.dat cannot be replaced (a full disk part-way through, a failing flush, a failing
// rename), the game still ends normally, the file that was there before is whole and
// unchanged, the other files are saved, and ErrorLog.txt has one line for the one that failed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/game_app.h"
#include "faults/faults_test_support.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "records/day_number.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
namespace dik = platform::dik;
using platform::FileSaveOps;
using testing::FileText;
using testing::FrameScript;
using testing::ScopedWorkFolder;

int CountLogLines(const std::string& text) {
  std::ifstream in("ErrorLog.txt");
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
  return n;
}

// Runs the game from start-up to the main menu and out by Escape, as a player would.
void RunToMenuAndLeave() {
  platform::HeadlessPlatform hp;
  FrameScript script(hp);
  script.TapAfter(3, dik::kEscape);
  ASSERT_EQ(RunGameMain(hp.View()), 0);
  ASSERT_FALSE(script.LimitReached());
}

// The save calls of the real system, except that the one step named fails for the file
// `target` (its temporary file is made in the same folder under a name that starts with it).
class FailingSaves {
 public:
  FailingSaves(std::string target, std::string step) : target_(std::move(target)) {
    FileSaveOps& o = ops_;
    o = platform::SystemFileSaveOps();
    const auto isTarget = [this](const char* path) {
      return fs::path(path).filename().string().rfind(target_, 0) == 0;
    };
    o.open = [this, isTarget, step](const char* path, int flags, mode_t mode) {
      if (step == "create" && isTarget(path)) {
        errno = ENOSPC;
        return -1;
      }
      const int fd = ::open(path, flags, mode);
      if (fd >= 0 && isTarget(path)) targetFd_ = fd;
      return fd;
    };
    o.write = [this, step](int fd, const void* data, size_t size) -> ssize_t {
      if (step != "write" || fd != targetFd_) return ::write(fd, data, size);
      if (size > 16) return ::write(fd, data, 16);  // the disk fills up part-way
      errno = ENOSPC;
      return -1;
    };
    o.fsync = [this, step](int fd) {
      if (step != "flush" || fd != targetFd_) return ::fsync(fd);
      errno = EIO;
      return -1;
    };
    o.close = [this](int fd) {
      if (fd == targetFd_) targetFd_ = -1;
      return ::close(fd);
    };
    o.rename = [isTarget, step](const char* from, const char* to) {
      if (step == "rename" && isTarget(to)) {
        errno = EXDEV;
        return -1;
      }
      return ::rename(from, to);
    };
    platform::UseFileSaveOps(&ops_);
  }
  ~FailingSaves() { platform::UseFileSaveOps(nullptr); }

 private:
  std::string target_;
  int targetFd_ = -1;
  FileSaveOps ops_;
};

class SaveFaultsTest : public ::testing::Test {
 protected:
  SaveFaultsTest() : folder_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  ScopedWorkFolder folder_;
};

TEST_F(SaveFaultsTest, AFailingSaveAtExitKeepsThePreviousFileWholeAndIsOneLogLine) {
  const char* files[] = {"option.dat", "clear.dat", "ranking.dat"};
  const char* steps[] = {"create", "write", "flush", "rename"};
  for (const char* target : files) {
    for (const char* step : steps) {
      SCOPED_TRACE(std::string(target) + " / " + step);
      for (const auto& e : fs::directory_iterator(folder_.Path())) fs::remove_all(e.path());
      RunToMenuAndLeave();  // a first run leaves all three files
      std::map<std::string, std::string> before;
      for (const char* f : files) {
        ASSERT_TRUE(fs::is_regular_file(f)) << f;
        before[f] = FileText(f);
        ASSERT_FALSE(before[f].empty()) << f;
      }
      fs::remove("ErrorLog.txt");
      {
        // This run changes what each file would hold: a setting, a clear record, a play.
        FailingSaves faults(target, step);
        platform::HeadlessPlatform hp;
        GameApp app(hp.View());
        app.StartUp();
        GameContext& ctx = app.Context();
        ctx.session.settings.midiDelay = 3;
        ctx.session.clearRecords.FindOrCreate("Song", "song.pms").lastDate = TodayDayNumber();
        ctx.session.playHistory.Add("Song", TodayDayNumber());
        app.Shutdown();
      }
      EXPECT_EQ(FileText(target), before[target]);
      for (const char* f : files) {
        if (std::strcmp(f, target) != 0) {
          EXPECT_TRUE(fs::is_regular_file(f)) << f;
          EXPECT_NE(FileText(f), before[f]) << f;
        }
      }
      EXPECT_EQ(CountLogLines(std::string(target) + " cannot be saved (" + step + ": "), 1);
      EXPECT_EQ(CountLogLines("cannot be saved"), 1);
      // Nothing half-written is left beside the files.
      int entries = 0;
      for (const auto& e : fs::directory_iterator(folder_.Path())) {
        (void)e;
        ++entries;
      }
      EXPECT_EQ(entries, 4);  // the three files and ErrorLog.txt
    }
  }
}

}  // namespace
}  // namespace koravi
