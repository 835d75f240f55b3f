// Devices unplugged and plugged in again while the game runs, on the headless MIDI ports and
// a joystick system the test file brings: the MIDI keyboard and the KM Controller on the main
// menu, the MIDI output and the KM Controller in the middle of a play. The game goes on
// through each loss, finds each device again by its name within about a second, says each
// loss and each return in one ErrorLog line and a notice at the foot of the screen, and a
// MIDI output back in the middle of a play gets the song's reset and its programs and
// controllers again.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/game_app.h"
#include "platform/headless/headless_midi.h"
#include "platform/headless/headless_platform.h"
#include "settings/settings.h"

namespace koravi::testing {

namespace fs = std::filesystem;
namespace dik = platform::dik;

constexpr int64_t kFrameMs = 16;
constexpr int64_t kSecond = 1000 / kFrameMs + 1;  // frames in which a rescan must come
constexpr uint32_t kBand = platform::Rgb(0x00, 0x20, 0x60);

// A GS song whose setup (a program and a controller on channel 1) comes before its first
// beat, and whose chips run long enough for a play with a device pulled in its middle.
constexpr const char* kSong = R"(#title Plug Test
#bpm 120
#songfile GS
#start
m0 $midi(b00b64)
m0
"all"[@1 v100]
t120
@1 $program(20)
!n o3 l4
m1 c d e f
m2 g f e d
m3 c d e f
m4 g f e d
m5 c d e f
m6 g f e d
m7 c d e f
m8 g f e d
m9 c d e f
m10 g f e d
m11 c d e f
m12 g f e d
m13 c d e f
m14 g f e d
m15 c d e f
m16 g f e d
#
)";
constexpr const char* kGsReset = "f0 41 10 42 12 40 00 7f 00 41 f7";
constexpr const char* kProgram = "c0 13";
constexpr const char* kExpression = "b0 0b 64";

// The KM Controller the scenario pulls out and plugs in again: one joystick of 32 buttons,
// plugged in when the scenario starts.
class PluggableStick {
 public:
  virtual ~PluggableStick() = default;
  virtual platform::JoystickSystem& System() = 0;
  virtual void Plug() = 0;
  virtual void Unplug() = 0;
  virtual int32_t Id() = 0;  // its joystick id while plugged in
  virtual std::string Name() = 0;
};

inline std::vector<std::string> LogLines() {
  std::ifstream in("ErrorLog.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline int CountContaining(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& line : lines) n += line.find(text) != std::string::npos;
  return n;
}

// The message part of each line of the recording port's log, "T bytes" -> "bytes".
inline std::vector<std::string> Sent(const platform::RecordingMidiOutputPorts& out) {
  std::vector<std::string> bytes;
  for (const std::string& line : out.Lines()) bytes.push_back(line.substr(line.find(' ') + 1));
  return bytes;
}

inline bool BandAtFoot(const platform::Plane& frame) {
  return frame.Pixel(2, platform::kScreenHeight - 6) == kBand;
}

class DeviceReturnScenario {
 public:
  explicit DeviceReturnScenario(PluggableStick& stick) : stick_(stick), folder_("device_return") {
    CopyGameData(KORAVI_GAME_DIR, folder_.Path());
    fs::remove_all("songs");
    fs::create_directories("songs/plug");
    std::ofstream("songs/plug/plug.pms") << kSong;
    Settings s;
    SetDefaultSettings(&s);
    s.midiOutput = true;
    s.midiOutDevice = 0;
    s.midiInput = true;
    s.midiInDevice = 0;
    s.kmController = true;
    EXPECT_TRUE(SaveSettings(s, "option.dat"));
    hp.display.SetPresentHook([this] { hp.clock.Advance(kFrameMs); });  // a 60 Hz display
    hp.View().Use(out);
    hp.View().Use(in);
    hp.View().Use(stick.System());
    hp.View().Use(text);
  }
  ~DeviceReturnScenario() { hp.display.SetPresentHook(nullptr); }
  void Run();

 private:
  PluggableStick& stick_;
  ScopedWorkFolder folder_;
  platform::HeadlessPlatform hp;
  RecordingText text{hp.text};
  platform::RecordingMidiOutputPorts out{
      [this] { return hp.clock.NowMs(); }, nullptr, {"Desk Synth 20:0"}};
  platform::ScriptedMidiInputPorts in{{"Desk Keys 24:0"}};
};

inline void DeviceReturnScenario::Run() {
  const std::string km =
      "KM Controller 1 (joystick " + std::to_string(stick_.Id()) + ", " + stick_.Name() + ") ";
  GameApp app(hp.View());
  FrameScript script(hp, 20000);
  struct Seen {
    std::vector<std::string> log;
    bool band = false;
  };
  Seen menuLost, menuBack, playLost, playBack;
  auto see = [this](Seen* seen) {
    seen->log = LogLines();
    seen->band = BandAtFoot(hp.display.LastFrame());
  };
  int32_t judgedAtLoss = 0, judgedLater = 0, opensInPlay = 0;
  size_t sentBeforeLoss = 0;

  // The main menu: the MIDI keyboard and the KM Controller pulled, and plugged in again.
  script.At(20, [this] {
    in.RemovePort("Desk Keys 24:0");
    stick_.Unplug();
  });
  script.At(20 + kSecond + 2, [&] { see(&menuLost); });
  script.At(20 + 2 * kSecond, [this] {
    in.AddPort("Desk Keys 30:0");
    stick_.Plug();
  });
  script.At(20 + 3 * kSecond + 2, [&] { see(&menuBack); });

  // A play: START, the song, AUTO PLAY; the output pulled and plugged in again in it.
  int64_t at = 20 + 3 * kSecond + 10;
  const auto tap = [&](int64_t gap, uint8_t code) {
    at += gap;
    script.At(at, [this, code] { hp.keyboard.Tap(code); });
  };
  tap(0, dik::kReturn);   // START
  tap(30, dik::kReturn);  // the song
  tap(30, dik::kDown);    // AUTO PLAY
  tap(10, dik::kReturn);
  const int64_t pull = at + 300;
  script.At(pull, [&] {
    sentBeforeLoss = out.Lines().size();
    judgedAtLoss = app.Context().handOff.playState.judgedCount;
    out.RemovePort("Desk Synth 20:0");
    stick_.Unplug();
  });
  script.At(pull + kSecond + 2, [&] { see(&playLost); });
  script.At(pull + 2 * kSecond, [this] {
    out.AddPort("Desk Synth 28:0");
    stick_.Plug();
  });
  script.At(pull + 3 * kSecond + 2, [&] {
    see(&playBack);
    judgedLater = app.Context().handOff.playState.judgedCount;
    opensInPlay = out.OpenCount();
  });
  tap(pull + 3 * kSecond + 10 - at, dik::kEscape);  // leaves the play
  tap(200, dik::kEscape);                           // the result screen
  tap(30, dik::kEscape);                            // the music select
  tap(30, dik::kEscape);                            // the main menu: the game ends
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(script.LimitReached());

  const std::string keysLost = "MIDI input 0 (Desk Keys 24:0) went away";
  const std::string keysBack = "MIDI input 0 (Desk Keys 30:0) is back";
  const std::string kmLost = km + "went away";
  const std::string kmBack = km + "is back";
  const std::string outLost = "MIDI output 0 (Desk Synth 20:0) went away during the play";
  const std::string outBack = "MIDI output 0 (Desk Synth 28:0) is back during the play";
  // Within a second of each change, its line is there, once; and nothing else is.
  EXPECT_EQ(CountContaining(menuLost.log, keysLost), 1);
  EXPECT_EQ(CountContaining(menuLost.log, kmLost), 1);
  EXPECT_EQ(menuLost.log.size(), 2u);
  EXPECT_EQ(CountContaining(menuBack.log, keysBack), 1);
  EXPECT_EQ(CountContaining(menuBack.log, kmBack), 1);
  EXPECT_EQ(menuBack.log.size(), 4u);
  EXPECT_EQ(CountContaining(playLost.log, outLost), 1);
  EXPECT_EQ(CountContaining(playLost.log, kmLost + " during the play"), 1);
  EXPECT_EQ(playLost.log.size(), 6u);
  EXPECT_EQ(CountContaining(playBack.log, outBack), 1);
  EXPECT_EQ(CountContaining(playBack.log, kmBack + " during the play"), 1);
  const std::vector<std::string> log = LogLines();
  EXPECT_EQ(log.size(), 8u) << "no more lines at the end of the play or of the game";
  for (const Seen* seen : {&menuLost, &menuBack, &playLost, &playBack})
    EXPECT_TRUE(seen->band) << "the notice band at the foot of the screen";
  for (const char* notice :
       {"MIDI input Desk Keys: disconnected", "MIDI input Desk Keys: connected again",
        "KM Controller 1: disconnected", "KM Controller 1: connected again",
        "MIDI output Desk Synth: disconnected", "MIDI output Desk Synth: connected again"})
    EXPECT_TRUE(text.Saw(notice)) << notice;

  // The play went on through the loss, and the output was opened again in it.
  EXPECT_GT(judgedLater, judgedAtLoss);
  EXPECT_EQ(opensInPlay, 2);
  EXPECT_EQ(app.Context().session.settings.midiInDevice, 0);
  // Once back: the reset first, then the song's setup as its start sent it.
  const std::vector<std::string> sent = Sent(out);
  ASSERT_GE(sent.size(), sentBeforeLoss);
  EXPECT_EQ(std::count(sent.begin(), sent.begin() + sentBeforeLoss, kGsReset), 1);
  const auto back = std::find(sent.begin() + sentBeforeLoss, sent.end(), kGsReset);
  ASSERT_NE(back, sent.end()) << "the reset is sent again";
  EXPECT_NE(std::find(back, sent.end(), kProgram), sent.end()) << "the program again";
  EXPECT_NE(std::find(back, sent.end(), kExpression), sent.end()) << "the controller again";
  EXPECT_EQ(std::count(sent.begin(), sent.end(), kGsReset), 2);
}

}  // namespace koravi::testing
