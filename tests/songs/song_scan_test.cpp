// The folder scan that fills the song table: which files count as scripts, the order of
// nested folders, the 512-song limit, loops through symbolic links, and the header fields.
#include "songs/song_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "import/midi_file.h"
#include "import/midi_corpus.h"
#include "platform/files.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
using testing::ScopedWorkFolder;

void Touch(const fs::path& path, const std::string& content = "#title x\n#start\n#\n") {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

std::vector<std::string> Names(const SongTable& table, int32_t count, const std::string& root) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) {
    std::string folder = table.entries[i]->folder.substr(root.size());
    names.push_back(folder + table.entries[i]->fileName);
  }
  return names;
}

TEST(SongScan, FindsScriptsAtAnyDepthInListingOrder) {
  ScopedWorkFolder folder("scan_order");
  Touch("a.pms");
  Touch("b/deep/er/c.pms");
  Touch("b/d.pms");
  Touch("c.PMS");
  Touch("e/Song.Pms");
  Touch("f.pms.txt");  // not a script
  Touch(".pms");       // a name of 4 characters is not a script
  Touch("g.pm");
  fs::create_directories("empty");
  SongTable table;
  const std::string root = fs::current_path().string() + "\\";
  const int32_t count = ScanSongFolder(table, root, 0);
  EXPECT_EQ(Names(table, count, root),
            (std::vector<std::string>{"a.pms", "b\\d.pms", "b\\deep\\er\\c.pms", "c.PMS",
                                      "e\\Song.Pms"}));
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(table.entries[i]->folder.back(), '\\');
  }
}

// A folder whose name ends in ".pms" is searched like any folder but is not itself a song:
// listed, it could only fail to open.
TEST(SongScan, FolderNamedLikeAScriptIsSearchedNotListed) {
  ScopedWorkFolder folder("scan_pms_folder");
  Touch("box.pms/inner.pms");
  Touch("z.pms");
  SongTable table;
  const std::string root = fs::current_path().string() + "\\";
  const int32_t count = ScanSongFolder(table, root, 0);
  EXPECT_EQ(Names(table, count, root), (std::vector<std::string>{"box.pms\\inner.pms", "z.pms"}));
}

// A FIFO, a device or a dangling link named like a script is passed over: reading its header
// would block the start-up or read without end.
TEST(SongScan, OnlyRegularFilesAreSongs) {
  ScopedWorkFolder folder("scan_special");
  Touch("a.pms");
  ASSERT_EQ(::mkfifo("b.pms", 0600), 0);
  fs::create_symlink("/dev/zero", "c.pms");
  fs::create_symlink("gone.pms", "d.pms");
  SongTable table;
  const std::string root = fs::current_path().string() + "\\";
  const int32_t count = ScanSongFolder(table, root, 0);
  EXPECT_EQ(Names(table, count, root), (std::vector<std::string>{"a.pms"}));
}

// The progress hears of every folder entered and then of every header read; stopping in the
// walk keeps the songs found so far (their headers are still read), stopping among the
// headers keeps the songs read so far.
TEST(SongScan, AProgressThatSaysStopEndsTheScan) {
  ScopedWorkFolder folder("scan_progress");
  Touch("a/1.pms", "#title One\n#start\n#\n");
  Touch("b/2.pms", "#title Two\n#start\n#\n");
  Touch("c/3.pms", "#title Three\n#start\n#\n");
  struct StopAt final : ScanProgress {
    explicit StopAt(int32_t n) : stopAt(n) {}
    bool Continue(int32_t, int32_t) override { return ++calls != stopAt; }
    int32_t stopAt, calls = 0;
  };
  struct Case {
    int32_t stopAt;  // the call that says stop; 0: none
    int32_t songs, calls;
  } cases[] = {
      {3, 1, 3},  // root, a, then b: stop; a's song is kept with its header
      {6, 1, 6},  // four folders, the first header, then stop at the second
      {0, 3, 7},  // four folders and three headers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAt);
    SongTable table;
    StopAt progress(c.stopAt);
    EXPECT_EQ(ScanBootFolder(table, &progress), c.songs);
    EXPECT_EQ(progress.calls, c.calls);
    EXPECT_EQ(table.entries[0]->title, "One");
  }
}

TEST(SongScan, StopsAt512SongsAndReusesSlots) {
  ScopedWorkFolder folder("scan_limit");
  for (int i = 0; i < 515; ++i) Touch("s" + std::to_string(1000 + i) + ".pms");
  SongTable table;
  const std::string root = fs::current_path().string() + "\\";
  EXPECT_EQ(ScanSongFolder(table, root, 0), 512);
  EXPECT_EQ(table.entries[511]->fileName, "s1511.pms");
  // A later, shorter scan reuses the first slots and leaves the rest in place, unshown.
  fs::create_directories("one");
  Touch("one/only.pms");
  EXPECT_EQ(ScanSongFolder(table, root + "one\\", 0), 1);
  EXPECT_EQ(table.entries[0]->fileName, "only.pms");
  EXPECT_TRUE(table.entries[1] != nullptr);
}

// The limit holds across folders: a sub-folder that fills the table ends the scan of its
// parent too, and one that reaches it half-way is cut there.
TEST(SongScan, The513thSongIsNotListedWhereverItLies) {
  ScopedWorkFolder folder("scan_limit_nested");
  for (int i = 0; i < 510; ++i) Touch("a/s" + std::to_string(1000 + i) + ".pms");
  Touch("b/one.pms");
  Touch("b/two.pms");
  Touch("b/three.pms");  // the listing is in name order: one, three, two
  Touch("c.pms");
  SongTable table;
  const std::string root = fs::current_path().string() + "\\";
  ASSERT_EQ(ScanSongFolder(table, root, 0), 512);
  EXPECT_EQ(Names(table, 512, root)[510], "b\\one.pms");
  EXPECT_EQ(Names(table, 512, root)[511], "b\\three.pms");
  for (int32_t i = 0; i < 512; ++i) {
    EXPECT_NE(table.entries[i]->fileName, "two.pms");
    EXPECT_NE(table.entries[i]->fileName, "c.pms");
  }
}

TEST(SongScan, FolderLoopsAreScannedOnce) {
  ScopedWorkFolder folder("scan_loop");
  Touch("x/a.pms");
  fs::create_directory_symlink("..", "x/up");
  fs::create_directory_symlink(".", "x/self");
  SongTable table;
  const std::string root = fs::current_path().string() + "\\";
  EXPECT_EQ(ScanSongFolder(table, root, 0), 1);
}

TEST(SongScan, MissingFolderGivesNoSongs) {
  ScopedWorkFolder folder("scan_missing");
  SongTable table;
  EXPECT_EQ(ScanListedFolder(table, (fs::current_path() / "nothing-here").string()), 0);
}

// A player's folder lists its own songs first, then the installed ones, each with its header;
// a data folder with no songs, or none at all, adds nothing.
TEST(SongScan, BootFolderListsTheInstalledSongsAfterThePlayersOwn) {
  ScopedWorkFolder folder("scan_installed");
  const fs::path installed = folder.Path().string() + "_data";
  fs::remove_all(installed);
  Touch("songs/mine/mine.pms", "#title Mine\n#start\n#\n");
  Touch(installed / "songs" / "b" / "b.pms", "#title Bundled B\n#start\n#\n");
  Touch(installed / "songs" / "a.pms", "#title Bundled A\n#start\n#\n");
  Touch(installed / "image" / "x.pms");  // outside the installed songs/: not listed
  struct Case {
    fs::path data;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {installed, {"Mine", "Bundled A", "Bundled B"}},
      {installed / "image", {"Mine"}},
      {"", {"Mine"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.string());
    platform::SetDataFolder(c.data.string());
    SongTable table;
    const int32_t count = ScanBootFolder(table);
    std::vector<std::string> titles;
    for (int32_t i = 0; i < count; ++i) titles.push_back(table.entries[i]->title);
    EXPECT_EQ(titles, c.titles);
  }
  platform::SetDataFolder("");
  fs::remove_all(installed);
}

TEST(SongScan, BootFolderReadsEachHeader) {
  ScopedWorkFolder folder("scan_boot");
  Touch("songs/one/one.pms",
        "; demo\n#title First Song\n#artist Someone\n#genre Folk\n#comment Hello\n"
        "#playlevel 4\n#start\nc\n#\n");
  Touch("songs/two.pms", "no header at all\n");
  SongTable table;
  ASSERT_EQ(ScanBootFolder(table), 2);
  const SongEntry& one = *table.entries[0];
  EXPECT_EQ(one.fileName, "one.pms");
  EXPECT_EQ(one.title, "First Song");
  EXPECT_EQ(one.artist, "Someone");
  EXPECT_EQ(one.genre, "Folk");
  EXPECT_EQ(one.comment, "Hello");
  EXPECT_EQ(one.playlevel, 4);
  const SongEntry& two = *table.entries[1];
  EXPECT_EQ(two.title, "no title");
  EXPECT_EQ(two.playlevel, 1);
  EXPECT_EQ(two.artist, "");
}

// Working folders with names the game's own paths cannot simply carry: one with a letter that
// has no Shift-JIS spelling ("josé"), and one whose name holds a backslash (a legal byte in a
// Linux name), which must never be split into two folders. Either way the songs are found,
// their headers read and their files reached.
TEST(SongScan, BootFolderWithAnAwkwardNameIsScannedWhole) {
  for (const char* name : {"scan_jos\xC3\xA9", "scan_back\\slash"}) {
    SCOPED_TRACE(name);
    ScopedWorkFolder folder(name);
    Touch("songs/one.pms", "#title Found\n#start\n#\n");
    SongTable table;
    ASSERT_EQ(ScanBootFolder(table), 1);
    EXPECT_EQ(table.entries[0]->title, "Found");
    EXPECT_TRUE(fs::exists(
        platform::ResolveGamePath(table.entries[0]->folder + table.entries[0]->fileName)));
  }
}

// The scripts a full table leaves out are counted, wherever they lie, so the music select
// can say how many; a later scan that fits says none.
TEST(SongScan, CountsTheSongsAFullTableLeavesOut) {
  ScopedWorkFolder folder("scan_left_out");
  for (int i = 0; i < 510; ++i) Touch("a/s" + std::to_string(1000 + i) + ".pms");
  for (const char* name : {"b/one.pms", "b/two.pms", "b/three.pms", "c.pms", "d/e/f.pms"})
    Touch(name);
  SongTable table;
  const std::string root = fs::current_path().string() + "\\";
  ASSERT_EQ(ScanSongFolder(table, root, 0), 512);
  EXPECT_EQ(table.leftOut, 3);
  ASSERT_EQ(ScanBootFolder(table), 512);
  EXPECT_EQ(table.leftOut, 3);
  EXPECT_EQ(ScanSongFolder(table, root + "b\\", 0), 3);
  EXPECT_EQ(table.leftOut, 0);
}

}  // namespace
}  // namespace koravi

namespace koravi {
namespace {

// A MIDI file of `notes` quarter notes at 120 BPM on one track named `name` (none when empty).
std::vector<uint8_t> MidiBytes(const std::string& name, int32_t notes) {
  importtest::TrackBuilder t;
  if (!name.empty()) t.Name(name);
  for (int32_t i = 0; i < notes; ++i) t.Note(i * 96, 90, 0, 60 + i % 12);
  midifile::MidiFile f;
  f.ticksPerBeat = 96;
  f.tracks.push_back(t.Finish());
  return midifile::WriteMidiFile(f);
}

void TouchBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// MIDI files are songs beside the scripts, in the same listing order; their list fields come
// from the conversion, and a damaged one is listed with the reader's message.
TEST(SongScan, MidiFilesAreListedBesideScripts) {
  ScopedWorkFolder folder("scan_midi");
  fs::create_directories("songs");
  Touch("songs/b.pms", "#title Script\n#playlevel 3\n#start\n#\n");
  TouchBytes("songs/a.mid", MidiBytes("Named Tune", 240));  // 2 minutes, 2 notes a second
  TouchBytes("songs/C.MID", MidiBytes("", 8));
  TouchBytes("songs/d.midi", MidiBytes("Long Name", 8));
  std::vector<uint8_t> damaged = MidiBytes("x", 8);
  damaged.resize(damaged.size() - 6);
  TouchBytes("songs/e.mid", damaged);
  Touch("songs/f.mid.txt");  // not a song
  SongTable table;
  ASSERT_EQ(ScanBootFolder(table), 5);
  struct Want {
    const char* fileName;
    const char* title;
    const char* genre;
    const char* commentStart;
  };
  const Want wants[] = {
      // Listed in name byte order: capitals first.
      {"C.MID", "C", "MIDI", "0:04  "},
      {"a.mid", "Named Tune", "MIDI", "2:00  "},
      {"b.pms", "Script", "", ""},
      {"d.midi", "Long Name", "MIDI", "0:04  "},
      {"e.mid", "e.mid", "MIDI", "bad MIDI file: "},
  };
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(wants[i].fileName);
    const SongEntry& e = *table.entries[i];
    EXPECT_EQ(e.fileName, wants[i].fileName);
    EXPECT_EQ(e.title, wants[i].title);
    EXPECT_EQ(e.genre, wants[i].genre);
    EXPECT_EQ(e.comment.rfind(wants[i].commentStart, 0), 0u) << e.comment;
  }
  EXPECT_EQ(table.entries[1]->playlevel, 4);  // the importer's estimate for two chips a second
  EXPECT_EQ(table.entries[2]->playlevel, 3);
  EXPECT_EQ(table.entries[4]->playlevel, 1);
}

TEST(SongScan, MidiFilesCountTowardsThe512Songs) {
  ScopedWorkFolder folder("scan_midi_limit");
  const std::vector<uint8_t> bytes = MidiBytes("", 1);
  for (int i = 0; i < 300; ++i) Touch("s" + std::to_string(1000 + i) + ".pms");
  for (int i = 0; i < 300; ++i) TouchBytes("t" + std::to_string(1000 + i) + ".mid", bytes);
  SongTable table;
  const std::string root = fs::current_path().string() + "\\";
  ASSERT_EQ(ScanSongFolder(table, root, 0), 512);
  EXPECT_EQ(table.entries[511]->fileName, "t1211.mid");
}

}  // namespace
}  // namespace koravi
