// The song scan over a hostile folder tree: a tree far deeper than any path the system can
// name, symbolic links that loop back up, a folder that cannot be read, and links to
// devices and nowhere named like scripts. The scan ends, finds every song it can reach, and
// reads nothing it should not.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "songs/song_scan.h"
#include "songs/song_table.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
using testing::ScopedWorkFolder;

void Song(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#title " << path.stem().string() << "\n#start\n#\n";
}

TEST(ScanFaults, DeepLoopingAndUnreadableTreesEndWithTheSongsThatCanBeReached) {
  ScopedWorkFolder folder("scan_faults");
  Song("a/first.pms");
  // 600 levels of 9-character names: 6000 bytes, past the longest path the system takes.
  // Created step by step from inside, since no single path can name the bottom.
  fs::create_directory("deep");
  {
    const fs::path top = fs::current_path();
    fs::current_path("deep");
    for (int i = 0; i < 600; ++i) {
      fs::create_directory("level0000");
      fs::current_path("level0000");
      if (i == 5) Song(fs::current_path() / "x" / "shallow.pms");
    }
    std::ofstream("bottom.pms") << "#title bottom\n#start\n#\n";
    fs::current_path(top);
  }
  fs::create_directory_symlink("..", "a/up");                       // a loop back to the top
  fs::create_directory_symlink("../../a", "deep/level0000/round");  // and one across
  fs::create_directories("closed");
  Song("closed/inside.pms");
  ::chmod("closed", 0);  // unreadable (except for root, who reads it anyway)
  fs::create_symlink("/dev/zero", "a/zero.pms");
  fs::create_symlink("/nonexistent", "a/nowhere.pms");
  ::mkfifo("a/fifo.pms", 0600);

  SongTable table;
  const int32_t count = ScanBootFolder(table);
  ::chmod("closed", 0700);  // so that the folder can be removed
  bool first = false, shallow = false;
  for (int32_t i = 0; i < count; ++i) {
    first |= table.entries[i]->fileName == "first.pms";
    shallow |= table.entries[i]->fileName == "shallow.pms";
    EXPECT_NE(table.entries[i]->fileName, "zero.pms");
    EXPECT_NE(table.entries[i]->fileName, "nowhere.pms");
    EXPECT_NE(table.entries[i]->fileName, "fifo.pms");
  }
  EXPECT_TRUE(first);
  EXPECT_TRUE(shallow);
  // first, shallow, perhaps inside (root) and bottom (where the system can reach it), each
  // once although loops lead back to them.
  EXPECT_GE(count, 2);
  EXPECT_LE(count, 4);
}

}  // namespace
}  // namespace koravi
