// The music select's preview on a virtual clock, through the real MidiOut over a port that
// logs every message with the clock's time: the rest before it starts, the first chip it
// starts from, the fades of the expression, its length, the stop on a move or on leaving
// (all notes off, the expression given back, the port closed) and the settings that keep it
// silent.
#include "screens/music_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_test_support.h"
#include "midi/midi_out.h"
#include "platform/headless/headless_midi.h"
#include "platform/input_devices.h"
#include "screens/music_select.h"
#include "screens/song_records.h"
#include "script/compiler.h"
#include "songs/song_table.h"

namespace koravi {
namespace {

using platform::HeadlessPlatform;
using platform::RecordingMidiOutputPorts;

// 120 BPM: a measure is 2000 ms from m1 at 0 ms. The accompaniment (channel 2) begins at m1,
// the chips (channel 1) at m3, 4000 ms; the song sets channel 2's expression to 100 at m0.
std::string SongScript(int32_t measures) {
  std::string s =
      "#title Preview\n#bpm 120\n#start\nm0 $midi(b10b64)\n\"all\"[@1 v100]\n"
      "@1 $program(11)\n@2 $program(1)\n!a @2 v80 o2\n";
  for (int32_t m = 1; m <= measures; ++m) s += "m" + std::to_string(m) + " c1\n";
  s += "!n o3 l4\n";
  for (int32_t m = 3; m <= measures; ++m) s += "m" + std::to_string(m) + " c c c c\n";
  return s + "#\n";
}

std::shared_ptr<const PreviewSong> Compile(const std::string& script) {
  auto song = std::make_shared<PreviewSong>();
  ResetSongHeader(&song->header);
  ScriptErrors errors;
  CompileContext compile{song->header, errors, 2, nullptr};
  CompileScriptText(script, "", &song->song, compile);
  EXPECT_FALSE(song->header.hasErrors);
  return song;
}

// One logged message: the clock's time and its bytes.
struct Sent {
  int64_t ms;
  uint32_t status, data1, data2;
};

std::vector<Sent> Parse(const std::vector<std::string>& lines) {
  std::vector<Sent> sent;
  for (const std::string& line : lines) {
    long long ms = 0;
    unsigned s = 0, d1 = 0, d2 = 0;
    if (std::sscanf(line.c_str(), "%lld %x %x %x", &ms, &s, &d1, &d2) == 4 && s >= 0x80 && s < 0xF0)
      sent.push_back({ms, s, d1, d2});
  }
  return sent;
}

bool IsNoteOn(const Sent& m) { return (m.status & 0xF0) == 0x90 && m.data2 > 0; }
bool IsControl(const Sent& m, uint32_t channel, uint32_t number) {
  return m.status == 0xB0 + channel && m.data1 == number;
}

struct PreviewFixture : ::testing::Test {
  PreviewFixture() : ports([this] { return hp.clock.NowMs(); }), out(ports), ctx(hp.View()) {
    testing::SetUpMenuDevices(ctx, hp);
    ctx.session.settings.midiOutput = true;
    ctx.session.settings.midiOutDevice = kMidiMapper;
  }
  PreviewParts Parts() {
    PreviewParts parts = PreviewPartsOf(ctx);
    parts.midiOut = &out;
    return parts;
  }
  std::unique_ptr<MusicPreview> Make(std::shared_ptr<const PreviewSong> song) {
    return std::make_unique<MusicPreview>(hp.clock, Parts(), [this, song] {
      ++compiles;
      return song;
    });
  }
  // Frames of 10 ms until `ms` on the clock.
  void RunUntil(MusicPreview& preview, const void* song, int64_t ms) {
    while (hp.clock.NowMs() < ms) {
      hp.clock.Advance(10);
      preview.Follow(song);
      preview.Update();
    }
  }
  std::vector<Sent> Log() const { return Parse(ports.Lines()); }

  HeadlessPlatform hp;
  RecordingMidiOutputPorts ports;
  MidiOut out;
  GameContext ctx;
  int32_t compiles = 0;
  const int songA = 0, songB = 0;  // two songs' identities: their addresses
};

TEST(PreviewLevel, FadesInToTheSoftLevelAndOutToNothingInSteps) {
  const PreviewTiming t;  // 1 s in, 60 %, 2 s out of 15 s, steps of 4 %
  const struct {
    int64_t ms;
    int32_t level;
  } cases[] = {{-1, 0},    {0, 0},      {250, 12},   {500, 28},  {999, 56},  {1000, 60},
               {7000, 60}, {13000, 60}, {14000, 28}, {14999, 0}, {15000, 0}, {20000, 0}};
  for (const auto& c : cases) EXPECT_EQ(PreviewLevel(t, c.ms), c.level) << c.ms;
  for (int64_t ms = 0; ms < t.lengthMs; ms += 10) {
    EXPECT_EQ(PreviewLevel(t, ms) % t.levelStep, 0) << ms;
    EXPECT_LE(PreviewLevel(t, ms), t.softPercent) << ms;
  }
}

// Nothing is sent during the rest; then the song's reset and set-up, and the notes from the
// first chip's time on (the chip and the accompaniment's note under it, never the
// accompaniment before it), all within the 15 s, the expression rising from 0 to 60 % of
// the song's (127 or channel 2's 100) and falling to 0 again; at the end all notes off, the
// song's expression back and the port closed.
TEST_F(PreviewFixture, StartsAfterTheRestFromTheFirstChipAndEndsWithinItsLength) {
  auto preview = Make(Compile(SongScript(20)));  // 40 s of song
  preview->Follow(&songA);
  RunUntil(*preview, &songA, 490);
  EXPECT_EQ(preview->Phase(), PreviewPhase::kWaiting);
  EXPECT_TRUE(ports.Lines().empty());
  EXPECT_EQ(compiles, 0);  // nothing compiled for a cursor passing by
  RunUntil(*preview, &songA, 500);
  ASSERT_EQ(preview->Phase(), PreviewPhase::kPlaying);
  EXPECT_EQ(compiles, 1);
  EXPECT_EQ(preview->StartMs(), 4000);
  EXPECT_TRUE(ports.IsOpen());
  RunUntil(*preview, &songA, 20000);
  EXPECT_EQ(preview->Phase(), PreviewPhase::kIdle);
  EXPECT_FALSE(ports.IsOpen());

  const std::vector<Sent> log = Log();
  std::vector<int64_t> noteOns;
  for (const Sent& m : log)
    if (IsNoteOn(m)) noteOns.push_back(m.ms);
  ASSERT_FALSE(noteOns.empty());
  EXPECT_EQ(noteOns.front(), 500);
  EXPECT_EQ(std::count(noteOns.begin(), noteOns.end(), 500), 2);  // chip + accompaniment
  EXPECT_LT(noteOns.back(), 500 + 15000);
  // A note every 500 ms from the start for the chips, every 2000 ms for the accompaniment.
  EXPECT_EQ(noteOns.size(), 30u + 8u);

  // Channel 0's expression (127 from the song) and channel 1's (100 from the song).
  for (const auto& [channel, full] : {std::pair<uint32_t, uint32_t>{0, 127}, {1, 100}}) {
    SCOPED_TRACE(channel);
    std::vector<Sent> levels;
    for (const Sent& m : log)
      if (IsControl(m, channel, 11)) levels.push_back(m);
    ASSERT_GE(levels.size(), 10u);
    EXPECT_EQ(levels.front().data2, 0u);
    EXPECT_EQ(levels.front().ms, 500);
    uint32_t top = 0;
    size_t peak = 0;
    for (size_t i = 0; i < levels.size() - 1; ++i) {
      if (levels[i].data2 > top) top = levels[i].data2, peak = i;
      EXPECT_LE(levels[i].ms, 500 + 15000);
    }
    EXPECT_EQ(top, full * 60 / 100);
    EXPECT_LE(levels[peak].ms, 500 + 1000);
    for (size_t i = 1; i <= peak; ++i) EXPECT_GE(levels[i].data2, levels[i - 1].data2);
    for (size_t i = peak + 1; i + 1 < levels.size(); ++i)
      EXPECT_LE(levels[i].data2, levels[i - 1].data2);
    EXPECT_EQ(levels[levels.size() - 2].data2, 0u);  // faded out before the stop
    EXPECT_EQ(levels.back().data2, full);            // given back at the stop
  }
  int32_t notesOff = 0;
  for (const Sent& m : log)
    for (uint32_t ch = 0; ch < 16; ++ch) notesOff += IsControl(m, ch, 123) ? 1 : 0;
  EXPECT_EQ(notesOff, 16);
  // Idle until the cursor moves: the same song does not play again.
  RunUntil(*preview, &songA, 40000);
  EXPECT_EQ(preview->Phase(), PreviewPhase::kIdle);
  EXPECT_EQ(compiles, 1);
}

// A move stops the preview at once with all notes off on every channel and the port closed,
// and the next song plays after its own rest; Stop (the screen left) ends it for good.
TEST_F(PreviewFixture, AMoveStopsItWithNotesOffAndTheNextSongWaitsItsRest) {
  auto preview = Make(Compile(SongScript(20)));
  preview->Follow(&songA);
  RunUntil(*preview, &songA, 3000);
  ASSERT_EQ(preview->Phase(), PreviewPhase::kPlaying);
  ports.ClearLog();
  preview->Follow(&songB);
  EXPECT_EQ(preview->Phase(), PreviewPhase::kWaiting);
  EXPECT_FALSE(ports.IsOpen());
  std::vector<Sent> log = Log();
  for (uint32_t ch = 0; ch < 16; ++ch) {
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [ch](const Sent& m) { return IsControl(m, ch, 123); }),
              1)
        << ch;
  }
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), IsNoteOn));
  EXPECT_TRUE(std::all_of(log.begin(), log.end(), [](const Sent& m) { return m.ms == 3000; }));

  ports.ClearLog();
  RunUntil(*preview, &songB, 3490);
  EXPECT_TRUE(ports.Lines().empty());
  RunUntil(*preview, &songB, 3500);
  EXPECT_EQ(preview->Phase(), PreviewPhase::kPlaying);
  RunUntil(*preview, &songB, 4000);
  log = Log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), IsNoteOn));

  ports.ClearLog();
  preview->Stop();
  EXPECT_EQ(preview->Phase(), PreviewPhase::kIdle);
  EXPECT_FALSE(ports.IsOpen());
  log = Log();
  EXPECT_EQ(
      std::count_if(log.begin(), log.end(),
                    [](const Sent& m) { return (m.status & 0xF0) == 0xB0 && m.data1 == 123; }),
      16);
  RunUntil(*preview, nullptr, 8000);  // a screen that follows no song: nothing more
  EXPECT_EQ(preview->Phase(), PreviewPhase::kIdle);
  EXPECT_EQ(Log().size(), log.size());
}

// A song shorter than the preview ends it at its own end.
TEST_F(PreviewFixture, ASongEndingEarlyEndsThePreview) {
  const std::shared_ptr<const PreviewSong> song = Compile(SongScript(4));  // chips from 4 s on
  const int64_t endsAt = 500 + song->song.musicTimeMs - 4000;              // on the clock
  ASSERT_LT(endsAt + 10, 500 + 15000);
  auto preview = Make(song);
  preview->Follow(&songA);
  RunUntil(*preview, &songA, endsAt - 10);
  ASSERT_EQ(preview->Phase(), PreviewPhase::kPlaying);
  RunUntil(*preview, &songA, endsAt + 10);
  EXPECT_EQ(preview->Phase(), PreviewPhase::kIdle);
  EXPECT_FALSE(ports.IsOpen());
}

// Each of these keeps the preview silent: no message at all, no compile, and Idle after the
// rest.
TEST_F(PreviewFixture, SettingsThatKeepItSilent) {
  const struct {
    const char* what;
    void (*set)(Settings*);
  } cases[] = {
      {"Music Preview Off", [](Settings* s) { s->musicPreview = false; }},
      {"MIDI Output Off", [](Settings* s) { s->midiOutput = false; }},
      {"Music Volume 0 %", [](Settings* s) { s->musicVolume = 0; }},
  };
  const std::shared_ptr<const PreviewSong> song = Compile(SongScript(20));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings& s = ctx.session.settings;
    SetDefaultSettings(&s);
    s.midiOutput = true;
    c.set(&s);
    compiles = 0;
    ports.ClearLog();
    auto preview = Make(song);
    preview->Follow(&songA);
    RunUntil(*preview, &songA, hp.clock.NowMs() + 2000);
    EXPECT_EQ(preview->Phase(), PreviewPhase::kIdle);
    EXPECT_EQ(compiles, 0);
    EXPECT_TRUE(ports.Lines().empty());
  }
}

// A song that did not compile is not played.
TEST_F(PreviewFixture, ASongWithErrorsIsNotPlayed) {
  auto broken = std::make_shared<PreviewSong>();
  ResetSongHeader(&broken->header);
  broken->header.hasErrors = true;
  auto preview = Make(broken);
  preview->Follow(&songA);
  RunUntil(*preview, &songA, 2000);
  EXPECT_EQ(preview->Phase(), PreviewPhase::kIdle);
  EXPECT_TRUE(ports.Lines().empty());
}

// The real music select on the headless platform, 10 ms a frame: the first song's chips
// (channel 1) sound half a second after the screen shows; Down stops them with all notes off
// and the second song's (channel 3) follow half a second later; Escape leaves the screen
// with its preview stopped and the port closed.
TEST(MusicSelectPreview, PlaysTheSongUnderTheRestingCursorAndStopsOnAMoveAndOnLeaving) {
  HeadlessPlatform hp;
  testing::ScopedWorkFolder folder("select_preview");
  RecordingMidiOutputPorts ports([&hp] { return hp.clock.NowMs(); });
  GameContext ctx(hp.View());
  testing::SetUpMenuDevices(ctx, hp);
  ctx.services.midiOut = std::make_unique<MidiOut>(ports);
  ctx.session.settings.midiOutput = true;
  for (const auto& [name, channel] : {std::pair<const char*, int>{"first", 1}, {"second", 3}}) {
    std::filesystem::create_directories(std::string("songs/") + name);
    std::ofstream(std::string("songs/") + name + "/" + name + ".pms")
        << "#title " << name << "\n#bpm 120\n#start\nm0\n\"all\"[@" << channel
        << " v100]\n!n o3 l4\n"
        << "m1 c c c c\nm2 c c c c\nm3 c c c c\nm4 c c c c\n#\n";
    auto song = std::make_unique<SongEntry>();
    song->title = name;
    song->folder = std::string("songs\\") + name + "\\";
    song->fileName = std::string(name) + ".pms";
    ctx.session.songs.entries[ctx.session.songCount++] = std::move(song);
  }
  hp.display.SetPresentHook([&hp] { hp.clock.Advance(10); });
  testing::FrameScript script(hp, 1000);
  script.At(100, [&hp] { hp.keyboard.Tap(platform::dik::kDown); });
  script.At(200, [&hp] { hp.keyboard.Tap(platform::dik::kEscape); });
  SessionSongRecords records;
  EXPECT_FALSE(RunMusicSelect(ctx, records).has_value());
  EXPECT_FALSE(script.LimitReached());
  EXPECT_FALSE(ports.IsOpen());

  const std::vector<Sent> log = Parse(ports.Lines());
  std::vector<int64_t> first, second, notesOff;
  for (const Sent& m : log) {
    if (IsNoteOn(m) && m.status == 0x90) first.push_back(m.ms);
    if (IsNoteOn(m) && m.status == 0x92) second.push_back(m.ms);
    if ((m.status & 0xF0) == 0xB0 && m.data1 == 123) notesOff.push_back(m.ms);
  }
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  ASSERT_EQ(notesOff.size(), 32u);  // the move and the leaving, every channel
  const int64_t moved = notesOff.front(), left = notesOff.back();
  EXPECT_GE(first.front(), 500);
  EXPECT_LT(first.front(), 520);
  EXPECT_LT(first.back(), moved);
  EXPECT_GE(second.front(), moved + 500);
  EXPECT_LT(second.front(), moved + 520);
  EXPECT_LT(second.back(), left);
  EXPECT_EQ(std::count(notesOff.begin(), notesOff.end(), moved), 16);
  EXPECT_EQ(std::count(notesOff.begin(), notesOff.end(), left), 16);
}

}  // namespace
}  // namespace koravi
