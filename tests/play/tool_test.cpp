// koravi-play as a tool: the input script reader, the offline audio, frame shots and the
// command line (outcome lines, MIDI log, WAV file, exit codes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "platform/wave.h"
#include "play_fixture.h"
#include "rig_synth.h"
#include "support/fifo_guard.h"
#include "support/refused_outputs.h"

namespace koravi::playtest {
namespace {

TEST(InputScript, ReadsEveryActionAndSortsByTime) {
  std::vector<playrig::InputEvent> events;
  std::string error;
  ASSERT_TRUE(
      playrig::ParseInputScript("; comment\n\n2000 key 44 down\n1000 midi 60 100\r\n"
                                "-500 bend 16383\n1500 km 2 27 up\n1000 key 0x2a down\n",
                                &events, &error))
      << error;
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].ms, -500);
  EXPECT_EQ(events[0].kind, playrig::InputEvent::Kind::kBend);
  EXPECT_EQ(events[0].a, 16383);
  EXPECT_EQ(events[1].kind, playrig::InputEvent::Kind::kMidi);  // equal times keep file order
  EXPECT_EQ(events[1].b, 100);
  EXPECT_EQ(events[2].a, 0x2a);
  EXPECT_TRUE(events[2].down);
  EXPECT_EQ(events[3].kind, playrig::InputEvent::Kind::kKm);
  EXPECT_EQ(events[3].a, 2);
  EXPECT_EQ(events[3].b, 27);
  EXPECT_FALSE(events[3].down);
  EXPECT_EQ(events[4].ms, 2000);
}

// Numbers are decimal unless they start with 0x: leading zeros are no octal.
TEST(InputScript, LeadingZerosAreDecimal) {
  std::vector<playrig::InputEvent> events;
  std::string error;
  ASSERT_TRUE(playrig::ParseInputScript("0500 key 044 down\n-0100 midi 060 0x10\n0900 key 08 up\n",
                                        &events, &error))
      << error;
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].ms, -100);
  EXPECT_EQ(events[0].a, 60);
  EXPECT_EQ(events[0].b, 16);
  EXPECT_EQ(events[1].ms, 500);
  EXPECT_EQ(events[1].a, 44);
  EXPECT_EQ(events[2].ms, 900);
  EXPECT_EQ(events[2].a, 8);
}

TEST(InputScript, RejectsBadLinesWithTheirNumber) {
  const char* bad[] = {"100 key 256 down", "100 key 44 pressed", "100 midi 128 1",
                       "100 bend 16384",   "100 km 3 1 down",    "x key 44 down",
                       "100 key 44",       "100 jump",           "100 key 0x100 down",
                       "0x key 44 down",   "100 key - down"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    std::vector<playrig::InputEvent> events;
    std::string error;
    EXPECT_FALSE(
        playrig::ParseInputScript(std::string("0 key 1 up\n") + line + "\n", &events, &error));
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

double Rms(const std::vector<int16_t>& stereo, int64_t fromMs, int64_t toMs, int64_t leadIn) {
  const int64_t a = (fromMs + leadIn) * 441 / 10 * 2, b = (toMs + leadIn) * 441 / 10 * 2;
  double sum = 0;
  int64_t n = 0;
  for (int64_t i = a; i < b && i < static_cast<int64_t>(stereo.size()); ++i, ++n)
    sum += double(stereo[i]) * stereo[i];
  return n == 0 ? 0 : std::sqrt(sum / n);
}

// AUTO PLAY with a key definition: silence through the lead-in and up to the first chip, then
// sound from each chip's time on. Runs with the built-in synthesizer (or its stand-in).
TEST(OfflineAudio, NotesSoundAtTheChipTimes) {
  playrig::RigOptions o =
      Options(WriteScript("audio",
                          Script("#bpm 120\n#blank 1000\n", "\"all\"[@1 v120]\no3 r1 c8 r8 r4 g8")),
              kModeAutoPlay);
  o.renderAudio = true;
  o.useSynth = true;
  const playrig::RigResult r = playrig::RunPlay(o);
  ASSERT_EQ(r.ended, "song");
  // Rendered from -1000 ms to the song's end (3000 + 4000 ms).
  EXPECT_EQ(r.audio.size(), static_cast<size_t>(8000 * 441 / 10 * 2));
  EXPECT_EQ(Rms(r.audio, -1000, 1990, 1000), 0.0);
  const double first = Rms(r.audio, 2005, 2200, 1000);
  EXPECT_GT(first, 50.0);
  const double before = Rms(r.audio, 2850, 2995, 1000);
  const double second = Rms(r.audio, 3005, 3150, 1000);
  EXPECT_GT(second, 50.0);
  EXPECT_GT(second, 2 * before);
}

// The tone stand-in releases its notes quickly: the gap between the two notes is silent.
TEST(OfflineAudio, ToneSynthesizerFollowsNoteOff) {
  std::unique_ptr<playrig::RigSynth> synth = playrig::CreateToneSynth();
  platform::MidiOutputPorts* port = synth->Port();
  ASSERT_TRUE(port->Open(-1));
  std::vector<int32_t> buffer(4410 * 2, 0);
  port->SendShort(0x7F3C90);
  synth->Source()->Render(buffer.data(), 4410, 44100);
  int32_t peak = 0;
  for (int32_t v : buffer) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 1000);
  port->SendShort(0x7F3C80);
  synth->Source()->Render(buffer.data(), 4410, 44100);  // the release
  std::fill(buffer.begin(), buffer.end(), 0);
  synth->Source()->Render(buffer.data(), 4410, 44100);
  for (int32_t v : buffer) ASSERT_EQ(v, 0);
}

TEST(FrameShots, SavedAtTheirTimes) {
  playrig::RigOptions o =
      Options(WriteScript("shots", Script("#blank 1000\n", "o3 c4")), kModeAutoPlay);
  const std::string png = ScratchFolder() + "koravi_play_shot.png";
  std::remove(png.c_str());
  o.shots.push_back({500, png});
  o.shots.push_back({999999, png + ".never"});
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.shotsSaved, 1);
  std::ifstream in(png, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

std::map<std::string, std::string> ReadOutcome(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

int RunTool(const std::string& args, const std::string& out) {
  const std::string command =
      std::string(KORAVI_PLAY_TOOL) + " " + args + " > " + out + " 2> /dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Tool, AutoPlayOfADemoSong) {
  const std::string dir = ScratchFolder();
  const std::string script =
      std::string(KORAVI_SOURCE_DIR) + "/content/songs/mary_lamb/mary_lamb.pms";
  ASSERT_EQ(RunTool("--mode auto --frame 2 --midi-log " + dir + "kp.log --audio " + dir +
                        "kp.wav " + script,
                    dir + "kp.out"),
            0);
  auto v = ReadOutcome(dir + "kp.out");
  EXPECT_EQ(v["ended"], "song");
  EXPECT_EQ(v["score"], "1000000");
  EXPECT_EQ(v["great"], v["chips"]);
  EXPECT_EQ(v["miss"], "0");
  EXPECT_EQ(v["cleared"], "1");
  EXPECT_EQ(std::count(v["history"].begin(), v["history"].end(), ','), 99);
  std::ifstream log(dir + "kp.log");
  std::string first;
  std::getline(log, first);
  EXPECT_EQ(first, "-2000 f0 7e 7f 09 01 f7");  // #songfile GM, sent when the port opens
  std::ifstream wav(dir + "kp.wav", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(wav)),
                             std::istreambuf_iterator<char>());
  platform::WaveData decoded;
  ASSERT_TRUE(platform::DecodeWave(bytes.data(), bytes.size(), &decoded));
  EXPECT_EQ(decoded.rate, 44100);
  EXPECT_EQ(decoded.channels, 2);
}

TEST(Tool, LimitInputAndExitCodes) {
  const std::string dir = ScratchFolder();
  const std::string script =
      WriteScript("tool_limit", Script("#blank 1000\n", "\"all\"[@1 v100] o3 r1 c4"));
  {
    std::ofstream in(dir + "kp_input.txt");
    in << "2000 key 44 down\n2050 key 44 up\n";
  }
  // The limit counts from the first frame: 1000 ms of lead-in, then 2500 ms of song.
  ASSERT_EQ(RunTool("--input " + dir + "kp_input.txt --limit 3500 " + script, dir + "kp2.out"), 0);
  auto v = ReadOutcome(dir + "kp2.out");
  EXPECT_EQ(v["ended"], "limit");
  EXPECT_EQ(v["great"], "1");
  ASSERT_EQ(RunTool("--input " + dir + "kp_input.txt --limit 2500 " + script, dir + "kp2.out"), 0);
  EXPECT_EQ(ReadOutcome(dir + "kp2.out")["great"], "0");  // song time 1500: before the key

  EXPECT_EQ(RunTool("--mode fast " + script, dir + "kp3.out"), 2);
  EXPECT_EQ(RunTool(dir + "no_such_script.pms", dir + "kp3.out"), 2);
  EXPECT_EQ(RunTool("--tempo 0 " + script, dir + "kp3.out"), 2);
  const std::string broken = WriteScript("tool_broken", Script("", "o3 c4 t0 c4 q"));
  EXPECT_EQ(RunTool(broken, dir + "kp3.out"), 1);
}

// Each offset option sets its own setting: only --input-offset moves a press's judged time
// (hit_median, press minus chip), and each takes -300..300 ms alone.
TEST(Tool, EachOffsetOptionSetsItsOwnSetting) {
  const std::string dir = ScratchFolder();
  const std::string script =
      WriteScript("tool_offsets", Script("#blank 1000\n", "\"all\"[@1 v100] o3 r1 c4"));
  std::ofstream(dir + "kp_offsets_input.txt") << "2000 key 44 down\n2050 key 44 up\n";
  struct Case {
    const char* option;
    const char* median;  // with the option at 40
  };
  const Case cases[] = {
      {"--input-offset", "40"}, {"--audio-offset", "0"}, {"--display-offset", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string option = std::string(c.option) + " ";
    ASSERT_EQ(RunTool(option + "40 --input " + dir + "kp_offsets_input.txt " + script,
                      dir + "kp_offsets.out"),
              0);
    const auto v = ReadOutcome(dir + "kp_offsets.out");
    EXPECT_EQ(v.at("great"), "1");
    EXPECT_EQ(v.at("hit_median"), c.median);
    for (const char* value : {"-300", "300"})
      EXPECT_EQ(RunTool(option + value + " " + script, dir + "kp_offsets.out"), 0) << value;
    for (const char* value : {"-301", "301", "x"}) {
      const testing::ToolRun run = testing::RunCapturing(std::string(KORAVI_PLAY_TOOL) + " " +
                                                         option + value + " " + script);
      EXPECT_EQ(run.exitCode, 2) << value;
      EXPECT_EQ(run.err.rfind("koravi-play: " + option + "must be -300..300 ms\n", 0), 0u)
          << run.err;
    }
  }
}

// A lead-in of 2^31 - 1 ms cannot keep a run going: --limit bounds the run's own time, and
// so does the default limit. (Bounded by `timeout` here, so a run that never ends fails.)
TEST(Tool, TheLimitBoundsTheRunWhateverTheLeadIn) {
  const std::string dir = ScratchFolder();
  const std::string script =
      WriteScript("tool_endless", Script("#blank 2147483647\n", "\"all\"[@1 v100] o3 r1 c4"));
  for (const char* limit : {"--limit 5000 ", ""}) {
    SCOPED_TRACE(limit);
    const std::string command = std::string("timeout 60 ") + KORAVI_PLAY_TOOL + " --frame 50 " +
                                limit + script + " > " + dir + "kp_endless.out 2> /dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadOutcome(dir + "kp_endless.out")["ended"], "limit");
  }
}

// A shot that is not written is an error: a folder that does not exist, a time after the
// play ended. The shots that could be taken are still saved, and the outcome still printed.
TEST(Tool, ShotsThatCannotBeTakenSaySoAndExitWith2) {
  const std::string dir = ScratchFolder();
  const std::string script =
      WriteScript("tool_shots", Script("#blank 1000\n", "\"all\"[@1 v100] o3 r1 c4"));
  std::remove((dir + "kp_good.png").c_str());
  struct Case {
    std::string shot;
    const char* says;
  };
  const Case cases[] = {
      {"500:" + dir + "no_such_folder/kp.png", "cannot write "},
      {"600000:" + dir + "kp_late.png", "before the shot's time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    const std::string command = std::string(KORAVI_PLAY_TOOL) + " --mode auto --shot 100:" + dir +
                                "kp_good.png --shot " + c.shot + " " + script + " > " + dir +
                                "kp_shot.out 2> " + dir + "kp_shot.err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream err(dir + "kp_shot.err");
    const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("--shot " + c.shot + ": "), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(ReadOutcome(dir + "kp_shot.out")["ended"], "song");
    EXPECT_TRUE(std::filesystem::exists(dir + "kp_good.png"));
  }
}

// Each file koravi-play writes (the MIDI log, the audio, a shot of the play, the result
// shot) is refused where it must not go, and kept as it was where the write fails: exit 2,
// each output named with why, the outcome still printed, and nothing in the output folder
// made, replaced or written.
TEST(Tool, OutputsThatCannotBeWrittenAreRefusedAndTouchNothing) {
  namespace fs = std::filesystem;
  for (const testing::RefusedOutput& c : testing::RefusedOutputs()) {
    SCOPED_TRACE(c.what);
    const testing::OpenFolder base("play-outputs");
    const std::string script = (base.Path() / "song.pms").string();
    std::ofstream(script, std::ios::binary) << Script("#blank 100\n", "\"all\"[@1 v100] o3 c4");
    const fs::path folder = base.Path() / "out";
    fs::create_directory(folder);
    const std::string log = testing::MakeRefusedOutput(c, folder, "kp.log");
    const std::string wav = testing::MakeRefusedOutput(c, folder, "kp.wav");
    const std::string shot = testing::MakeRefusedOutput(c, folder, "kp.png");
    const std::string result = testing::MakeRefusedOutput(c, folder, "kp_result.png");
    testing::SealRefusedOutputs(c, folder);
    const auto before = testing::CasePicture(c, folder);

    const testing::FifoGuard guard({log, wav, shot, result});
    const testing::ToolRun run = testing::RunCapturing(
        std::string(KORAVI_PLAY_TOOL) + " --mode auto --frame 10 --midi-log " + log + " --audio " +
            wav + " --shot 100:" + shot + " --shot result:" + result + " " + script,
        c.limit);
    EXPECT_FALSE(guard.Blocked());
    EXPECT_EQ(run.exitCode, 2) << run.err;
    for (const std::string& said :
         {"koravi-play: cannot write " + log, "koravi-play: cannot write " + wav,
          "koravi-play: --shot 100:" + shot + ": cannot write " + shot,
          "koravi-play: cannot write " + result})
      EXPECT_NE(run.err.find(said + ": " + c.says + "\n"), std::string::npos) << said << run.err;
    EXPECT_NE(run.out.find("ended=song\n"), std::string::npos) << run.out;
    EXPECT_EQ(testing::CasePicture(c, folder), before);
  }
}

// A settings file (option.dat) is read: with Fast Miss off the early press is harmless.
TEST(Tool, SettingsFile) {
  const std::string dir = ScratchFolder();
  const std::string script =
      WriteScript("tool_settings", Script("#blank 1000\n", "\"all\"[@1 v100] o3 r1 c4"));
  {
    std::ofstream in(dir + "kp_settings_input.txt");
    in << "1800 key 44 down\n1850 key 44 up\n2000 key 44 down\n2050 key 44 up\n";
  }
  Settings s{};
  SetDefaultSettings(&s);
  s.fastMiss = 0;
  ASSERT_TRUE(SaveSettings(s, dir + "kp_option.dat"));
  ASSERT_EQ(RunTool("--settings " + dir + "kp_option.dat --input " + dir +
                        "kp_settings_input.txt " + script,
                    dir + "kp4.out"),
            0);
  EXPECT_EQ(ReadOutcome(dir + "kp4.out")["great"], "1");
  ASSERT_EQ(RunTool("--input " + dir + "kp_settings_input.txt " + script, dir + "kp5.out"), 0);
  EXPECT_EQ(ReadOutcome(dir + "kp5.out")["miss"], "1");
}

}  // namespace
}  // namespace koravi::playtest
