// The song-folder choice: the list read from path.txt, taking an entry without asking, and
// the selection screen with its cursor, its ways out and what it draws.
#include "screens/path_select.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "input/keyboard_input.h"
#include "input/km_controller.h"
#include "input/midi_keyboard_input.h"
#include "platform/input_devices.h"
#include "screens/scan_progress_screen.h"
#include "screens/screen_layouts.h"
#include "screens/screen_test_support.h"
#include "songs/song_scan.h"

namespace koravi {
namespace {

// The y of the list's line n.
int32_t Line(int32_t n) { return kPathSelectLayout.lineHeight * n; }

namespace fs = std::filesystem;
using platform::HeadlessPlatform;
using testing::FrameScript;
using testing::ScopedWorkFolder;
namespace dik = platform::dik;

// Parent folders are made first, because an ofstream does not create them. Binary mode keeps
// "\r\n" and a missing final line feed exactly as given, and the unnamed stream closes at the end
// of the statement, so the content is in the file before the caller goes on.
void Write(const fs::path& path, const std::string& content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

TEST(PathList, ReadsThePathFileAsTheGameDoes) {
  ScopedWorkFolder folder("path_list");
  using List = std::vector<std::string>;
  struct Case {
    const char* what;
    const char* content;  // null: no path.txt
    List expected;
  };
  // An entry holds at most 126 characters: 130 split into 126 and 4, which gives the "xxxx" entry
  // below. With exactly 126, the line feed is still unread when the entry is full, so it yields an
  // empty entry before "z".
  const std::string longLine(130, 'x');
  const std::string exact(126, 'y');
  std::string many;
  // The file gets 35 lines, p0 to p34, of which p0 to p28 are expected. With the boot folder in
  // front the list then has 30 entries.
  for (int i = 0; i < 35; ++i) many += "p" + std::to_string(i) + "\n";
  List manyExpected = {"[boot folder]"};
  for (int i = 0; i < 29; ++i) manyExpected.push_back("p" + std::to_string(i));
  // These strings need names of their own: the cases keep only the pointers from c_str(), which
  // must stay valid until the loop is done.
  const std::string longContent = longLine + "\nz\n";
  const std::string exactContent = exact + "\nz";
  const Case cases[] = {
      {"no file", nullptr, {"[boot folder]"}},
      {"empty file", "", {"[boot folder]"}},
      {"lines, a blank one, no final line feed",
       "songs\n\n/abs/dir",
       {"[boot folder]", "songs", "", "/abs/dir"}},
      {"Windows line ends", "a b\r\nc\r\n", {"[boot folder]", "a b", "c"}},
      {"nothing but the line feed is trimmed",
       "  far  \n\tsongs\t\n",
       {"[boot folder]", "  far  ", "\tsongs\t"}},
      {"a long line continues as the next entry",
       longContent.c_str(),
       {"[boot folder]", std::string(126, 'x'), "xxxx", "z"}},
      {"exactly 126 characters leave an empty entry",
       exactContent.c_str(),
       {"[boot folder]", exact, "", "z"}},
      {"only 29 lines are used", many.c_str(), manyExpected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the case before must go, or the null case would read it. An empty string still
    // creates a file, so "no file" and "empty file" are different inputs.
    fs::remove("path.txt");
    if (c.content) Write("path.txt", c.content);
    EXPECT_EQ(ReadPathList(), c.expected);
  }
}

// Lays out four one-song scripts: one at the top, two in "far" and one in "other". The song counts
// 4, 2 and 1 in the tests tell which folder was searched, so a script added here changes them.
struct PathSelectTest : ::testing::Test {
  PathSelectTest() : folder("path_select"), ctx(hp.View()) {
    testing::SetUpMenuDevices(ctx, hp);
    Write("here.pms", "#title Here\n#start\n#\n");
    Write("far/one.pms", "#title One\n#start\n#\n");
    Write("far/two.pms", "#title Two\n#start\n#\n");
    Write("other/three.pms", "#title Three\n#start\n#\n");
  }
  // The order of these members matters: ctx is built from hp.View(), so hp has to come before it,
  // and the folder is made first and removed last.
  ScopedWorkFolder folder;
  HeadlessPlatform hp;
  GameContext ctx;
};

// A clock that moves on 60 ms at every look, so that a search seems to take a while.
class CreepingClock final : public platform::Clock {
 public:
  int64_t NowMs() const override { return now_ += 60; }
  void SleepMs(int32_t) override {}

 private:
  // Mutable because NowMs is const yet advances the time: the first look gives 60, the second 120.
  mutable int64_t now_ = 0;
};

// A long search shows the loading picture with its counts; Escape or a closing window stops
// it with what was found; a quick one shows nothing at all.
TEST_F(PathSelectTest, ALongSearchShowsItsProgressAndCanBeStopped) {
  testing::RecordingText text(hp.text);
  hp.view.Use(text);
  CreepingClock clock;
  struct Case {
    const char* what;
    bool slow, escape, close;
    bool stopped;
  } cases[] = {
      {"quick", false, false, false, false},
      {"slow", true, false, false, false},
      {"Escape", true, true, false, true},
      {"window closed", true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder is shared by all cases, so the texts of the case before must not count for this
    // one.
    text.Forget();
    if (c.slow) hp.view.Use(clock);
    if (c.escape) hp.keyboard.Press(dik::kEscape);
    // Nothing in the loop takes a quit request back, so this case has to stay the last one.
    if (c.close) hp.app.RequestQuit();
    ScanProgressScreen progress(ctx);
    const int32_t count = ScanBootFolder(ctx.session.songs, &progress);
    EXPECT_EQ(progress.Stopped(), c.stopped);
    // Four is the full count of the fixture's scripts; fewer means that the search ended early.
    EXPECT_EQ(count < 4, c.stopped);
    // A stopped search is expected to show no frame at all, even with the slow clock: the stop
    // takes effect before the first picture.
    EXPECT_EQ(progress.FramesShown() > 0, c.slow && !c.stopped);
    EXPECT_EQ(text.Saw("Searching for songs..."), c.slow && !c.stopped);
    hp.keyboard.ReleaseAll();
    hp.view.Use(hp.clock);
  }
}

TEST_F(PathSelectTest, TakesAnEntryWithoutAskingWhenOneIsGiven) {
  Write("path.txt", "far\nother\n");
  EXPECT_EQ(SelectPath(ctx, 1), 1);
  EXPECT_EQ(hp.app.PumpCount(), 0);  // no screen
  ASSERT_EQ(ctx.session.songCount, 2);
  EXPECT_EQ(ctx.session.songs.entries[0]->title, "One");
  // The second choice replaces the song list instead of adding to it: one song is left, not three.
  EXPECT_EQ(SelectPath(ctx, 2), 2);
  EXPECT_EQ(ctx.session.songCount, 1);
  EXPECT_EQ(ctx.session.songs.entries[0]->title, "Three");
}

TEST_F(PathSelectTest, AsksWhenTheGivenEntryIsNotThere) {
  FrameScript script(hp);
  script.TapAfter(3, dik::kReturn);
  EXPECT_EQ(SelectPath(ctx, 1), 0);  // no path.txt: the screen, and its first entry
  EXPECT_GT(hp.app.PumpCount(), 0);
  EXPECT_EQ(ctx.session.songCount, 4);  // the boot folder holds every script
}

TEST_F(PathSelectTest, CursorMovesAndStaysOnTheList) {
  // Index 0 is the boot folder, so "a" is 1, "b" 2, "far" 3 and "d" 4. Only "far" exists on disk;
  // the others can be chosen all the same, and their index is returned.
  Write("path.txt", "a\nb\nfar\nd\n");  // five entries with the boot folder
  struct Case {
    const char* what;
    std::vector<uint8_t> taps;
    int32_t chosen;
  };
  const Case cases[] = {
      {"PageDown goes to the last entry", {dik::kNext}, 4},
      {"Up at the top stays", {dik::kUp, dik::kUp}, 0},
      {"Down twice", {dik::kDown, dik::kDown}, 2},
      {"PageDown then PageUp", {dik::kNext, dik::kPrior}, 0},
      {"Down past the end",
       {dik::kDown, dik::kDown, dik::kDown, dik::kDown, dik::kDown, dik::kDown},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The platform lives through all cases and its pump count keeps growing, so the limit is set
    // from the current count.
    FrameScript script(hp, hp.app.PumpCount() + 200);
    // Taps fall on every second frame, with Return after the last: six Downs come at 3, 5, 7, 9,
    // 11 and 13, and Return at 15.
    int64_t frame = 3;
    for (uint8_t key : c.taps) {
      script.TapAfter(frame, key);
      frame += 2;
    }
    script.TapAfter(frame, dik::kReturn);
    // No entry has the index -1, so the screen always opens here.
    EXPECT_EQ(SelectPath(ctx, -1), c.chosen);
  }
  // Entry 3 names "far": its two songs are the list now.
  FrameScript script(hp, hp.app.PumpCount() + 200);
  script.TapAfter(3, dik::kDown);
  script.TapAfter(5, dik::kDown);
  script.TapAfter(7, dik::kDown);
  script.TapAfter(9, dik::kReturn);
  EXPECT_EQ(SelectPath(ctx, -1), 3);
  EXPECT_EQ(ctx.session.songCount, 2);
}

TEST_F(PathSelectTest, CancelAndClosingKeepTheSongList) {
  Write("path.txt", "far\n");
  // Loads the two songs of "far" without a screen, giving a list that can be told from the boot
  // folder's four.
  ASSERT_EQ(SelectPath(ctx, 1), 1);
  ASSERT_EQ(ctx.session.songCount, 2);
  FrameScript script(hp, hp.app.PumpCount() + 100);
  // Moves off the first entry before Escape, so the -1 shows that cancelling does not return the
  // cursor's entry.
  script.TapAfter(3, dik::kDown);
  script.TapAfter(5, dik::kEscape);
  EXPECT_EQ(SelectPath(ctx, -1), -1);
  FrameScript closing(hp, hp.app.PumpCount() + 100);
  closing.CloseAfter(3);
  EXPECT_EQ(SelectPath(ctx, -1), -1);
  EXPECT_EQ(ctx.session.songCount, 2);
  EXPECT_EQ(ctx.session.songs.entries[0]->title, "One");
}

TEST_F(PathSelectTest, DrawsTheEntriesOnTheMenuBackgroundWithTheCursorBox) {
  Write("path.txt", "far\nother\n");
  ctx.assets.images[kImageMenuBack].Create(640, 480);
  ctx.assets.images[kImageMenuBack].FillRect({600, 400, 640, 480}, platform::Rgb(0, 90, 0));
  // Pixels of colour 0 are left out when the picture is drawn; the green patch is what the probe
  // at (620, 450) looks for.
  ctx.assets.images[kImageMenuBack].SetColorKey(0);
  FrameScript script(hp);
  script.TapAfter(3, dik::kDown);
  // Leaves without a choice three frames after the Down, so the last frame shows the cursor
  // already on row 1.
  script.After(6, [&] { hp.app.RequestQuit(); });
  SelectPath(ctx, -1);
  const platform::Plane& frame = hp.display.LastFrame();
  EXPECT_EQ(frame.Pixel(620, 450), platform::Rgb(0, 90, 0));
  const uint32_t cursorRed = platform::Rgb(127, 0, 0);
  // The whole frame is searched for the exact red: a single such pixel outside row 1, for instance
  // in row 0 where the cursor began, fails the test.
  bool onRow1 = false, elsewhere = false;
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 640; ++x) {
      if (frame.Pixel(x, y) != cursorRed) continue;
      (y >= Line(1) && y < Line(2) ? onRow1 : elsewhere) = true;
    }
  }
  EXPECT_TRUE(onRow1);
  EXPECT_FALSE(elsewhere);
  EXPECT_NE(frame.Pixel(1, 1), 0u);  // "[boot folder]" is written in the top row
}

// The choice draws folders with "/" (a "\\" of a Windows list too, but not the second byte
// of a Shift-JIS character), a long one shortened at its beginning, and says how to add
// folders: path.txt in the working folder, named with its full path.
TEST_F(PathSelectTest, ChoiceShowsFoldersWithSlashesAndWhereToListMore) {
  testing::PlacedText text(hp.text);
  hp.view.Use(text);
  // 6 + 100 + 5 = 111 characters, too wide for the path column.
  const std::string longFolder = "songs/" + std::string(100, 'x') + "/last";
  // The third entry is the bytes 0x95 0x5C 0x5C "jp": the first 0x5C belongs to the character, the
  // second is a separator and becomes "/".
  const std::vector<std::string> list = {"[boot folder]", "songs\\classic\\piano", "\x95\\\\jp",
                                         longFolder};
  DrawPathSelect(ctx, hp.display.BackBuffer(), list, 1);
  EXPECT_EQ(text.At(0, 0), std::vector<std::string>{"[boot folder]"});
  // The entry under the cursor, here 1, is written twice at the same place; the other rows get one
  // text each.
  EXPECT_EQ(text.At(0, Line(1)),
            (std::vector<std::string>{"songs/classic/piano", "songs/classic/piano"}));
  EXPECT_EQ(text.At(0, Line(2)),
            std::vector<std::string>{"\x95\\/jp"});  // 0x95 0x5C is one character
  const std::vector<std::string> shortened = text.At(0, Line(3));
  ASSERT_EQ(shortened.size(), 1u);
  EXPECT_EQ(shortened[0].substr(0, 3), "...");
  EXPECT_EQ(shortened[0].substr(shortened[0].size() - 5), "/last");
  EXPECT_LE(hp.text.Measure(shortened[0], kPathSelectLayout.line).width,
            kPathSelectLayout.pathWidth);
  for (const testing::DrawnText& d : text.Drawn()) {
    // Only row 2 may keep a backslash, at index 1 as the second byte of its character; a separator
    // left there at index 2 is caught by the exact comparison above.
    EXPECT_EQ(d.text.find('\\'), d.y == Line(2) ? 1u : std::string::npos) << d.text;
  }
  std::string words;
  // The "|" after each text keeps neighbours apart, so a phrase is found only if it stands whole
  // in one text.
  for (const testing::DrawnText& d : text.HelpWords()) words += d.text + "|";
  EXPECT_NE(words.find("CHANGE PATH"), std::string::npos);
  const std::string pathFile = (fs::current_path() / "path.txt").string();
  EXPECT_NE(words.find("one per line in " + pathFile), std::string::npos) << words;
}

}  // namespace
}  // namespace koravi
