// The game with parts of its working folder or its devices missing: it starts, a song is
// chosen from the menus and played in AUTO PLAY, twice, and the game ends normally with its
// settings saved. What is missing is said in ErrorLog.txt once (one line per file or device
// that cannot be used, however often it is asked for), never as a crash.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/game_app.h"
#include "platform/headless/headless_platform.h"
#include "platform/midi/fluid_synth.h"
#include "platform/midi_out.h"
#include "settings/settings.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
namespace dik = platform::dik;
using testing::FrameScript;
using testing::ScopedWorkFolder;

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

// One MIDI port, "Desk Synth", that is unplugged when Unplug() is called: from then on it is
// not listed, will not open and refuses every message.
class UnpluggablePort final : public platform::MidiOutputPorts {
 public:
  int32_t Count() override { return gone_ ? 0 : 1; }
  std::string Name(int32_t port) override { return port == 0 && !gone_ ? "Desk Synth" : ""; }
  bool Open(int32_t port) override {
    open_ = port == 0 && !gone_;
    return open_;
  }
  bool IsOpen() const override { return open_; }
  void Reset() override {}
  void Close() override { open_ = false; }
  bool SendShort(uint32_t) override { return Accept(); }
  bool SendLong(const uint8_t*, size_t) override { return Accept(); }
  void Unplug() { gone_ = true; }
  int64_t Sent() const { return sent_; }

 private:
  bool Accept() {
    if (!open_ || gone_) return false;
    ++sent_;
    return true;
  }
  bool open_ = false, gone_ = false;
  int64_t sent_ = 0;
};

struct Outcome {
  int32_t plays = 0;  // plays that judged chips before they were left
  std::vector<std::string> log;
};

// From the main menu: START, the first song, AUTO PLAY, Escape some seconds into the play,
// back out of the result screen and the music select; twice; then Escape leaves the game.
// `duringFirstPlay` runs half-way through the first play.
Outcome PlayTwiceThroughTheMenus(platform::HeadlessPlatform& hp,
                                 const std::function<void()>& duringFirstPlay = nullptr) {
  Outcome run;
  hp.display.SetPresentHook([&hp] { hp.clock.Advance(16); });  // a 60 Hz display
  GameApp app(hp.View());
  FrameScript script(hp, 20000);
  int64_t at = 10;
  const auto tap = [&](int64_t gap, uint8_t code) {
    at += gap;
    script.At(at, [&hp, code] { hp.keyboard.Tap(code); });
  };
  for (int round = 0; round < 2; ++round) {
    tap(10, dik::kReturn);  // START
    tap(30, dik::kReturn);  // the first song
    tap(30, dik::kDown);    // AUTO PLAY
    tap(10, dik::kReturn);
    if (round == 0 && duringFirstPlay) script.At(at + 300, duringFirstPlay);
    script.At(at + 600, [&] { run.plays += app.Context().handOff.playState.judgedCount > 0; });
    script.At(at + 601, [&] { app.Context().handOff.playState.judgedCount = 0; });
    tap(610, dik::kEscape);  // leaves the play
    tap(200, dik::kEscape);  // the result screen, once it has counted up (or the song menu)
    tap(30, dik::kEscape);   // the music select
  }
  tap(30, dik::kEscape);  // the main menu: the game ends
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(script.LimitReached());
  hp.display.SetPresentHook(nullptr);
  run.log = LogLines();
  return run;
}

class MissingPartsTest : public ::testing::Test {
 protected:
  MissingPartsTest() : folder_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  void FreshGameFolder() {
    for (const auto& e : fs::directory_iterator(folder_.Path())) fs::remove_all(e.path());
    koravi::testing::CopyGameData(KORAVI_GAME_DIR, folder_.Path());
  }
  ScopedWorkFolder folder_;
};

// A folder gone, or a plain file in its place (the game cannot list or read it; permission
// bits alone do not stop root, who runs the CI).
TEST_F(MissingPartsTest, AMissingOrUnreadableFolderIsLoggedAndTheGamePlaysOn) {
  struct Case {
    const char* folder;
    bool fileInItsPlace;
    int32_t plays;                   // without songs there is nothing to play
    std::vector<std::string> lines;  // each exactly once
  };
  std::vector<std::string> images;
  for (const char* name : {"title", "dataload", "font", "resultobj", "resultbg", "selback",
                           "koravi_selectm_obj0", "kabe", "result_moji2"})
    images.push_back(std::string("image image\\") + name + ".bmp cannot be read");
  const Case cases[] = {
      {"image", false, 2, images},
      {"image", true, 2, images},
      {"skin", false, 2, {"cannot read skin skin\\def"}},
      {"skin", true, 2, {"cannot read skin skin\\def"}},
      {"songs", false, 0, {"no song script found"}},
      {"songs", true, 0, {"no song script found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + (c.fileInItsPlace ? " (a file)" : " (missing)"));
    FreshGameFolder();
    fs::remove_all(c.folder);
    if (c.fileInItsPlace) std::ofstream(c.folder) << "not a folder";
    platform::HeadlessPlatform hp;
    const Outcome run = PlayTwiceThroughTheMenus(hp);
    EXPECT_EQ(run.plays, c.plays);
    for (const std::string& line : c.lines) EXPECT_EQ(CountContaining(run.log, line), 1) << line;
    EXPECT_EQ(fs::file_size("option.dat"), 672u);
  }
}

// The headless platform has no MIDI ports at all, and the settings ask for the built-in
// synthesizer: the plays go on silently, and the port is one line for both plays.
TEST_F(MissingPartsTest, NoMidiPortsIsOneLineForAllPlays) {
  FreshGameFolder();
  platform::HeadlessPlatform hp;
  const Outcome run = PlayTwiceThroughTheMenus(hp);
  EXPECT_EQ(run.plays, 2);
  EXPECT_EQ(CountContaining(run.log, "MIDI output -1 () cannot be opened"), 1);
  EXPECT_EQ(run.log.size(), 1u);
}

// The port the settings name is unplugged in the middle of the first play: that play goes
// on without it, the second play finds no port, and the lost port is one line for both.
TEST_F(MissingPartsTest, AMidiPortUnpluggedDuringAPlayIsOneLineAndThePlaysGoOn) {
  FreshGameFolder();
  Settings s;
  SetDefaultSettings(&s);
  s.midiOutDevice = 0;
  ASSERT_TRUE(SaveSettings(s, "option.dat"));
  platform::HeadlessPlatform hp;
  UnpluggablePort port;
  hp.View().Use(port);
  int64_t sentBefore = -1;
  const Outcome run = PlayTwiceThroughTheMenus(hp, [&] {
    sentBefore = port.Sent();
    port.Unplug();
  });
  EXPECT_GT(sentBefore, 0);  // the first play used the port until it went
  EXPECT_EQ(port.Sent(), sentBefore);
  EXPECT_EQ(run.plays, 2);
  EXPECT_EQ(CountContaining(run.log, "MIDI output 0 (Desk Synth) went away during the play"), 1);
  EXPECT_EQ(run.log.size(), 1u);
}

// No SoundFont for the built-in synthesizer: one line, and it renders silence.
TEST(MissingSoundFont, IsOneLineAndTheSynthesizerStaysSilent) {
  const std::string logPath = "missing_soundfont_ErrorLog.txt";
  std::remove(logPath.c_str());
  {
    platform::ErrorLog log(logPath);
    platform::FluidSynthesizer synth(&log, 44100, "/nonexistent/none.sf2");
    EXPECT_FALSE(synth.IsReady());
    synth.ShortMessage(0x7F3C90);  // a note on
    std::vector<int32_t> frames(2 * 4410, 0);
    synth.Render(frames.data(), 4410, 44100);
    EXPECT_EQ(frames, std::vector<int32_t>(2 * 4410, 0));
  }
  std::ifstream in(logPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(CountContaining(lines, "cannot load SoundFont /nonexistent/none.sf2"), 1);
  std::remove(logPath.c_str());
}

}  // namespace
}  // namespace koravi
