// GameApp on the headless platform: the objects it makes and destroys, what it reads and
// writes in the working folder, the scene table, and every way the game can end.
#include "app/game_app.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "settings/option_file_bytes.h"
#include "input/keyboard_input.h"
#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "platform/headless/headless_joystick.h"
#include "platform/headless/headless_midi.h"
#include "platform/image_io.h"
#include "platform/input_devices.h"
#include "platform/wave.h"
#include "resources/packed_archive.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
using platform::HeadlessPlatform;
using testing::FrameScript;
using testing::RecordingText;
using testing::ScopedWorkFolder;
namespace dik = platform::dik;

std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> DefaultOptionFile() {
  Settings s;
  SetDefaultSettings(&s);
  const std::string bytes = EncodeOptionFile(s);
  return {bytes.begin(), bytes.end()};
}

// The lines of ErrorLog.txt in the working folder.
std::vector<std::string> LogLines() {
  std::ifstream in("ErrorLog.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int CountContaining(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& line : lines) n += line.find(text) != std::string::npos;
  return n;
}

class GameAppTest : public ::testing::Test {
 protected:
  GameAppTest() : folder_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  ScopedWorkFolder folder_;
  HeadlessPlatform hp_;
};

// Whether the game ends through Shutdown or the app goes away without one, every device is
// let go once: the MIDI output is reset (so a note still sounding stops) before it closes, the
// MIDI inputs are closed and the wave slots emptied. Shutdown also leaves no object or plane
// behind for the destructor to touch a second time.
TEST_F(GameAppTest, EveryEndingLetsGoOfEveryObjectOnce) {
  for (const bool shutdown : {true, false}) {
    SCOPED_TRACE(shutdown ? "Shutdown" : "destructor only");
    HeadlessPlatform hp;
    platform::VirtualJoystickSystem joysticks;
    joysticks.Add(32);
    platform::ScriptedMidiInputPorts midiIn({"in A", "in B"});
    platform::RecordingMidiOutputPorts midiOut([&hp] { return hp.clock.NowMs(); });
    hp.view.Use(joysticks);
    hp.view.Use(midiIn);
    hp.view.Use(midiOut);
    const std::vector<uint8_t> wave = platform::EncodeWav({0, 100, -100, 0}, 44100, 1);
    {
      GameApp app(hp.View());
      app.StartUp();
      GameContext& ctx = app.Context();
      EXPECT_EQ(ctx.assets.workA.Width(), 640);
      EXPECT_EQ(ctx.assets.workB.Height(), 480);
      ASSERT_TRUE(ctx.services.keyboard && ctx.services.midiKeyboard && ctx.services.km1 &&
                  ctx.services.km2 && ctx.services.midiOut);
      EXPECT_TRUE(ctx.services.km1->IsOpened());
      EXPECT_GT(midiIn.OpenCount(), 0);
      // A play under way: a wave loaded and a note sounding, its note-off still queued.
      ASSERT_TRUE(hp.sound.Load(3, wave.data(), wave.size()));
      ASSERT_TRUE(ctx.services.midiOut->Open(kMidiMapper));
      ctx.services.midiQueue->AddNote(0, true, 0, 60, 100);
      ctx.services.midiQueue->AddNote(1000, false, 0, 60, 100);
      ctx.services.midiQueue->Flush(0);
      ASSERT_EQ(midiOut.Lines().size(), 1u);
      if (shutdown) {
        app.Shutdown();
        EXPECT_FALSE(ctx.services.keyboard || ctx.services.midiKeyboard || ctx.services.km1 ||
                     ctx.services.km2 || ctx.services.midiOut || ctx.services.midiQueue ||
                     ctx.services.resultScreen);
        EXPECT_TRUE(ctx.assets.workA.Empty());
        EXPECT_TRUE(ctx.assets.workB.Empty());
        for (const platform::Plane& plane : ctx.assets.images) EXPECT_TRUE(plane.Empty());
        for (const platform::Plane& plane : ctx.assets.skinImages) EXPECT_TRUE(plane.Empty());
      }
    }
    EXPECT_EQ(midiIn.OpenCount(), 0);
    EXPECT_FALSE(midiOut.IsOpen());
    EXPECT_EQ(midiOut.ResetCount(), 1);
    EXPECT_EQ(midiOut.CloseCount(), 1);
    EXPECT_EQ(midiOut.Lines().size(), 1u);  // the queued note-off is dropped, not sent late
    EXPECT_FALSE(hp.sound.IsLoaded(3));
  }
}

TEST_F(GameAppTest, StartUpResetsThePlayOptions) {
  GameApp app(hp_.View());
  PlayRequest& request = app.Context().session.playRequest;
  request = PlayRequest{kModeLesson, 1, 4, 150, 1};
  app.StartUp();
  // x1 speed and 100 % tempo, all else 0.
  EXPECT_EQ(request.mode, 0);
  EXPECT_EQ(request.hidden, 0);
  EXPECT_EQ(request.speedIndex, 1);
  EXPECT_EQ(request.tempoPercent, 100);
  EXPECT_EQ(request.silent, 0);
  app.Shutdown();
}

// KM Controllers take the first two joysticks with at least 32 buttons; the MIDI input opens
// the configured port; everything is let go at the end.
TEST_F(GameAppTest, DevicesAreBoundAtStartUpAndReleasedAtShutdown) {
  for (int32_t midiInDevice : {-1, 1}) {
    SCOPED_TRACE(midiInDevice);
    Settings s;
    SetDefaultSettings(&s);
    s.midiInDevice = midiInDevice;
    ASSERT_TRUE(SaveSettings(s, "option.dat"));
    HeadlessPlatform hp;
    platform::VirtualJoystickSystem joysticks;
    joysticks.Add(16);  // a game pad: not a KM Controller
    joysticks.Add(32);
    joysticks.Add(40);
    platform::ScriptedMidiInputPorts midiIn({"in A", "in B", "in C"});
    platform::RecordingMidiOutputPorts midiOut([&hp] { return hp.clock.NowMs(); });
    hp.view.Use(joysticks);
    hp.view.Use(midiIn);
    hp.view.Use(midiOut);
    GameApp app(hp.View());
    app.StartUp();
    GameContext& ctx = app.Context();
    EXPECT_EQ(ctx.services.km1->JoystickId(), 1);
    EXPECT_EQ(ctx.services.km2->JoystickId(), 2);
    EXPECT_EQ(midiIn.IsPortOpen(0), midiInDevice == -1);
    EXPECT_TRUE(midiIn.IsPortOpen(1));
    EXPECT_EQ(midiIn.IsPortOpen(2), midiInDevice == -1);
    ASSERT_TRUE(ctx.services.midiOut->Open(kMidiMapper));  // as a play would
    app.Shutdown();
    EXPECT_EQ(midiIn.OpenCount(), 0);
    EXPECT_FALSE(midiOut.IsOpen());
    EXPECT_EQ(midiOut.CloseCount(), 1);
  }
}

// The main menu reads every enabled device: a MIDI key (69, Cancel) ends the game.
TEST_F(GameAppTest, MidiKeyboardCanLeaveTheGame) {
  platform::ScriptedMidiInputPorts midiIn({"keys"});
  hp_.view.Use(midiIn);
  FrameScript script(hp_);
  script.After(3, [&] { midiIn.Send(0, 0x90 | 69 << 8 | 100 << 16); });
  EXPECT_EQ(RunGameMain(hp_.View()), 0);
  EXPECT_FALSE(script.LimitReached());
  EXPECT_EQ(fs::file_size(folder_.Path() / "option.dat"), 672u);
  hp_.view.Use(platform::NoMidiInputPorts());
}

TEST_F(GameAppTest, FreshStartUsesDefaultsAndLeavesTheDefaultOptionFile) {
  FrameScript script(hp_);
  script.TapAfter(3, dik::kEscape);
  EXPECT_EQ(RunGameMain(hp_.View()), 0);
  EXPECT_FALSE(script.LimitReached());
  EXPECT_EQ(hp_.app.Title(), "KORAVI STAGE");
  EXPECT_TRUE(hp_.display.IsFullScreen());  // Displaymode FullScreen
  EXPECT_EQ(hp_.display.Bits(), 16);        // Color 16bit
  const platform::SoundFormat format = hp_.sound.PrimaryFormat();
  EXPECT_EQ(format.rate, 22050);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.bits, 16);
  EXPECT_EQ(FileBytes(folder_.Path() / "option.dat"), DefaultOptionFile());
  // Score Save is On: both record files are written, empty.
  std::vector<uint8_t> emptyClear(160, 0), emptyRanking(32, 0);
  emptyClear[0] = emptyRanking[0] = 1;
  EXPECT_EQ(FileBytes(folder_.Path() / "clear.dat"), emptyClear);
  EXPECT_EQ(FileBytes(folder_.Path() / "ranking.dat"), emptyRanking);
  EXPECT_EQ(CountContaining(LogLines(), ".dat"), 0);  // the images are missing here, no more
}

// Every way out of the game runs the normal shutdown, which writes option.dat.
TEST_F(GameAppTest, EveryEndingSavesTheSettings) {
  struct Ending {
    const char* what;
    std::function<void(FrameScript&)> plan;
  };
  const Ending endings[] = {
      {"Escape on the main menu", [](FrameScript& s) { s.TapAfter(2, dik::kEscape); }},
      {"EXIT item",
       [](FrameScript& s) {
         // Taps on every other frame (on following frames they read as one held key).
         for (int i = 0; i < 8; ++i) s.TapAfter(2 + 2 * i, dik::kDown);  // stops on EXIT
         s.TapAfter(20, dik::kReturn);
       }},
      {"window closed on the main menu", [](FrameScript& s) { s.CloseAfter(4); }},
      {"window closed on another screen",
       [](FrameScript& s) {
         s.TapAfter(2, 0x18);  // O: options
         s.CloseAfter(8);
       }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    fs::remove(folder_.Path() / "option.dat");
    HeadlessPlatform hp;
    FrameScript script(hp);
    ending.plan(script);
    EXPECT_EQ(RunGameMain(hp.View()), 0);
    EXPECT_FALSE(script.LimitReached());
    EXPECT_EQ(FileBytes(folder_.Path() / "option.dat"), DefaultOptionFile());
  }
}

TEST_F(GameAppTest, SettingsFromTheFileSetTheFormatsAndSurviveByteForByte) {
  Settings s;
  SetDefaultSettings(&s);
  s.displaymode = DisplayMode::kWindow;
  s.color = ColorDepth::k32Bit;
  s.sampleRate = SampleRate::k44kHz;
  s.channel = SoundChannels::kMono;
  s.resolution = SampleBits::k8Bit;
  s.sleep = 3;
  s.keyAssignment[7] = 0x99;
  std::string file = EncodeOptionFile(s);
  testing::PutRecordWord(&file, 664, 12345);  // the last, reserved word: read by nothing, kept
  testing::WriteOptionFile("option.dat", file);
  const std::vector<uint8_t> original = FileBytes(folder_.Path() / "option.dat");

  FrameScript script(hp_);
  script.TapAfter(2, dik::kEscape);
  RunGameMain(hp_.View());
  EXPECT_FALSE(hp_.display.IsFullScreen());
  EXPECT_EQ(hp_.display.Bits(), 32);
  const platform::SoundFormat format = hp_.sound.PrimaryFormat();
  EXPECT_EQ(format.rate, 44100);
  EXPECT_EQ(format.channels, 1);
  EXPECT_EQ(format.bits, 8);
  EXPECT_EQ(FileBytes(folder_.Path() / "option.dat"), original);
}

// The master volumes of koravi.ini reach the sound device at start-up: a wave at 30 %, the
// music untouched at 100 %.
TEST_F(GameAppTest, StartUpGivesTheSoundDeviceTheVolumesOfKoraviIni) {
  std::ofstream("koravi.ini") << "wave_volume = 30\n";
  FrameScript script(hp_);
  script.TapAfter(2, dik::kEscape);
  EXPECT_EQ(RunGameMain(hp_.View()), 0);
  const std::vector<uint8_t> wave =
      platform::EncodeWav({1000, 1000}, platform::HeadlessSound::kRate, 2);
  ASSERT_TRUE(hp_.sound.Load(0, wave.data(), wave.size()));
  hp_.sound.Play(0);
  EXPECT_EQ(hp_.sound.Render(1), (std::vector<int16_t>{300, 300}));
}

// `Color` is read at start-up only: a change made during the run (as the options screen
// makes it) does not reach the display, not even through F4 on the main menu.
TEST_F(GameAppTest, F4KeepsTheColourDepthOfTheStartUp) {
  Settings s;
  SetDefaultSettings(&s);
  s.color = ColorDepth::k24Bit;
  ASSERT_TRUE(SaveSettings(s, "option.dat"));
  GameApp app(hp_.View());
  app.StartUp();
  ASSERT_EQ(hp_.display.Bits(), 24);
  app.Context().session.settings.color = ColorDepth::k32Bit;  // from the next start on
  FrameScript script(hp_, hp_.app.PumpCount() + 100);
  script.TapAfter(2, dik::kF4);
  script.TapAfter(4, dik::kEscape);
  EXPECT_EQ(SceneNumber(app.RunScene(Scene::kMainMenu)), -1);
  EXPECT_FALSE(hp_.display.IsFullScreen());
  EXPECT_EQ(hp_.display.Bits(), 24);
  app.Shutdown();
}

TEST_F(GameAppTest, RecordsAreSavedOnlyWithScoreSaveOn) {
  for (int32_t scoreSave : {1, 0}) {
    SCOPED_TRACE(scoreSave);
    Settings s;
    SetDefaultSettings(&s);
    s.scoreSave = scoreSave;
    ASSERT_TRUE(SaveSettings(s, "option.dat"));
    std::vector<std::string> calls;
    AppHooks hooks;
    hooks.loadClearRecords = [&](GameContext&) { calls.push_back("load clear.dat"); };
    hooks.loadPlayHistory = [&](GameContext&) { calls.push_back("load ranking.dat"); };
    hooks.saveClearRecords = [&](GameContext& ctx) {
      calls.push_back("save clear.dat");
      // Saved while the objects still exist, before the settings are gone.
      EXPECT_TRUE(ctx.services.keyboard != nullptr);
    };
    hooks.savePlayHistory = [&](GameContext&) { calls.push_back("save ranking.dat"); };
    HeadlessPlatform hp;
    FrameScript script(hp);
    script.TapAfter(2, dik::kEscape);
    RunGameMain(hp.View(), hooks);
    std::vector<std::string> expected = {"load clear.dat", "load ranking.dat"};
    if (scoreSave == 1) {
      expected.push_back("save clear.dat");
      expected.push_back("save ranking.dat");
    }
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(fs::file_size(folder_.Path() / "option.dat"), 672u);
  }
}

// The default record hooks: what is in the files is in the context after the start-up, and
// what the context holds at exit is in the files (pruned and expired by the day of the exit).
TEST_F(GameAppTest, RecordsAreLoadedIntoTheContextAndSavedBack) {
  {
    GameApp app(hp_.View());
    app.Context().session.today = [] { return DayNumber(5, 20); };
    app.StartUp();
    app.Context().session.clearRecords.FindOrCreate("Song", "song.pms").lastDate = DayNumber(5, 20);
    app.Context().session.clearRecords.FindOrCreate("Old", "old.pms").lastDate = DayNumber(3, 11);
    app.Context().session.playHistory.Add("Song",
                                          DayNumber(5, 5));  // 15 days on: dropped at the save
    app.Context().session.playHistory.Add("Song", DayNumber(5, 20));
    app.Shutdown();
  }
  HeadlessPlatform hp;
  GameApp app(hp.View());
  app.StartUp();
  GameContext& ctx = app.Context();
  EXPECT_NE(ctx.session.clearRecords.Find("Song", "song.pms"), nullptr);
  EXPECT_EQ(ctx.session.clearRecords.Find("Old", "old.pms"), nullptr);  // 70 days old at the exit
  ASSERT_EQ(ctx.session.playHistory.Entries().size(), 1u);
  EXPECT_EQ(ctx.session.playHistory.Entries()[0].date, DayNumber(5, 20));
  app.Shutdown();
}

// A damaged record file: the game starts with empty records and says so in one line each; a
// settings file that cannot be replaced is one line too. Nothing stops the game.
TEST_F(GameAppTest, DamagedRecordsAndAFailedSaveAreOneLogLineEach) {
  std::ofstream("clear.dat", std::ios::binary) << std::string(100, '\1');
  // One title announced, and the file ends inside it.
  std::ofstream("ranking.dat", std::ios::binary)
      << std::string("\1\0\0\0\1\0\0\0\0\0\0\0", 12) + std::string(20, '\0') + "cut";
  fs::create_directory("option.dat");  // the settings cannot be renamed over a folder
  FrameScript script(hp_);
  script.TapAfter(2, dik::kEscape);
  EXPECT_EQ(RunGameMain(hp_.View()), 0);
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountContaining(lines, ".dat"), 3);
  EXPECT_EQ(CountContaining(lines,
                            "clear.dat is damaged: it ends inside its header; the game "
                            "starts with no clear records"),
            1);
  EXPECT_EQ(CountContaining(lines, "ranking.dat is damaged: it ends inside title 1 of 1"), 1);
  EXPECT_EQ(CountContaining(lines, "option.dat cannot be saved (rename: "), 1);
  EXPECT_EQ(FileBytes(folder_.Path() / "clear.dat.damaged"), std::vector<uint8_t>(100, 1));
  EXPECT_EQ(fs::file_size(folder_.Path() / "clear.dat"), 160u);  // the empty records
  EXPECT_TRUE(fs::is_directory(folder_.Path() / "option.dat"));
}

TEST_F(GameAppTest, FirstSongListFollowsDefaultFolder) {
  struct Case {
    int32_t defaultFolder;
    const char* expectedCall;
    int32_t expectedCount;
  };
  const Case cases[] = {{0, "scan", 3}, {1, "select 1", 0}, {2, "select -1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultFolder);
    Settings s;
    SetDefaultSettings(&s);
    s.defaultFolder = static_cast<DefaultFolder>(c.defaultFolder);
    ASSERT_TRUE(SaveSettings(s, "option.dat"));
    std::vector<std::string> calls;
    AppHooks hooks;
    hooks.scanBootFolder = [&](GameContext&) {
      calls.push_back("scan");
      return 3;
    };
    hooks.selectPath = [&](GameContext&, int32_t start) {
      calls.push_back("select " + std::to_string(start));
      return -1;  // the path selection sets the count itself when it picks an entry
    };
    HeadlessPlatform hp;
    GameApp app(hp.View(), hooks);
    app.StartUp();
    EXPECT_EQ(calls, std::vector<std::string>{c.expectedCall});
    EXPECT_EQ(app.Context().session.songCount, c.expectedCount);
    app.Shutdown();
  }
}

// With the real folder scan and path choice behind Default Folder.
TEST_F(GameAppTest, DefaultFolderBuildsTheFirstSongList) {
  fs::create_directories("songs");
  fs::create_directories("listed");
  std::ofstream("songs/a.pms") << "#title A\n#start\n#\n";
  std::ofstream("listed/b.pms") << "#title B\n#start\n#\n";
  std::ofstream("listed/c.pms") << "#title C\n#start\n#\n";
  std::ofstream("path.txt") << "listed\n";
  struct Case {
    int32_t defaultFolder;
    bool cancelTheChoice;
    int32_t songs;
  };
  // Boot Folder: everything below; Top of path: the first listed folder, not asked;
  // Select: asked before the main menu, and cancelling leaves the list empty.
  const Case cases[] = {{0, false, 3}, {1, false, 2}, {2, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultFolder);
    Settings s;
    SetDefaultSettings(&s);
    s.defaultFolder = static_cast<DefaultFolder>(c.defaultFolder);
    ASSERT_TRUE(SaveSettings(s, "option.dat"));
    HeadlessPlatform hp;
    RecordingText text(hp.text);
    hp.view.Use(text);
    FrameScript script(hp);
    if (c.cancelTheChoice) script.TapAfter(3, dik::kEscape);
    GameApp app(hp.View());
    app.StartUp();
    EXPECT_EQ(app.Context().session.songCount, c.songs);
    EXPECT_EQ(text.Saw("[boot folder]"), c.cancelTheChoice);
    app.Shutdown();
  }
}

TEST_F(GameAppTest, LoadsTheNineImagesWithTheirColourKeys) {
  platform::Plane title;
  title.Create(640, 480);
  title.Clear(platform::Rgb(10, 200, 30));
  platform::Plane letters;
  letters.Create(32, 16);
  letters.Clear(platform::Rgb(1, 2, 3));
  fs::create_directories("image");
  ASSERT_TRUE(platform::SaveBitmap(title, "image/title.bmp"));
  ASSERT_TRUE(platform::SaveBitmap(letters, "image/result_moji2.bmp"));
  std::ofstream("image/kabe.bmp") << "not a bitmap";

  GameApp app(hp_.View());
  app.StartUp();
  GameContext& ctx = app.Context();
  EXPECT_EQ(ctx.assets.images[kImageTitle].Width(), 640);
  EXPECT_EQ(ctx.assets.images[kImageTitle].Pixel(5, 5), platform::Rgb(10, 200, 30));
  EXPECT_TRUE(ctx.assets.images[kImageTitle].HasColorKey());
  EXPECT_EQ(ctx.assets.images[kImageTitle].ColorKey(), 0u);
  EXPECT_EQ(ctx.assets.images[kImageResultLetters].Width(), 32);
  EXPECT_FALSE(ctx.assets.images[kImageResultLetters].HasColorKey());
  // Missing and damaged files leave empty planes, and the start-up goes on.
  EXPECT_TRUE(ctx.assets.images[kImageDataLoad].Empty());
  EXPECT_TRUE(ctx.assets.images[kImageMenuBack].Empty());
  // ... and each is one line of the error log, naming the file (the folder has no songs
  // either: one line more).
  const std::vector<std::string> log = LogLines();
  EXPECT_EQ(log.size(), 8u);
  EXPECT_EQ(CountContaining(log, "no song script found in the working folder"), 1);
  EXPECT_EQ(CountContaining(log, " cannot be read"), 6);
  EXPECT_EQ(CountContaining(log, "image\\kabe.bmp is not a bitmap"), 1);
  EXPECT_EQ(CountContaining(log, "dataload.bmp cannot be read"), 1);
  EXPECT_EQ(CountContaining(log, "title.bmp"), 0);
  app.Shutdown();
}

// A settings file that cannot be written loses this run's changes, and the log says so.
TEST_F(GameAppTest, ASaveThatFailsIsLogged) {
  fs::create_directories("option.dat");  // a folder where the file should be
  GameApp app(hp_.View());
  app.StartUp();
  app.Shutdown();
  EXPECT_EQ(CountContaining(LogLines(), "option.dat cannot be saved"), 1);
}

// An image missing on disk comes from the packed archive named after its folder.
TEST_F(GameAppTest, ImagesComeFromThePackedArchiveWhenNotOnDisk) {
  platform::Plane back;
  back.Create(64, 48);
  back.Clear(platform::Rgb(90, 10, 220));
  std::vector<uint8_t> archive;
  ASSERT_TRUE(BuildArchive({{"kabe.bmp", platform::EncodeBitmap(back)}}, true, &archive));
  ASSERT_TRUE(platform::WriteFileBytes("image.dat", archive));
  GameApp app(hp_.View());
  app.StartUp();
  const platform::Plane& plane = app.Context().assets.images[kImageMenuBack];
  EXPECT_EQ(plane.Width(), 64);
  EXPECT_EQ(plane.Pixel(3, 3), platform::Rgb(90, 10, 220));
  EXPECT_TRUE(plane.HasColorKey());
  app.Shutdown();
}

TEST_F(GameAppTest, TheMainMenuShowsTheTitlePicture) {
  platform::Plane title;
  title.Create(640, 480);
  title.Clear(platform::Rgb(10, 200, 30));
  fs::create_directories("image");
  ASSERT_TRUE(platform::SaveBitmap(title, "image/title.bmp"));
  FrameScript script(hp_);
  script.TapAfter(3, dik::kEscape);
  RunGameMain(hp_.View());
  ASSERT_GE(hp_.display.PresentCount(), 1);
  EXPECT_EQ(hp_.display.LastFrame().Pixel(5, 5), platform::Rgb(10, 200, 30));
}

// The scene table: which screen each number runs and where its value leads.
TEST_F(GameAppTest, SceneTableRunsEachScreenAndFindsTheNextScene) {
  std::ofstream("song.pms") << "#title Tune\n#start\nc\n#\n";
  RecordingText text(hp_.text);
  hp_.view.Use(text);
  GameApp app(hp_.View());
  app.StartUp();
  app.Context().session.playHistory.Add("Ranked", 0);
  ASSERT_EQ(app.Context().session.songCount, 1);
  struct Case {
    int32_t scene;
    const char* screen;  // a text the screen draws, or null for none
    int32_t next;
  };
  const Case cases[] = {
      {1, "Track:001/001", 0},                          // the music select
      {3, "MUSIC SELECT", 1},                           // the song menu's last item
      {4, nullptr, 0},                                  // the result screen belongs to a play
      {5, "Wheel", 0},                                  // key set
      {6, "System", 0},                                 // options
      {7, "Can't find KM Controller.", 0},              // KM Controller set-up
      {8, "Pitchbend: no MIDI input port is open", 0},  // input test (no ports here)
      {9, "[boot folder]", 0},
      {11, "MIDI Mapper", 0},  // MIDI output device
      {12, " 1 Ranked", 0},
      {13, "CALIBRATE", 0},
      {2, nullptr, 0},
      {10, nullptr, 0},
      {14, nullptr, 0},
      {-7, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    text.Forget();
    FrameScript script(hp_, hp_.app.PumpCount() + 100);
    script.TapAfter(3, dik::kEscape);  // every screen's way out
    const int64_t before = hp_.app.PumpCount();
    EXPECT_EQ(SceneNumber(app.RunScene(static_cast<Scene>(c.scene))), c.next);
    EXPECT_FALSE(script.LimitReached());
    if (c.screen) {
      EXPECT_TRUE(text.Saw(c.screen));
    } else {
      EXPECT_EQ(hp_.app.PumpCount(), before);  // no screen ran
    }
  }
  app.Shutdown();
  hp_.view.Use(hp_.text);
}

TEST_F(GameAppTest, MidiDeviceSceneWithShiftHeldOpensTheInputSide) {
  RecordingText text(hp_.text);
  hp_.view.Use(text);
  GameApp app(hp_.View());
  app.StartUp();
  for (uint8_t shift : {dik::kLShift, dik::kRShift}) {
    SCOPED_TRACE(int(shift));
    text.Forget();
    hp_.keyboard.Press(shift);
    app.Context().services.keyboard->Update();  // as the main menu's last frame polled it
    FrameScript script(hp_, hp_.app.PumpCount() + 100);
    script.TapAfter(2, dik::kEscape);
    EXPECT_EQ(SceneNumber(app.RunScene(Scene::kMidiDevices)), 0);
    EXPECT_TRUE(text.Saw("All Input"));
    EXPECT_FALSE(text.Saw("MIDI Mapper"));
    hp_.keyboard.Release(shift);
  }
  app.Shutdown();
  hp_.view.Use(hp_.text);
}

// Through the whole loop: START is missing without songs, the music select's Cancel leads
// back to the main menu, and a key held into a new scene starts with its held count at 1.
TEST_F(GameAppTest, SceneLoopGoesThroughScreensAndBack) {
  RecordingText text(hp_.text);
  hp_.view.Use(text);
  AppHooks hooks;
  hooks.scanBootFolder = [](GameContext& ctx) {
    for (int32_t i = 0; i < 2; ++i) ctx.session.songs.entries[i] = std::make_unique<SongEntry>();
    return 2;
  };
  FrameScript script(hp_);
  GameApp app(hp_.View(), hooks);
  std::vector<uint8_t> heldAtEntry;
  script.At(1, [&] { hp_.keyboard.Press(dik::kRight); });  // held on the main menu
  script.At(5, [&] { hp_.keyboard.Tap(dik::kReturn); });   // START
  script.At(7, [&] {  // the music select's first frame, before it polls
    heldAtEntry.push_back(app.Context().services.keyboard->HeldCount(dik::kRight));
    hp_.keyboard.Release(dik::kRight);
  });
  script.At(10, [&] { hp_.keyboard.Tap(dik::kEscape); });  // leave the music select
  script.At(14, [&] { hp_.keyboard.Tap(dik::kEscape); });  // leave the game
  app.Run();
  EXPECT_FALSE(script.LimitReached());
  ASSERT_EQ(heldAtEntry.size(), 1u);
  EXPECT_EQ(heldAtEntry[0], 1);
  EXPECT_TRUE(text.Saw("START"));
  EXPECT_TRUE(text.Saw("Track:001/002"));
  hp_.view.Use(hp_.text);
}

}  // namespace
}  // namespace koravi
