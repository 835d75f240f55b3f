// The songs shipped in the working folder (build/game/songs), checked as a player meets them:
// each compiles without a single message (its waves present and decodable), AUTO PLAY scores
// 1,000,000 on it, the music select lists it with its title and level, and it fits the skin
// it was written for. Together the songs show every feature of the script language that a
// player meets, and the waves they trigger are exactly what koravi-wavegen synthesises.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "songs/song_scan.h"
#include "input/key_coverage.h"
#include "screens/song_coverage.h"
#include "settings/settings.h"
#include "platform/mixer.h"
#include "platform/wave.h"
#include "script/compiler.h"
#include "voices.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;

enum class Skin { kTwoOctave, kWide };

struct BundledSong {
  const char* folder;  // folder under songs/, also the script's and document's base name
  const char* title;
  int32_t level;
  Skin skin;
  bool demo = false;  // a first-steps tune, shorter than a song
};

const BundledSong kSongs[] = {
    {"largo", "Largo (From the New World)", 1, Skin::kTwoOctave},
    {"amazing_grace", "Amazing Grace", 2, Skin::kTwoOctave},
    {"sakura", "Sakura Sakura", 2, Skin::kTwoOctave},
    {"minuet_in_g", "Minuet in G Major", 3, Skin::kTwoOctave},
    {"greensleeves", "Greensleeves", 3, Skin::kWide},
    {"fur_elise", "Fur Elise", 4, Skin::kTwoOctave},
    {"stage_lights", "Stage Lights", 4, Skin::kTwoOctave},
    {"prelude_in_c", "Prelude in C Major", 5, Skin::kWide},
    {"canon_in_d", "Canon in D", 5, Skin::kWide},
    {"mountain_king", "In the Hall of the Mountain King", 6, Skin::kWide},
    {"entertainer", "The Entertainer", 7, Skin::kWide},
    {"bumblebee", "Flight of the Bumblebee", 8, Skin::kWide},
    {"mary_lamb", "Mary Had a Little Lamb", 1, Skin::kTwoOctave, true},
    {"twinkle", "Twinkle, Twinkle, Little Star", 1, Skin::kTwoOctave, true},
    {"ode_to_joy", "Ode to Joy", 2, Skin::kTwoOctave, true},
};

// Names a song in test output.
void PrintTo(const BundledSong& s, std::ostream* os) { *os << s.folder; }

std::string SongsFolder() { return std::string(KORAVI_GAME_DIR) + "/songs"; }
std::string ScriptPath(const BundledSong& s) {
  return SongsFolder() + "/" + s.folder + "/" + s.folder + ".pms";
}

struct Compiled {
  SongHeader header{};
  ScriptErrors errors;
  CompiledSong song;
  platform::Mixer sound;  // waves load into a real (silent) device, as in the game
  CompileOutcome outcome = kScriptUnopenable;
};

std::unique_ptr<Compiled> Compile(const BundledSong& s) {
  auto c = std::make_unique<Compiled>();
  CompileContext ctx{c->header, c->errors, 2, &c->sound};
  c->outcome = CompileScriptFile(ScriptPath(s), 2, &c->song, ctx);
  return c;
}

std::map<std::string, std::string> AutoPlay(const std::string& script,
                                            const std::string& options = "") {
  const std::string command =
      std::string(KORAVI_PLAY_TOOL) + " --mode auto " + options + " '" + script + "'";
  std::map<std::string, std::string> values;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return values;
  char line[4096];
  while (std::fgets(line, sizeof(line), p) != nullptr) {
    std::string text(line);
    const size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    values[text.substr(0, eq)] = text.substr(eq + 1, text.find_last_not_of("\n") - eq);
  }
  const int status = ::pclose(p);
  values["exit"] = std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return values;
}

class BundledSongTest : public ::testing::TestWithParam<BundledSong> {};

TEST_P(BundledSongTest, CompilesWithoutAnyMessageAndFitsItsSkin) {
  const BundledSong& s = GetParam();
  auto c = Compile(s);
  ASSERT_EQ(c->outcome, kCompileOk) << c->errors.text;
  EXPECT_EQ(c->errors.text, "");            // not even a wave that failed to load
  EXPECT_EQ(c->header.documentPresent, 1);  // the .txt beside the script
  const bool twoOctave = c->header.lowestOctave >= 3 && c->header.highestOctave <= 4;
  EXPECT_EQ(twoOctave, s.skin == Skin::kTwoOctave)
      << "octaves " << c->header.lowestOctave << " - " << c->header.highestOctave;
  // A wheel given its own sound keeps it: a later key set over "all" (0..127) would give
  // the wheels the keyboard's channel too.
  bool wheelSound = false;
  for (const EventNode* n = c->song.firstNode; n != nullptr; n = n->next) {
    if (n->event->type != kEventKeyDef) continue;
    const auto& def = static_cast<const KeyDefEvent&>(*n->event);
    if (def.firstSlot == kKeyDefWheelForm) {
      wheelSound = true;
    } else {
      EXPECT_FALSE(wheelSound && def.lastSlotOrMask >= kLeftWheelDown)
          << "a key set reaches the wheels at tick " << def.tick;
    }
  }
  // Long enough to be a song, short enough for one sitting.
  if (s.demo) return;
  EXPECT_GE(c->song.musicTimeMs, 60000);
  EXPECT_LE(c->song.musicTimeMs, 210000);
  EXPECT_GE(c->song.chipCount, 60);
}

TEST_P(BundledSongTest, AutoPlayScoresFullMarks) {
  auto v = AutoPlay(ScriptPath(GetParam()));
  EXPECT_EQ(v["exit"], "0");
  EXPECT_EQ(v["ended"], "song");
  EXPECT_EQ(v["score"], "1000000");
  EXPECT_EQ(v["miss"], "0");
  EXPECT_EQ(v["great"], v["chips"]);
  EXPECT_EQ(v["cleared"], "1");
}

// A player with the PC keyboard alone and a fresh installation plays every song written for
// the two-octave keyboard whole: octaves 3 and 4 and the left wheel have keys, and no chip
// needs Auto Shift, Auto Wheel or KEY SET.
TEST_P(BundledSongTest, TwoOctaveSongsNeedOnlyTheFreshPcKeys) {
  if (GetParam().skin != Skin::kTwoOctave) GTEST_SKIP() << "written for the wide keyboard";
  auto c = Compile(GetParam());
  ASSERT_EQ(c->outcome, kCompileOk);
  Settings fresh;
  SetDefaultSettings(&fresh);
  fresh.autoShift = false;
  fresh.autoWheel = WheelLanes::kNone;
  const KeyCoverage coverage = CoverChips(fresh, KeySources{}, ChipSlotsOf(c->song));
  EXPECT_TRUE(coverage.covered) << CoverageLine(coverage, KeySources{});
  EXPECT_FALSE(coverage.byAutoShift);
}

// The level every bundled song is mixed to (gated RMS of the whole render, in dB of full
// scale) with the SoundFont that scripts/install-deps.sh installs. Within 1.5 dB of it, no two
// songs differ by more than 3 dB, so a player never reaches for the volume between songs.
constexpr double kSongLoudnessDb = -23.0;
constexpr const char* kReferenceSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Loudness of interleaved stereo at 44.1 kHz: the mean square over 400 ms blocks (stepped by
// 100 ms), leaving out silent blocks and those more than 10 dB below the mean of the rest,
// as broadcast loudness meters gate, so pauses and fades do not pull a song down.
double GatedLoudnessDb(const std::vector<int16_t>& pcm) {
  const size_t block = 44100 * 2 * 4 / 10, step = block / 4;
  std::vector<double> blocks;
  for (size_t at = 0; at + block <= pcm.size(); at += step) {
    double sum = 0;
    for (size_t i = at; i < at + block; ++i) sum += double(pcm[i]) * pcm[i];
    const double meanSquare = sum / block / (32768.0 * 32768.0);
    if (meanSquare > 1e-7) blocks.push_back(meanSquare);
  }
  if (blocks.empty()) return -99.0;
  double mean = 0;
  for (double b : blocks) mean += b / blocks.size();
  double kept = 0;
  size_t count = 0;
  for (double b : blocks)
    if (b > mean / 10) kept += b, ++count;
  return 10 * std::log10(kept / count);
}

TEST_P(BundledSongTest, SoundsAsLoudAsTheOthersAndNeverClips) {
  if (!fs::exists(kReferenceSoundFont)) GTEST_SKIP() << "no " << kReferenceSoundFont;
  const std::string wav =
      (fs::temp_directory_path() / (std::string("koravi_level_") + GetParam().folder + "_" +
                                    std::to_string(::getpid()) + ".wav"))
          .string();
  auto v = AutoPlay(ScriptPath(GetParam()),
                    std::string("--soundfont ") + kReferenceSoundFont + " --audio '" + wav + "'");
  ASSERT_EQ(v["exit"], "0");
  std::ifstream in(wav, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  fs::remove(wav);
  platform::WaveData w;
  ASSERT_TRUE(platform::DecodeWave(bytes.data(), bytes.size(), &w));
  int32_t peak = 0;
  for (int16_t s : w.samples) peak = std::max<int32_t>(peak, std::abs(s));
  EXPECT_LT(peak, 32767);
  EXPECT_NEAR(GatedLoudnessDb(w.samples), kSongLoudnessDb, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Songs, BundledSongTest, ::testing::ValuesIn(kSongs),
                         [](const ::testing::TestParamInfo<BundledSong>& param) {
                           return std::string(param.param.folder);
                         });

// The music select's list comes from the same folder scan and header reader.
TEST(BundledSongs, MusicSelectListsThemWithTitlesAndLevels) {
  SongTable table;
  const int32_t count = ScanListedFolder(table, SongsFolder());
  std::map<std::string, const SongEntry*> byFile;
  for (int32_t i = 0; i < count; ++i) byFile[table.entries[i]->fileName] = table.entries[i].get();
  std::set<int32_t> levels;
  for (const BundledSong& s : kSongs) {
    SCOPED_TRACE(s.folder);
    auto it = byFile.find(std::string(s.folder) + ".pms");
    ASSERT_NE(it, byFile.end());
    EXPECT_EQ(it->second->title, s.title);
    EXPECT_EQ(it->second->playlevel, s.level);
    EXPECT_FALSE(it->second->artist.empty());
    EXPECT_FALSE(it->second->genre.empty());
    EXPECT_FALSE(it->second->comment.empty());
    levels.insert(it->second->playlevel);
  }
  EXPECT_EQ(levels, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Nothing listed that this table does not check.
  EXPECT_EQ(byFile.size(), std::size(kSongs));
}

// What the songs use, gathered from their compiled events.
struct Features {
  std::set<std::string> seen;
  void Gather(const Compiled& c) {
    static const char* kResets[] = {"", "gs reset", "gm reset", "gm2 reset", "xg reset"};
    if (c.header.resetKind >= 0 && c.header.resetKind <= 4)
      seen.insert(kResets[c.header.resetKind]);
    std::map<int32_t, int32_t> keyChipsAt;
    for (const EventNode* n = c.song.firstNode; n != nullptr; n = n->next)
      GatherEvent(*n->event, &keyChipsAt);
    for (const auto& [tick, chips] : keyChipsAt)
      if (chips >= 2) seen.insert("chord");
  }
  void GatherEvent(const SongEvent& e, std::map<int32_t, int32_t>* keyChipsAt) {
    switch (e.type) {
      case kEventChip: {
        const auto& chip = static_cast<const ChipEvent&>(e);
        static const char* kKinds[kChipKindCount] = {"normal", "long",   "ilong",
                                                     "hidden", "secret", "auto"};
        if (chip.kind >= 0 && chip.kind < kChipKindCount)
          seen.insert(std::string(kKinds[chip.kind]) + " chip");
        if (chip.slot >= kLeftWheelDown && chip.slot <= kLeftWheelUp) seen.insert("left wheel");
        if (chip.slot >= kRightWheelDown && chip.slot <= kRightWheelUp) seen.insert("right wheel");
        if (chip.slot < kKeyboardSlotCount && chip.kind != kChipSecret) ++(*keyChipsAt)[chip.tick];
        if (chip.pressList) seen.insert("chip seed");
        break;
      }
      case kEventAutoNote: {
        const auto& note = static_cast<const AutoNoteEvent&>(e);
        seen.insert(note.ChannelMinus1() == 9 ? "drums" : "auto notes");
        break;
      }
      case kEventTempo:
        if (e.tick > 0) seen.insert("tempo change");
        break;
      case kEventKeyDef:
        if (static_cast<const KeyDefEvent&>(e).pressList) seen.insert("key seed");
        break;
      case kEventShortMessage:
        if ((static_cast<const ShortMessageEvent&>(e).message & 0xF0) == 0xC0)
          seen.insert("program change");
        break;
      case kEventWave: seen.insert("wave"); break;
      case kEventWord: seen.insert("word"); break;
      default: break;
    }
  }
};

// Twelve songs or more besides the demos, at least four on each default skin, and between
// them every feature of the language that a player meets.
TEST(BundledSongs, TogetherUseEveryFeatureAPlayerMeets) {
  Features f;
  int32_t songs = 0, twoOctave = 0, wide = 0;
  for (const BundledSong& s : kSongs) {
    auto c = Compile(s);
    f.Gather(*c);
    if (s.demo) continue;
    ++songs;
    ++(c->header.lowestOctave >= 3 && c->header.highestOctave <= 4 ? twoOctave : wide);
  }
  EXPECT_GE(songs, 12);
  EXPECT_GE(twoOctave, 4);
  EXPECT_GE(wide, 4);
  for (const char* feature :
       {"chord", "normal chip", "long chip", "ilong chip", "secret chip", "left wheel",
        "right wheel", "chip seed", "key seed", "program change", "auto notes", "drums",
        "tempo change", "gs reset", "gm reset", "xg reset", "wave", "word"}) {
    EXPECT_EQ(f.seen.count(feature), 1u) << feature;
  }
}

// Every wave in the songs' folders is one of our voices, byte for byte, and each voice is a
// short, clean 16-bit sound: silent at both ends, with headroom to mix, centred on zero.
TEST(BundledSongs, WavesAreTheSynthesisedVoices) {
  std::map<std::string, std::vector<uint8_t>> voiceBytes;
  for (const std::string& name : wavegen::VoiceNames()) {
    SCOPED_TRACE(name);
    std::vector<int16_t> pcm;
    ASSERT_TRUE(wavegen::SynthesizeVoice(name, &pcm));
    EXPECT_GT(pcm.size(), 0u);
    EXPECT_LE(pcm.size(), static_cast<size_t>(2 * wavegen::kVoiceRate));
    EXPECT_EQ(pcm.front(), 0);
    EXPECT_EQ(pcm.back(), 0);
    int32_t peak = 0;
    double sum = 0.0;
    for (int16_t v : pcm) {
      peak = std::max<int32_t>(peak, std::abs(v));
      sum += v;
    }
    EXPECT_LE(peak, 16384);  // half scale at most: a kick, a clap and the synthesizer together
    EXPECT_GT(peak, 9000);   // still clearly heard
    EXPECT_LT(std::abs(sum / pcm.size()), 300.0);
    voiceBytes[name + ".wav"] = platform::EncodeWav(pcm, wavegen::kVoiceRate, 1);
  }
  std::vector<int16_t> none;
  EXPECT_FALSE(wavegen::SynthesizeVoice("cymbal", &none));
  EXPECT_TRUE(none.empty());

  int32_t waves = 0;
  for (const auto& entry : fs::recursive_directory_iterator(SongsFolder())) {
    if (entry.path().extension() != ".wav") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto voice = voiceBytes.find(entry.path().filename().string());
    ASSERT_NE(voice, voiceBytes.end());
    EXPECT_TRUE(bytes == voice->second);
    ++waves;
  }
  EXPECT_GT(waves, 0);
}

}  // namespace
}  // namespace koravi
