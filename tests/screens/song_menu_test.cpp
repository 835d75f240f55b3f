// The song menu on the headless platform with real scripts in a scratch folder: the record
// made on opening, the loading frame and the title card, the items by the record's counts
// and the compile, the cursor and the tempo, DOCUMENT, ERROR LOG, REPORT and the ways out,
// and plays started through StartPlay with the result screen's answer.
#include "screens/song_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_test_support.h"
#include "import/midi_corpus.h"
#include "import/midi_file.h"
#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "platform/files.h"
#include "platform/input_devices.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"
#include "screens/screen_test_support.h"
#include "screens/song_records.h"
#include "script/compiler.h"
#include "songs/midi_song.h"
#include "songs/song_scan.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
using platform::HeadlessPlatform;
using testing::FrameScript;
using testing::RecordingText;
using testing::ScopedWorkFolder;
namespace dik = platform::dik;

constexpr const char* kGoodScript =
    "#title Tune\n#artist Someone\n#genre Folk\n#bpm 240\n#start\nm1 o3 l4 c d e f\n#\n";
constexpr const char* kBadScript = "#title Broken\n#start\nm1 o9 c\n#\n";  // no octave 9

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Answers every result screen with `answer` and remembers what it was shown.
class FakeResultScreen final : public PlayResultScreen {
 public:
  AfterResult ShowResult(const PlayState& state, const PlayRequest& request) override {
    ++calls;
    lastRequest = request;
    lastJudged = state.judgedCount;
    if (onShow) onShow();
    return static_cast<AfterResult>(answer);
  }
  int32_t answer = 0;  // 0 the song menu, 1 the music select
  int32_t calls = 0;
  PlayRequest lastRequest;
  int32_t lastJudged = -1;
  std::function<void()> onShow;
};

using Items = std::vector<std::pair<std::string, int32_t>>;
Items ItemsOf(const MenuItemList& list) {
  Items items;
  for (int32_t n = 0; n < list.Count(); ++n) items.emplace_back(list.Label(n), list.Value(n));
  return items;
}

struct SongMenuFixture : ::testing::Test {
  SongMenuFixture() : folder("song_menu"), ctx(hp.View()), recording(hp.text) {
    hp.view.Use(recording);
    testing::SetUpMenuDevices(ctx, hp);
    ctx.services.midiOut = std::make_unique<MidiOut>(platform::NoMidiOutputPorts());
    ctx.services.midiQueue =
        std::make_unique<MidiEventQueue>(*ctx.services.midiOut, ctx.session.settings, hp.sound);
    auto result = std::make_unique<FakeResultScreen>();
    results = result.get();
    ctx.services.resultScreen = std::move(result);
    // Every presented frame lasts 20 ms, so plays reach their end.
    hp.display.SetPresentHook([this] { hp.clock.Advance(20); });
  }
  // Writes songs/<name>/<name>.pms (and its document when given) and scans the folder.
  void Song(const std::string& name, const std::string& script, const char* document = nullptr) {
    fs::create_directories("songs/" + name);
    std::ofstream("songs/" + name + "/" + name + ".pms", std::ios::binary) << script;
    if (document)
      std::ofstream("songs/" + name + "/" + name + ".txt", std::ios::binary) << document;
    ctx.session.songCount = ScanBootFolder(ctx.session.songs);
  }
  const SongEntry& Entry(int32_t i) const { return *ctx.session.songs.entries[i]; }

  ScopedWorkFolder folder;
  HeadlessPlatform hp;
  GameContext ctx;
  RecordingText recording;
  SessionSongRecords records;
  FakeResultScreen* results = nullptr;
};

TEST_F(SongMenuFixture, ItemsFollowTheRecordCounts) {
  Song("tune", kGoodScript);
  const Items plays = {{"NORMAL", 0}, {"AUTO PLAY", 1}, {"VIEW MODE", 2}};
  struct Case {
    int32_t playCount, clearCount;
    bool sparta, lesson;
  };
  const Case cases[] = {
      {0, 0, false, false},  {14, 10, false, false},  // SPARTA needs more than 10 clears
      {15, 11, true, false}, {11, 0, false, true},    // LESSON: plays - clears / 2 above 10
      {11, 1, false, true},  {15, 10, false, false},       {16, 10, false, true},
      {30, 12, true, true},  {2147483647, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.playCount << " plays, " << c.clearCount << " clears");
    SongRecordCounts counts;
    counts.playCount = c.playCount;
    counts.clearCount = c.clearCount;
    records.Put(Entry(0).title, Entry(0).fileName, counts);
    SongMenu menu(ctx, records, 0);
    menu.Enter();
    Items expected = plays;
    if (c.sparta) expected.emplace_back("SPARTA", 4);
    if (c.lesson) expected.emplace_back("LESSON", 7);
    expected.emplace_back("MUSIC SELECT", 10);
    EXPECT_EQ(ItemsOf(menu.Items()), expected);
  }
}

// The title card keeps the beginnings of a long title and artist, shortened with "..." to
// its frame and the title still centred, the artist right of the coverage line
// on the card's last line; the foot names the Shift shortcuts, and a line beside the tempo
// how to set it (left of the items).
TEST_F(SongMenuFixture, LongTitleFitsTheCardBesideTheCoverageAndTheShortcutsAreNamed) {
  const std::string title = "The Longest Title " + std::string(40, 'x');
  const std::string artist = "Somebody " + std::string(60, 'y');
  Song("long", "#title " + title + "\n#artist " + artist + "\n#start\nm1 o3 l4 c\n#\n");
  testing::PlacedText placed(hp.text);
  hp.view.Use(placed);
  SongMenu menu(ctx, records, 0);
  menu.Enter();
  menu.Draw();
  const testing::DrawnText* titleText = nullptr;
  const testing::DrawnText* artistText = nullptr;
  for (const testing::DrawnText& d : placed.Drawn()) {
    if (d.text.rfind("The Longest Title", 0) == 0) titleText = &d;
    if (d.text.rfind("Somebody", 0) == 0) artistText = &d;
  }
  ASSERT_NE(titleText, nullptr);
  ASSERT_NE(artistText, nullptr);
  for (const testing::DrawnText* d : {titleText, artistText}) {
    SCOPED_TRACE(d->text);
    EXPECT_EQ(d->text.substr(d->text.size() - 3), "...");
    const int32_t width = hp.text.Measure(d->text, d->style).width;
    EXPECT_GE(d->x, kSongMenuLayout.cardLeft);
    EXPECT_LE(d->x + width, kSongMenuLayout.cardRight);
  }
  const int32_t titleWidth = hp.text.Measure(titleText->text, titleText->style).width;
  EXPECT_EQ(titleText->x, kSongMenuLayout.cardCentre - titleWidth / 2);
  const testing::DrawnText* coverage = placed.Find(menu.CoverageLine());
  ASSERT_FALSE(menu.CoverageLine().empty());
  ASSERT_NE(coverage, nullptr);
  EXPECT_GE(artistText->x, coverage->x + hp.text.Measure(coverage->text, coverage->style).width);
  bool shortcuts = false, tempo = false;
  for (const testing::DrawnText& d : placed.HelpWords()) {
    shortcuts |= d.text.find("Left Shift + NORMAL: SPARTA") != std::string::npos &&
                 d.text.find("Right Shift + NORMAL: LESSON") != std::string::npos;
    if (d.text.rfind("PgUp/PgDn: tempo", 0) == 0) {
      tempo = true;
      EXPECT_LE(d.x + hp.text.Measure(d.text, d.style).width, kSongMenuLayout.itemsX);
    }
  }
  EXPECT_TRUE(shortcuts);
  EXPECT_TRUE(tempo);
  hp.view.Use(recording);
}

TEST_F(SongMenuFixture, DocumentAndReportItemsFollowTheSongAndTheSetting) {
  Song("tune", kGoodScript, "About this tune\n");
  for (int32_t report : {0, 1}) {
    SCOPED_TRACE(report);
    ctx.session.settings.debugReport = report;
    SongMenu menu(ctx, records, 0);
    menu.Enter();
    Items expected = {{"NORMAL", 0}, {"AUTO PLAY", 1}, {"VIEW MODE", 2}, {"DOCUMENT", 6}};
    if (report) expected.emplace_back("REPORT", 9);
    expected.emplace_back("MUSIC SELECT", 10);
    EXPECT_EQ(ItemsOf(menu.Items()), expected);
  }
}

// A script with errors offers its messages instead of the plays; its record is made anyway.
TEST_F(SongMenuFixture, FailedCompileOffersTheErrorLog) {
  Song("broken", kBadScript, "Notes\n");
  ctx.session.settings.debugReport = 1;
  SongRecordCounts many;
  many.playCount = 40;
  many.clearCount = 30;  // enough for SPARTA and LESSON, were the song playable
  ASSERT_FALSE(records.Find(Entry(0).title, Entry(0).fileName));
  {
    SongMenu menu(ctx, records, 0);
    menu.Enter();
    EXPECT_EQ(ItemsOf(menu.Items()),
              (Items{{"ERROR LOG", 5}, {"DOCUMENT", 6}, {"REPORT", 9}, {"MUSIC SELECT", 10}}));
  }
  EXPECT_TRUE(records.Find(Entry(0).title, Entry(0).fileName));
  records.Put(Entry(0).title, Entry(0).fileName, many);
  SongMenu menu(ctx, records, 0);
  menu.Enter();
  EXPECT_EQ(menu.Items().Label(0), "ERROR LOG");
  ASSERT_FALSE(ctx.handOff.scriptErrors.text.empty());

  // Decide on ERROR LOG shows the messages under "Error Log"; Escape comes back.
  FrameScript script(hp);
  script.TapAfter(3, dik::kReturn);
  script.TapAfter(6, dik::kEscape);  // leaves the viewer
  script.TapAfter(9, dik::kEscape);  // leaves the menu
  recording.Forget();
  EXPECT_EQ(RunSongMenu(ctx, records, 0), 0);
  EXPECT_FALSE(script.LimitReached());
  EXPECT_TRUE(recording.Saw("Error Log"));
  const std::string firstLine =
      ctx.handOff.scriptErrors.text.substr(0, ctx.handOff.scriptErrors.text.find('\n'));
  EXPECT_TRUE(recording.Saw(firstLine)) << firstLine;
  EXPECT_EQ(results->calls, 0);
}

// The menu's frames sleep while its picture stands still, yet the play it started and the
// result screen presented other pictures meanwhile: back from them (the play ended by itself,
// nothing is held), the menu's picture, unchanged since before, is presented again.
TEST_F(SongMenuFixture, BackFromAPlayTheMenuIsShownAgain) {
  Song("tune", kGoodScript);
  results->answer = 0;                 // back to the menu
  hp.app.SetWaitHook([](int32_t) {});  // the frames may sleep
  platform::Plane menuShown, playShown, shownAfter;
  FrameScript script(hp, hp.app.PumpCount() + 5000);
  script.TapAfter(3, dik::kDown);  // AUTO PLAY
  script.After(5, [&] { menuShown = hp.display.LastFrame(); });
  script.TapAfter(6, dik::kReturn);
  results->onShow = [&] {
    hp.display.BackBuffer().Clear(platform::Rgb(1, 2, 3));  // as the result screen draws
    hp.display.Present();
    playShown = hp.display.LastFrame();
    script.After(3, [&] { shownAfter = hp.display.LastFrame(); });
    script.TapAfter(4, dik::kEscape);  // leaves the menu
  };
  EXPECT_EQ(RunSongMenu(ctx, records, 0), 0);
  results->onShow = nullptr;
  hp.app.SetWaitHook(nullptr);
  EXPECT_FALSE(script.LimitReached());
  EXPECT_EQ(results->calls, 1);
  const auto same = [](const platform::Plane& a, const platform::Plane& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Pixels(), a.Pixels() + a.Width() * a.Height(), b.Pixels());
  };
  ASSERT_GT(menuShown.Width(), 0);
  EXPECT_FALSE(same(playShown, menuShown));  // the result was on screen
  EXPECT_TRUE(same(shownAfter, menuShown));
}

TEST_F(SongMenuFixture, OpeningShowsTheLoadingFrameAndTheTitleCard) {
  Song("tune", kGoodScript);
  ctx.session.settings.midiDelay = 0;
  FrameScript script(hp);
  script.TapAfter(2, dik::kEscape);
  const int64_t presents = hp.display.PresentCount();
  EXPECT_EQ(RunSongMenu(ctx, records, 0), 0);
  EXPECT_EQ(hp.display.PresentCount(), presents + 2);  // the loading frame, one menu frame
  for (const char* text : {"Now Loading...", "Tune", "Someone", "Folk", "NORMAL", "MUSIC SELECT"}) {
    EXPECT_TRUE(recording.Saw(text)) << text;
  }
  // The header of the compile in hand names the song as the list does.
  EXPECT_STREQ(ctx.handOff.songHeader.title, "Tune");
  EXPECT_STREQ(ctx.handOff.songHeader.scriptFile, "tune.pms");
  EXPECT_EQ(std::string(ctx.handOff.songHeader.songFolder), Entry(0).folder);
  EXPECT_FALSE(ctx.handOff.songHeader.hasErrors);
}

TEST_F(SongMenuFixture, CursorStaysOnTheItemsAndTempoWithinItsRange) {
  Song("tune", kGoodScript);
  SongMenu menu(ctx, records, 0);
  menu.Enter();
  auto act = [&](bool MenuInput::*field) {
    MenuInput in;
    in.*field = true;
    EXPECT_FALSE(menu.Act(in));
  };
  act(&MenuInput::up);
  EXPECT_EQ(menu.Cursor(), 0);
  for (int i = 0; i < 6; ++i) act(&MenuInput::down);
  EXPECT_EQ(menu.Cursor(), 3);  // MUSIC SELECT, the last item
  EXPECT_EQ(menu.TempoPercent(), 100);
  for (int i = 0; i < 15; ++i) act(&MenuInput::pageUp);
  EXPECT_EQ(menu.TempoPercent(), 200);
  recording.Forget();
  menu.Draw();
  EXPECT_TRUE(recording.Saw("BPM 200%"));
  for (int i = 0; i < 20; ++i) act(&MenuInput::pageDown);
  EXPECT_EQ(menu.TempoPercent(), 50);
  recording.Forget();
  menu.Draw();
  EXPECT_TRUE(recording.Saw("BPM  50%"));
  for (int i = 0; i < 5; ++i) act(&MenuInput::pageUp);
  recording.Forget();
  menu.Draw();
  EXPECT_FALSE(recording.Saw("BPM 100%"));  // as written: not shown
  // The speed, hidden and silent options work here too.
  act(&MenuInput::func1);
  act(&MenuInput::func2);
  act(&MenuInput::func3);
  EXPECT_EQ(ctx.session.playRequest.speedIndex, 2);
  EXPECT_EQ(ctx.session.playRequest.hidden, 1);
  EXPECT_EQ(ctx.session.playRequest.silent, 1);
  // Every opening starts at 100 %.
  SongMenu again(ctx, records, 0);
  again.Enter();
  EXPECT_EQ(again.TempoPercent(), 100);
}

TEST_F(SongMenuFixture, ReportIsWrittenBesideTheScriptAndShowsNothing) {
  Song("tune", kGoodScript);
  ctx.session.settings.debugReport = 1;
  FrameScript script(hp);
  for (int i = 0; i < 3; ++i) script.TapAfter(3 + 2 * i, dik::kDown);  // to REPORT
  script.TapAfter(9, dik::kReturn);
  script.TapAfter(11, dik::kEscape);
  std::string expected;
  {
    SongMenu menu(ctx, records, 0);
    menu.Enter();
    ASSERT_EQ(menu.Items().Label(3), "REPORT");
    expected = FormatCompileReport(*menu.Song(), ctx.handOff.songHeader, ctx.handOff.scriptErrors);
  }
  const int64_t presents = hp.display.PresentCount();
  EXPECT_EQ(RunSongMenu(ctx, records, 0), 0);
  EXPECT_EQ(hp.display.PresentCount(), presents + 1 + 10);  // loading, then menu frames only
  EXPECT_EQ(ReadFile("songs/tune/tune.pms.txt"), expected);
}

// REPORT says where the report went, the whole path with "/" between its folders, or that it
// could not be written there (here a folder stands in the file's place); the line is drawn.
TEST_F(SongMenuFixture, ReportSaysWhereItWroteTheReportOrThatItCouldNot) {
  Song("tune", kGoodScript);
  ctx.session.settings.debugReport = 1;
  const std::string where = (fs::current_path() / "songs/tune/tune.pms.txt").string();
  struct Case {
    bool blocked;
    std::string notice;
  };
  const Case cases[] = {
      {false, "REPORT written to " + where},
      {true, "REPORT not written: " + where + " cannot be created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    fs::remove_all("songs/tune/tune.pms.txt");
    if (c.blocked) fs::create_directories("songs/tune/tune.pms.txt");
    SongMenu menu(ctx, records, 0);
    menu.Enter();
    ASSERT_EQ(menu.Items().Label(3), "REPORT");
    MenuInput down;
    down.down = true;
    for (int i = 0; i < 3; ++i) menu.Act(down);
    MenuInput decide;
    decide.decide = true;
    EXPECT_FALSE(menu.Act(decide));
    EXPECT_EQ(menu.Notice(), c.notice);
    EXPECT_EQ(fs::is_regular_file("songs/tune/tune.pms.txt"), !c.blocked);
    recording.Forget();
    menu.Draw();
    EXPECT_TRUE(recording.Saw(c.notice));
  }
}

// The disk is full when REPORT is chosen: the old report stays whole, and the menu says the
// report was not written (and why) instead of looking as if it had been.
TEST_F(SongMenuFixture, AReportThatCannotBeWrittenKeepsTheOldOneAndSaysSo) {
  Song("tune", kGoodScript);
  std::ofstream("songs/tune/tune.pms.txt", std::ios::binary) << "the old report\n";
  ctx.session.settings.debugReport = 1;
  platform::FileSaveOps full = platform::SystemFileSaveOps();
  full.write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  FrameScript script(hp);
  for (int i = 0; i < 3; ++i) script.TapAfter(3 + 2 * i, dik::kDown);  // to REPORT
  script.TapAfter(9, dik::kReturn);
  script.After(10, [&] { recording.Forget(); });
  script.TapAfter(14, dik::kEscape);
  platform::UseFileSaveOps(&full);
  EXPECT_EQ(RunSongMenu(ctx, records, 0), 0);
  platform::UseFileSaveOps(nullptr);
  EXPECT_EQ(ReadFile("songs/tune/tune.pms.txt"), "the old report\n");
  const std::string where = (fs::current_path() / "songs/tune/tune.pms.txt").string();
  EXPECT_TRUE(recording.Saw("REPORT not written: " + where + " cannot be created"));
  std::ifstream log("ErrorLog.txt");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(
      logged.find("report " + where +
                  " cannot be saved (write: No space left on device); the old report is kept"),
      std::string::npos)
      << logged;
}

TEST_F(SongMenuFixture, DocumentIsShownInTheTextViewer) {
  Song("tune", kGoodScript, "About this tune\r\nSecond line\r\n");
  FrameScript script(hp);
  for (int i = 0; i < 3; ++i) script.TapAfter(3 + 2 * i, dik::kDown);  // to DOCUMENT
  script.TapAfter(9, dik::kReturn);
  script.TapAfter(12, dik::kEscape);  // the viewer
  script.TapAfter(15, dik::kEscape);  // the menu
  EXPECT_EQ(RunSongMenu(ctx, records, 0), 0);
  EXPECT_FALSE(script.LimitReached());
  EXPECT_TRUE(recording.Saw("About this tune"));
  EXPECT_TRUE(recording.Saw("Second line"));
  const std::string document = ctx.handOff.songHeader.documentPath;
  ASSERT_NE(document.find('\\'), std::string::npos);
  EXPECT_TRUE(recording.Saw(PathForDisplay(document)));  // the caption, with "/"
  EXPECT_FALSE(recording.Saw(document));
}

TEST_F(SongMenuFixture, LeavingDeletesTheSongAndClearsTheQueue) {
  Song("tune", kGoodScript);
  for (uint8_t key : {dik::kEscape, dik::kReturn}) {
    SCOPED_TRACE(int(key));
    FrameScript script(hp, hp.app.PumpCount() + 100);
    if (key == dik::kReturn) {
      for (int i = 0; i < 3; ++i) script.TapAfter(3 + 2 * i, dik::kDown);  // MUSIC SELECT
    }
    script.After(2, [&] { ctx.services.midiQueue->AddMessage(5000, 0x7F3C90); });
    script.TapAfter(10, key);
    EXPECT_EQ(RunSongMenu(ctx, records, 0), 0);
    EXPECT_FALSE(script.LimitReached());
    EXPECT_TRUE(ctx.services.midiQueue->Empty());
  }
  FrameScript closing(hp, hp.app.PumpCount() + 100);
  closing.CloseAfter(3);
  EXPECT_EQ(RunSongMenu(ctx, records, 0), 0);
  // No such song: nothing is shown.
  const int64_t presents = hp.display.PresentCount();
  EXPECT_EQ(RunSongMenu(ctx, records, 1), 0);
  EXPECT_EQ(RunSongMenu(ctx, records, -1), 0);
  EXPECT_EQ(hp.display.PresentCount(), presents);
}

// AUTO PLAY runs the song to its end and shows the result; a zero answer stays in the menu,
// a non-zero one leaves it.
TEST_F(SongMenuFixture, PlaysStartThroughTheResultScreen) {
  Song("tune", kGoodScript);
  for (int32_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    results->answer = answer;
    results->calls = 0;
    FrameScript script(hp, hp.app.PumpCount() + 5000);
    script.TapAfter(3, dik::kDown);   // AUTO PLAY
    script.TapAfter(5, dik::kPrior);  // tempo 110 %
    script.TapAfter(7, dik::kReturn);
    int64_t shownAt = -1;
    results->onShow = [&] {
      shownAt = hp.app.PumpCount();
      if (answer == 0) script.TapAfter(4, dik::kEscape);  // back in the menu: leave it
    };
    EXPECT_EQ(RunSongMenu(ctx, records, 0), 0);
    EXPECT_FALSE(script.LimitReached());
    EXPECT_EQ(results->calls, 1);
    EXPECT_EQ(results->lastRequest.mode, kModeAutoPlay);
    EXPECT_EQ(results->lastRequest.tempoPercent, 110);
    EXPECT_EQ(results->lastJudged, 4);  // every chip of the song
    if (answer == 0) {
      EXPECT_GT(hp.app.PumpCount(), shownAt + 1);  // the menu ran again
    } else {
      EXPECT_EQ(hp.app.PumpCount(), shownAt);  // left at once
    }
  }
  results->onShow = nullptr;
}

// VIEW MODE has no result screen; NORMAL with left Shift held becomes SPARTA, whatever the
// record says.
TEST_F(SongMenuFixture, ViewModeAndShiftedNormal) {
  Song("tune", kGoodScript);
  {
    FrameScript script(hp, hp.app.PumpCount() + 5000);
    script.TapAfter(3, dik::kDown);
    script.TapAfter(5, dik::kDown);  // VIEW MODE
    script.TapAfter(7, dik::kReturn);
    script.TapAfter(400, dik::kEscape);  // leaves the play, then the menu
    script.TapAfter(410, dik::kEscape);
    EXPECT_EQ(RunSongMenu(ctx, records, 0), 0);
    EXPECT_FALSE(script.LimitReached());
    EXPECT_EQ(ctx.session.playRequest.mode, kModeView);
    EXPECT_EQ(results->calls, 0);
  }
  {
    FrameScript script(hp, hp.app.PumpCount() + 5000);
    script.After(3, [&] {
      hp.keyboard.Press(dik::kLShift);
      hp.keyboard.Tap(dik::kReturn);  // NORMAL
    });
    script.After(6, [&] { hp.keyboard.Release(dik::kLShift); });
    script.CloseAfter(200);
    EXPECT_EQ(RunSongMenu(ctx, records, 0), 0);
    EXPECT_EQ(ctx.session.playRequest.mode, kModeSparta);
    EXPECT_EQ(results->calls, 0);  // SPARTA shows no result
  }
}

}  // namespace
}  // namespace koravi

namespace koravi {
namespace {

// ---- MIDI songs ----

// One track of eight quarter notes from `key`, named `name`.
std::vector<uint8_t> MidiTune(const std::string& name, int32_t key) {
  importtest::TrackBuilder t;
  t.Name(name);
  for (int32_t i = 0; i < 8; ++i) t.Note(i * 96, 90, 0, key + i);
  midifile::MidiFile f;
  f.ticksPerBeat = 96;
  f.tracks.push_back(t.Finish());
  return midifile::WriteMidiFile(f);
}

struct MidiSongMenuFixture : SongMenuFixture {
  void MidiSong(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    fs::create_directories("songs/midi");
    std::ofstream("songs/midi/" + fileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ctx.session.songCount = ScanBootFolder(ctx.session.songs);
  }
  MenuInput Decide() {
    MenuInput in;
    in.decide = true;
    return in;
  }
  // Puts the cursor on the item of `value`.
  void CursorTo(SongMenu& menu, int32_t value) {
    while (menu.Items().Value(menu.Cursor()) != value) {
      MenuInput in;
      in.down = true;
      ASSERT_LT(menu.Cursor(), menu.Items().Count() - 1) << "no item " << value;
      menu.Act(in);
    }
  }
};

TEST_F(MidiSongMenuFixture, OffersThePlaysPartHandsAndSaveAsScript) {
  MidiSong("tune.mid", MidiTune("Tune", 60));
  ASSERT_EQ(ctx.session.songCount, 1);
  SongMenu menu(ctx, records, 0);
  menu.Enter();
  EXPECT_EQ(ItemsOf(menu.Items()), (Items{{"NORMAL", 0},
                                          {"AUTO PLAY", 1},
                                          {"VIEW MODE", 2},
                                          {"PART", 11},
                                          {"HANDS", 12},
                                          {"SAVE AS SCRIPT", 13},
                                          {"MUSIC SELECT", 10}}));
  EXPECT_FALSE(ctx.handOff.songHeader.hasErrors);
  ASSERT_NE(menu.Song(), nullptr);
  EXPECT_EQ(menu.Song()->chipCount, 8);
  ASSERT_NE(menu.Midi(), nullptr);
  EXPECT_EQ(menu.Midi()->PartLine(), "PART  1/1  track 1 Tune (ch 1)");
  EXPECT_EQ(menu.Midi()->HandsLine(), "HANDS  both");
  EXPECT_TRUE(records.Find("Tune", "tune.mid"));  // opening made the whole song's record
}

// Each step of HANDS compiles the song again: the chips of that hand only, under a record of
// its own; the choice goes into the settings and comes back at the next opening.
TEST_F(MidiSongMenuFixture, HandsMakeAnotherChartRememberedPerSong) {
  MidiSong("tune.mid", MidiTune("Tune", 56));  // four notes below middle C, four from it up
  struct Step {
    const char* hands;
    int32_t chips;
    const char* record;
  };
  const Step steps[] = {{"HANDS  right", 4, "tune.mid|right"},
                        {"HANDS  left", 4, "tune.mid|left"},
                        {"HANDS  both", 8, "tune.mid"}};
  {
    SongMenu menu(ctx, records, 0);
    menu.Enter();
    CursorTo(menu, kItemHands);
    for (const Step& s : steps) {
      SCOPED_TRACE(s.hands);
      EXPECT_FALSE(menu.Act(Decide()));
      EXPECT_EQ(menu.Midi()->HandsLine(), s.hands);
      EXPECT_EQ(menu.Song()->chipCount, s.chips);
      EXPECT_EQ(menu.Items().Value(menu.Cursor()), kItemHands);  // the cursor stays
      EXPECT_TRUE(records.Find("Tune", s.record));
    }
    MenuInput left;
    left.left = true;
    menu.Act(left);  // Left steps back: both -> left
    EXPECT_EQ(menu.Midi()->HandsLine(), "HANDS  left");
  }
  EXPECT_EQ(RememberedChoice(ctx.session.settings, "tune.mid").hand, midiimport::Hand::kLeft);
  SongMenu again(ctx, records, 0);
  again.Enter();
  EXPECT_EQ(again.Midi()->HandsLine(), "HANDS  left");
  EXPECT_EQ(again.Song()->chipCount, 4);
}

TEST_F(MidiSongMenuFixture, DamagedFileOffersTheErrorLogWithTheImportersMessage) {
  std::vector<uint8_t> bytes = MidiTune("Tune", 60);
  bytes.resize(bytes.size() - 5);
  MidiSong("broken.mid", bytes);
  SongMenu menu(ctx, records, 0);
  menu.Enter();
  EXPECT_EQ(ItemsOf(menu.Items()), (Items{{"ERROR LOG", 5}, {"MUSIC SELECT", 10}}));
  EXPECT_EQ(ctx.handOff.scriptErrors.text.rfind("bad MIDI file: ", 0), 0u)
      << ctx.handOff.scriptErrors.text;
  EXPECT_TRUE(records.Find(Entry(0).title, "broken.mid"));
}

// SAVE AS SCRIPT writes the converted script beside the file; a file already there is kept
// until the player chooses SAVE AS SCRIPT a second time in a row.
TEST_F(MidiSongMenuFixture, SaveAsScriptNeverOverwritesWithoutAsking) {
  MidiSong("tune.mid", MidiTune("Tune", 60));
  SongMenu menu(ctx, records, 0);
  menu.Enter();
  CursorTo(menu, kItemSaveScript);
  menu.Act(Decide());
  EXPECT_EQ(menu.Notice(), "saved as tune.pms");
  const std::string saved = ReadFile("songs/midi/tune.pms");
  EXPECT_NE(saved.find("#title Tune"), std::string::npos);
  {  // the saved script compiles to the same chips
    SongHeader header{};
    ScriptErrors errors;
    CompiledSong song;
    CompileContext compile{header, errors};
    CompileScriptText(saved, "", &song, compile);
    EXPECT_EQ(errors.text, "");
    EXPECT_EQ(song.chipCount, 8);
  }

  std::ofstream("songs/midi/tune.pms", std::ios::binary) << "mine\n";
  menu.Act(Decide());
  EXPECT_EQ(menu.Notice(), "tune.pms is there: SAVE AS SCRIPT again replaces it");
  EXPECT_EQ(ReadFile("songs/midi/tune.pms"), "mine\n");
  MenuInput up;
  up.up = true;
  menu.Act(up);  // moving away forgets the question
  MenuInput down;
  down.down = true;
  menu.Act(down);
  menu.Act(Decide());
  EXPECT_EQ(ReadFile("songs/midi/tune.pms"), "mine\n");
  menu.Act(Decide());  // asked, and chosen again: replaced
  EXPECT_EQ(menu.Notice(), "saved as tune.pms");
  EXPECT_EQ(ReadFile("songs/midi/tune.pms"), saved);
  // Another letter case of the name is the same file to the game.
  fs::remove("songs/midi/tune.pms");
  std::ofstream("songs/midi/TUNE.PMS", std::ios::binary) << "mine\n";
  menu.Act(Decide());
  EXPECT_EQ(ReadFile("songs/midi/TUNE.PMS"), "mine\n");
  EXPECT_FALSE(fs::exists("songs/midi/tune.pms"));
}

}  // namespace
}  // namespace koravi
