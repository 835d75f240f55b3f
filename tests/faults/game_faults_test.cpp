// The game where nothing may be lost in silence: a scene that runs out of memory, a working
// folder that takes no files, more songs than the list holds. The game goes on (or ends as
// a game ends) and tells the player.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/game_app.h"
#include "faults/faults_test_support.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
namespace dik = platform::dik;
using testing::CountContaining;
using testing::FileText;
using testing::FrameScript;
using testing::RecordingText;
using testing::ScopedWorkFolder;

class GameFaultsTest : public ::testing::Test {
 protected:
  GameFaultsTest() : folder_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    koravi::testing::CopyGameData(KORAVI_GAME_DIR, folder_.Path());
  }
  ScopedWorkFolder folder_;
};

// A scene whose allocation fails (here the path choice, asked for more than there is): the
// exception stops at the scene loop, the game ends with its saves made and says why, instead
// of the process aborting with everything of the run lost.
TEST_F(GameFaultsTest, RunningOutOfMemoryInASceneEndsTheGameWithItsSaves) {
  platform::HeadlessPlatform hp;
  AppHooks hooks;
  bool asked = false;
  hooks.selectPath = [&asked](GameContext&, int32_t start) -> int32_t {
    if (start != -1) return -1;
    asked = true;
    throw std::bad_alloc();
  };
  hooks.saveClearRecords = [](GameContext&) { std::ofstream("clear.dat") << "saved"; };
  GameApp app(hp.View(), hooks);
  FrameScript script(hp);
  script.TapAfter(5, 0x24);  // J: CHANGE PATH
  int32_t status = -1;
  EXPECT_NO_THROW(status = app.Run());
  EXPECT_TRUE(asked);
  EXPECT_EQ(status, GameApp::kExitOutOfMemory);
  EXPECT_TRUE(app.RanOutOfMemory());
  EXPECT_FALSE(script.LimitReached());
  EXPECT_EQ(fs::file_size("option.dat"), 672u);
  EXPECT_EQ(FileText("clear.dat"), "saved");
  EXPECT_EQ(CountContaining(FileText("ErrorLog.txt"),
                            "out of memory in scene 9; the game ends after saving the settings "
                            "and records"),
            1);
}

// The working folder takes no files (a read-only disk: every create fails). The game starts
// and plays on, and the main menu says so the first time it shows, not on every visit.
TEST_F(GameFaultsTest, AFolderThatTakesNoFilesIsSaidOnceOnTheMainMenu) {
  const std::string notice = "Settings and records cannot be saved in this folder";
  platform::FileSaveOps readOnly = platform::SystemFileSaveOps();
  readOnly.open = [](const char*, int, mode_t) {
    errno = EROFS;
    return -1;
  };
  platform::UseFileSaveOps(&readOnly);
  platform::HeadlessPlatform hp;
  RecordingText text(hp.text);
  hp.View().Use(text);
  GameApp app(hp.View());
  FrameScript script(hp);
  bool onFirstVisit = false, onSecondVisit = true;
  script.At(5, [&] { onFirstVisit = text.Saw(notice); });
  script.At(6, [&] { hp.keyboard.Tap(0x18); });  // O: OPTION
  script.At(20, [&] { hp.keyboard.Tap(dik::kEscape); });
  script.At(40, [&] { text.Forget(); });
  script.At(60, [&] {
    onSecondVisit = text.Saw(notice);
    hp.keyboard.Tap(dik::kEscape);  // EXIT
  });
  EXPECT_EQ(app.Run(), 0);
  platform::UseFileSaveOps(nullptr);
  EXPECT_FALSE(script.LimitReached());
  EXPECT_TRUE(onFirstVisit);
  EXPECT_FALSE(onSecondVisit);
  EXPECT_FALSE(fs::exists("option.dat"));  // nothing could be saved, as the player was told
  const std::string log = FileText("ErrorLog.txt");
  EXPECT_EQ(CountContaining(log,
                            "the working folder takes no files (create: Read-only file "
                            "system): settings and records cannot be saved there"),
            1)
      << log;
}

}  // namespace
}  // namespace koravi
