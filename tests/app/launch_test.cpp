// The command line of `koravi` and the folders it works in: a game folder is used as it is;
// anywhere else the player's folder under XDG_DATA_HOME (or ~/.local/share) with the
// installed data beside the program; --folder names the working folder. Then the whole
// start-up on the headless platform in a player's folder that reads the built game data.
#include "app/launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/game_app.h"
#include "platform/files.h"
#include "resources/resource_file.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
using Action = LaunchRequest::Action;

// Program start is checked here in stages: ParseLaunchArgs turns arguments into a LaunchRequest,
// ChooseFolders turns the requested folder and a LaunchFacts into a FolderChoice, and EnterFolders
// puts that choice into effect. The first two stages are tested on plain values, with a lambda
// answering which folders hold game files. The fixture tests work on real folders, because
// EnterFolders creates directories and changes the current path, the resource working folder and
// the platform data folder for the whole process. The last test chains choosing, entering and a
// GameApp run, in that order.
TEST(LaunchArgs, OptionsAndMistakes) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string folder;
  };
  // Help wins over running but keeps a folder already read, so "--folder x --help" gives kHelp
  // with "x". Bad usage leaves the folder empty, even when "--folder a" was well formed before the
  // second one.
  const Case cases[] = {
      {{}, Action::kRun, ""},
      {{"--help"}, Action::kHelp, ""},
      {{"-h"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{"--folder", "games/mine"}, Action::kRun, "games/mine"},
      {{"--folder=/srv/k s"}, Action::kRun, "/srv/k s"},
      {{"--folder", "x", "--help"}, Action::kHelp, "x"},
      {{"--folder"}, Action::kBadUsage, ""},
      {{"--folder="}, Action::kBadUsage, ""},
      {{"--folder", "a", "--folder", "b"}, Action::kBadUsage, ""},
      {{"--fullscreen"}, Action::kBadUsage, ""},
      {{"song.pms"}, Action::kBadUsage, ""},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    // The brackets show where each argument ends: "--folder", "x" traces as [--folder][x], while
    // "--folder=/srv/k s" stays a single [--folder=/srv/k s].
    SCOPED_TRACE(joined);
    const LaunchRequest r = ParseLaunchArgs(c.args);
    EXPECT_EQ(r.action, c.action);
    EXPECT_EQ(r.folder, c.folder);
    // Compares two booleans, so it checks both directions: bad usage must carry an error text, and
    // every other action must leave it empty.
    EXPECT_EQ(r.error.empty(), c.action != Action::kBadUsage);
  }
}

TEST(LaunchArgs, HelpNamesEveryOptionAndVersionTheGame) {
  const std::string help = LaunchHelpText();
  for (const char* word : {"--folder DIR", "--help", "--version", "XDG_DATA_HOME"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  // With a start position of 0, rfind can match only at index 0, which makes this a prefix test;
  // whatever follows the prefix is left open.
  EXPECT_EQ(LaunchVersionText().rfind("koravi (KORAVI STAGE) ", 0), 0u);
}

// The folder choice over made-up facts: `gameFolders` are the folders that hold the game's
// files.
TEST(LaunchFolders, ChoiceByPlaceEnvironmentAndOption) {
  const std::string kInstalled = "/opt/ks/share/koravi-stage";
  // An empty requested means no --folder was given, and an empty data means no separate data
  // folder is used.
  struct Case {
    const char* what;
    std::string current, xdg, home, program, requested;
    std::set<std::string> gameFolders;
    std::string working, data;
    bool make;
  };
  const std::set<std::string> installed{kInstalled};
  // When the working folder itself holds the game's files, data is empty and make is false. An
  // empty data alone does not imply that: with no installed data anywhere, the player's folder is
  // still to be made. Expected paths are normalized, so "games/../mine/" from /home/p becomes
  // /home/p/mine, and "/xdg/data/" gives /xdg/data/koravi-stage without a doubled slash.
  const Case cases[] = {
      {"a game folder is used as it is",
       "/src/build/game",
       "",
       "/home/p",
       "/opt/ks/bin/koravi",
       "",
       {"/src/build/game", kInstalled},
       "/src/build/game",
       "",
       false},
      {"a game folder wins over XDG_DATA_HOME",
       "/g",
       "/xdg",
       "/home/p",
       "/opt/ks/bin/koravi",
       "",
       {"/g", kInstalled},
       "/g",
       "",
       false},
      {"an empty folder, XDG_DATA_HOME unset", "/home/p", "", "/home/p", "/opt/ks/bin/koravi", "",
       installed, "/home/p/.local/share/koravi-stage", kInstalled, true},
      {"XDG_DATA_HOME set", "/home/p", "/xdg/data/", "/home/p", "/opt/ks/bin/koravi", "", installed,
       "/xdg/data/koravi-stage", kInstalled, true},
      {"a relative XDG_DATA_HOME is ignored", "/home/p", "data", "/home/p", "/opt/ks/bin/koravi",
       "", installed, "/home/p/.local/share/koravi-stage", kInstalled, true},
      {"the program moved with its data",
       "/tmp",
       "",
       "/home/p",
       "/mnt/x/usr/bin/koravi",
       "",
       {"/mnt/x/usr/share/koravi-stage"},
       "/home/p/.local/share/koravi-stage",
       "/mnt/x/usr/share/koravi-stage",
       true},
      {"the build tree's program reads its game folder",
       "/tmp",
       "",
       "/home/p",
       "/src/build/koravi",
       "",
       {"/src/build/game"},
       "/home/p/.local/share/koravi-stage",
       "/src/build/game",
       true},
      {"no installed data anywhere",
       "/tmp",
       "",
       "/home/p",
       "/usr/bin/koravi",
       "",
       {},
       "/home/p/.local/share/koravi-stage",
       "",
       true},
      {"--folder relative to the current folder", "/home/p", "/xdg", "/home/p",
       "/opt/ks/bin/koravi", "games/../mine/", installed, "/home/p/mine", kInstalled, true},
      {"--folder holding the game's files",
       "/home/p",
       "",
       "/home/p",
       "/opt/ks/bin/koravi",
       "/packs/old",
       {"/packs/old", kInstalled},
       "/packs/old",
       "",
       false},
      {"--folder wins over a game folder",
       "/src/build/game",
       "",
       "/home/p",
       "/opt/ks/bin/koravi",
       "/p2",
       {"/src/build/game", kInstalled},
       "/p2",
       kInstalled,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaunchFacts facts;
    facts.currentFolder = c.current;
    facts.xdgDataHome = c.xdg;
    facts.home = c.home;
    facts.programPath = c.program;
    const std::set<std::string> games = c.gameFolders;
    // The lookup is an exact string match, so ChooseFolders has to ask with normalized paths: for
    // /opt/ks/bin/koravi it must ask about /opt/ks/share/koravi-stage, as
    // /opt/ks/bin/../share/koravi-stage would not be found.
    facts.holdsGameFiles = [games](const std::string& f) { return games.count(f) > 0; };
    const FolderChoice choice = ChooseFolders(c.requested, facts);
    // Finding no installed data is not an error at this stage; that row expects an empty error as
    // well.
    EXPECT_EQ(choice.error, "");
    EXPECT_EQ(choice.workingFolder, c.working);
    EXPECT_EQ(choice.dataFolder, c.data);
    EXPECT_EQ(choice.makeFolders, c.make);
  }
}

TEST(LaunchFolders, WithoutAHomeFolderOnlyAGameFolderOrFolderOptionWorks) {
  LaunchFacts facts;
  facts.currentFolder = "/tmp";
  facts.holdsGameFiles = [](const std::string& f) { return f == "/g"; };
  EXPECT_NE(ChooseFolders("", facts).error, "");
  // A relative home is refused just like an unset one. The absolute --folder below works although
  // this unusable home is still in place.
  facts.home = "relative/home";
  EXPECT_NE(ChooseFolders("", facts).error, "");
  EXPECT_EQ(ChooseFolders("/mine", facts).workingFolder, "/mine");
  facts.currentFolder = "/g";
  EXPECT_EQ(ChooseFolders("", facts).workingFolder, "/g");
}

class LaunchFolderFiles : public ::testing::Test {
 protected:
  // The work folder is named after the running test, so tests of this fixture do not share a name.
  LaunchFolderFiles() : folder_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  // Both settings are process-wide and would otherwise carry this test's paths into the next test.
  // They are cleared before folder_ is destroyed, since members go after the destructor body.
  ~LaunchFolderFiles() override {
    platform::SetDataFolder("");
    ResourceFile::SetWorkingFolder("");
  }
  // The content is a mere "x", so a check that expects true for such a file can rest only on its
  // name and place, not on a valid image or skin.
  static void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  testing::ScopedWorkFolder folder_;
};

TEST_F(LaunchFolderFiles, GameFilesAreTheImagesTheImageArchiveOrTheSkins) {
  struct Case {
    std::vector<std::string> files;  // made below the folder; a trailing "/" makes a folder
    bool game;
  };
  // Names match in any letter case, but an empty image folder is not enough, an image folder
  // deeper down does not count, and neither do songs and save files.
  const Case cases[] = {
      {{"image/title.bmp"}, true},
      {{"IMAGE/Title.BMP"}, true},
      {{"image.dat"}, true},
      {{"Skin/def2oct.txt"}, true},
      {{}, false},
      {{"image/"}, false},
      {{"songs/a/a.pms", "option.dat", "clear.dat"}, false},
      {{"Documents/image/kabe.bmp"}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own numbered folder, so files from an earlier case cannot make a later
    // one look like a game folder.
    const fs::path dir = folder_.Path() / std::to_string(n++);
    fs::create_directories(dir);
    std::string what;
    for (const std::string& f : c.files) {
      what += f + " ";
      if (f.back() == '/')
        fs::create_directories(dir / f);
      else
        Touch(dir / f);
    }
    SCOPED_TRACE(what);
    EXPECT_EQ(HoldsGameFiles(dir.string()), c.game);
  }
}

TEST_F(LaunchFolderFiles, EnteringMakesThePlayersFolderWithItsSongsFolder) {
  FolderChoice choice;
  // Neither "xdg" nor "koravi-stage" exists yet, so entering has to make the whole chain of
  // folders. The data folder is never created here, and entering must succeed all the same.
  choice.workingFolder = (folder_.Path() / "xdg" / "koravi-stage").string();
  choice.dataFolder = (folder_.Path() / "installed").string();
  choice.makeFolders = true;
  std::string error;
  ASSERT_TRUE(EnterFolders(choice, &error)) << error;
  EXPECT_TRUE(fs::is_directory(folder_.Path() / "xdg" / "koravi-stage" / "songs"));
  EXPECT_EQ(fs::current_path(), fs::path(choice.workingFolder));
  EXPECT_EQ(ResourceFile::WorkingFolder(), choice.workingFolder);
  EXPECT_EQ(platform::DataFolder(), choice.dataFolder);
  // A second start finds everything there and changes nothing.
  std::ofstream("songs/mine.pms") << "#title Mine\n#start\n#\n";
  ASSERT_TRUE(EnterFolders(choice, &error)) << error;
  // The relative path resolves only because EnterFolders made the working folder the current one.
  EXPECT_TRUE(fs::exists("songs/mine.pms"));
}

TEST_F(LaunchFolderFiles, AFolderThatCannotBeMadeIsAnErrorWithTheReason) {
  // A plain file stands where a parent folder is needed, so creating the folder fails whatever
  // rights the test runs with.
  Touch(folder_.Path() / "file");
  FolderChoice choice;
  choice.workingFolder = (folder_.Path() / "file" / "koravi-stage").string();
  choice.makeFolders = true;
  std::string error;
  EXPECT_FALSE(EnterFolders(choice, &error));
  EXPECT_NE(error.find(choice.workingFolder), std::string::npos) << error;
  // Without permission to make folders, a missing working folder must also be reported, not
  // skipped over.
  choice.makeFolders = false;
  // Cleared so that the search below cannot succeed on the message left by the first call.
  error.clear();
  EXPECT_FALSE(EnterFolders(choice, &error));
  EXPECT_NE(error.find(choice.workingFolder), std::string::npos) << error;
}

int CountSongs(const fs::path& folder) {
  int n = 0;
  // The extension comparison is case-sensitive, and each match adds 1 as a converted bool. A
  // missing folder makes the iterator throw instead of giving 0.
  for (const auto& e : fs::recursive_directory_iterator(folder))
    n += e.path().extension() == ".pms" || e.path().extension() == ".mid";
  return n;
}

// The game started in a player's folder that holds only a song of the player's own: the
// fixed images, the skins and the bundled songs come from the built game folder, the
// player's song is listed first, and the saves land in the player's folder.
TEST_F(LaunchFolderFiles, StartUpInAPlayersFolderReadsTheInstalledData) {
  LaunchFacts facts;
  facts.currentFolder = folder_.Path().string();
  facts.home = (folder_.Path() / "home").string();
  // Places the program next to the built game folder: for a game folder /src/build/game the path
  // is /src/build/koravi, the build tree case of the table above.
  facts.programPath = fs::path(KORAVI_GAME_DIR).parent_path() / "koravi";
  facts.holdsGameFiles = HoldsGameFiles;
  const FolderChoice choice = ChooseFolders("", facts);
  ASSERT_EQ(choice.dataFolder, fs::path(KORAVI_GAME_DIR).lexically_normal().string());
  std::string error;
  ASSERT_TRUE(EnterFolders(choice, &error)) << error;
  std::ofstream("songs/mine.pms") << "#title Mine\n#start\n#\n";

  platform::HeadlessPlatform hp;
  GameApp app(hp.View());
  app.StartUp();
  GameContext& ctx = app.Context();
  EXPECT_EQ(ctx.session.songCount, 1 + CountSongs(fs::path(KORAVI_GAME_DIR) / "songs"));
  // Guards the count above, which would also hold as 1 == 1 + 0 if the built folder had no songs.
  ASSERT_GT(ctx.session.songCount, 1);
  EXPECT_EQ(ctx.session.songs.entries[0]->title, "Mine");
  for (const platform::Plane& image : ctx.assets.images) EXPECT_FALSE(image.Empty());
  ctx.assets.playDrawer->LoadSkin("skin\\def2oct.txt");  // a missing skin or bitmap is logged
  // Shutting down before looking at the disk lets saves written as late as the shutdown count, and
  // makes the error log check cover the whole run.
  app.Shutdown();
  for (const char* saved : {"option.dat", "clear.dat", "ranking.dat"})
    EXPECT_TRUE(fs::exists(fs::path(choice.workingFolder) / saved)) << saved;
  EXPECT_FALSE(fs::exists(fs::path(choice.workingFolder) / "ErrorLog.txt"));
}

}  // namespace
}  // namespace koravi
