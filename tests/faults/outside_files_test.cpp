// Names in the working folder or a song pack that are not the files they look like: a FIFO
// (which would block an open until a writer came), a link to an endless device, a link out
// of the folder. The game starts, plays and ends normally with each of them in place, says
// once what it could not use, and never writes through a link.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/game_app.h"
#include "faults/faults_test_support.h"
#include "platform/headless/headless_platform.h"
#include "support/fifo_guard.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
namespace dik = platform::dik;
using testing::CountContaining;
using testing::FifoGuard;
using testing::FileText;
using testing::FrameScript;
using testing::ScopedWorkFolder;

bool IsRegular(const fs::path& path) { return fs::is_regular_file(fs::symlink_status(path)); }

// The one song of the folder: a bundled tune whose key sound lies in a packed folder
// (snd\hit.wav, not on disk, so it is looked for in snd.dat).
void WriteTheOneSong() {
  const fs::path source = fs::path("songs") / "twinkle" / "twinkle.pms";
  std::string script = FileText(source);
  const std::string key = "#songfile GM\n";
  script.insert(script.find(key) + key.size(), "#wave\n0:snd\\hit.wav\n#end of the waves\n");
  fs::create_directories("one");
  std::ofstream("one/one.pms", std::ios::binary) << script;
  fs::remove_all("songs");
  fs::create_directories("songs");
  fs::rename("one", "songs/one");
}

// START, the song, AUTO PLAY for some seconds, back out to the main menu and out of the
// game. Returns whether the play judged chips.
bool PlayOnce() {
  platform::HeadlessPlatform hp;
  hp.display.SetPresentHook([&hp] { hp.clock.Advance(16); });
  GameApp app(hp.View());
  FrameScript script(hp, 20000);
  bool played = false;
  int64_t at = 10;
  const auto tap = [&](int64_t gap, uint8_t code) {
    at += gap;
    script.At(at, [&hp, code] { hp.keyboard.Tap(code); });
  };
  tap(10, dik::kReturn);  // START
  tap(30, dik::kReturn);  // the song
  tap(30, dik::kDown);    // AUTO PLAY
  tap(10, dik::kReturn);
  script.At(at + 300, [&] { played = app.Context().handOff.playState.judgedCount > 0; });
  tap(310, dik::kEscape);  // leaves the play
  tap(200, dik::kEscape);  // the result screen
  tap(30, dik::kEscape);   // the music select
  tap(30, dik::kEscape);   // the main menu: the game ends
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(script.LimitReached());
  hp.display.SetPresentHook(nullptr);
  return played;
}

class OutsideFilesTest : public ::testing::Test {
 protected:
  OutsideFilesTest() : folder_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  void FreshGameFolder() {
    for (const auto& e : fs::directory_iterator(folder_.Path())) fs::remove_all(e.path());
    koravi::testing::CopyGameData(KORAVI_GAME_DIR, folder_.Path());
    WriteTheOneSong();
  }
  std::string Absolute(const std::string& name) const { return (folder_.Path() / name).string(); }
  ScopedWorkFolder folder_;
};

// Each name in turn is a FIFO. Nothing waits on it: the archive fallback for a picture, a
// skin or a key sound finds nothing, option.dat and the record files count as unreadable,
// and the saves at exit replace the FIFOs with the files.
TEST_F(OutsideFilesTest, AFifoUnderAnyNameTheGameReadsNeverHangsIt) {
  struct Case {
    const char* fifo;
    std::vector<const char*> gone;  // removed, so that the archive is looked for
    const char* logLine;            // once in ErrorLog.txt; null: nothing to say
    bool savedAtExit;               // the save at exit puts a regular file in its place
  };
  const Case cases[] = {
      {"image.dat", {"image/title.bmp"}, "image image\\title.bmp cannot be read (1)", false},
      {"skin.dat", {"skin/def2oct.txt", "skin/defwide.txt"}, "cannot read skin skin\\def", false},
      {"songs/one/snd.dat", {}, nullptr, false},
      {"option.dat", {}, nullptr, true},
      {"clear.dat", {}, "clear.dat cannot be read; the game starts with no clear records", true},
      {"ranking.dat",
       {},
       "ranking.dat cannot be read; the game starts with an empty play history",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    FreshGameFolder();
    for (const char* name : c.gone) fs::remove(name);
    ASSERT_EQ(::mkfifo(c.fifo, 0600), 0);
    bool played = false;
    {
      FifoGuard guard({Absolute(c.fifo)});
      played = PlayOnce();
      EXPECT_FALSE(guard.Blocked());
    }
    EXPECT_TRUE(played);
    const std::string log = FileText("ErrorLog.txt");
    if (c.logLine != nullptr) {
      EXPECT_EQ(CountContaining(log, c.logLine), 1) << log;
    }
    if (c.savedAtExit) {
      EXPECT_TRUE(IsRegular(c.fifo));
    }
    EXPECT_EQ(fs::file_size("option.dat"), 672u);
  }
}

// ErrorLog.txt is a FIFO, or a link to a file outside the folder: the lines go into a log
// file of that name, the link's target is never written.
TEST_F(OutsideFilesTest, TheErrorLogIsNeverAFifoOrALinkItWritesThrough) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link");
    FreshGameFolder();
    fs::remove("image/title.bmp");  // one line to write
    const fs::path outside = folder_.Path().parent_path() / ("outside_" + std::to_string(getpid()));
    std::ofstream(outside) << "the player's own file\n";
    if (fifo) {
      ASSERT_EQ(::mkfifo("ErrorLog.txt", 0600), 0);
    } else {
      fs::create_symlink(outside, "ErrorLog.txt");
    }
    {
      FifoGuard guard({Absolute("ErrorLog.txt")});
      EXPECT_TRUE(PlayOnce());
      EXPECT_FALSE(guard.Blocked());
    }
    EXPECT_EQ(FileText(outside), "the player's own file\n");
    ASSERT_TRUE(IsRegular("ErrorLog.txt"));
    EXPECT_EQ(CountContaining(FileText("ErrorLog.txt"), "image image\\title.bmp cannot be read"),
              1);
    fs::remove(outside);
  }
}

// A record file that is a link to an endless device is refused before a byte is read, and
// the save at exit replaces the link: the device is not written.
TEST_F(OutsideFilesTest, ARecordFileLinkedToADeviceIsRefusedAndReplaced) {
  FreshGameFolder();
  fs::create_symlink("/dev/zero", "ranking.dat");
  fs::create_symlink("/dev/zero", "clear.dat");
  EXPECT_TRUE(PlayOnce());
  const std::string log = FileText("ErrorLog.txt");
  EXPECT_EQ(CountContaining(log, "ranking.dat cannot be read"), 1) << log;
  EXPECT_EQ(CountContaining(log, "clear.dat cannot be read"), 1) << log;
  EXPECT_TRUE(IsRegular("ranking.dat"));
  EXPECT_TRUE(IsRegular("clear.dat"));
}

}  // namespace
}  // namespace koravi
