// The settings the game passes around, typed: enums for modes and choices, bools for On/Off,
// integers inside their ranges. They come from two files beside each other in the working
// folder: option.dat (a version word and a record of 167 int32 fields, whose layout only the
// codec in settings_codec.cpp knows) and koravi.ini, a small `key = value` text file for the
// settings option.dat has no room for. Each value is checked once, at load: one outside its
// range becomes a valid one and is one ErrorLog.txt line, so no reader checks it again.
//
// Adding a koravi.ini setting takes two lines:
//   1. a typed member in the "koravi.ini" block of `Settings` below, its initializer being the
//      default (what a missing file or a missing key gives), e.g.
//        int32_t musicVolume = 100;
//   2. one row in kIniFields (settings/settings_ini.cpp), naming its key and range, e.g.
//        IntSetting<&Settings::musicVolume>("music_volume", 0, 100),
//      or OnOffSetting<&Settings::x>("key") for a bool, ChoiceSetting<&Settings::x>("key",
//      "name0:name1:") for an enum class numbered from 0 (written by name), or
//      IntMapSetting<&Settings::x>("prefix", min, max) / ChoiceMapSetting<&Settings::x>(
//      "prefix", "name0:name1:") for a std::map<std::string, int32_t> (IniEntries) stored as
//      one `prefix.NAME = value` line per entry (NAME: letters, digits, '_', '-', '.'), e.g.
//      a value per song (a map starts empty).
// Keys are lower_snake_case. A load clamps a number outside [min, max] and ignores a line it
// cannot read, with one ErrorLog.txt line each; unknown keys and comments survive a save.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace koravi {

namespace platform {
class ErrorLog;
}

// The choices of the option rows, numbered as their choice lists are (the index is what
// option.dat stores).
enum class DisplayMode : int32_t { kWindow, kFullScreen };
enum class ColorDepth : int32_t { k16Bit, k24Bit, k32Bit };
enum class DefaultFolder : int32_t { kBootFolder, kTopOfPath, kSelect };
enum class SampleRate : int32_t { k11kHz, k22kHz, k44kHz };
enum class SoundChannels : int32_t { kMono, kStereo };
enum class SampleBits : int32_t { k8Bit, k16Bit };
enum class FlashStyle : int32_t { kLine, kChip };
enum class LongChipStyle : int32_t { kIntact, kExtend };
enum class Difficulty : int32_t { kVeryEasy, kEasy, kNormal, kHard, kVeryHard, kSuddenDeath };
enum class HitVolume : int32_t { kNormal, kSmall, kMute };
// The music select's sort: none (the order the songs were found in), or by one of seven keys.
enum class SongListSort : int32_t {
  kNone,
  kTitle,
  kArtist,
  kGenre,
  kComment,
  kPlaylevel,
  kFolder,
  kFileName
};
// Which wheel lanes a wheel source drives: bit 0 the left (1P) one, bit 1 the right (2P) one.
// `MIDI Bender` and `Auto Wheel` call them Left / Right, the KM Controller wheels 1P / 2P.
enum class WheelLanes : int32_t { kNone, kLeft, kRight, kBoth };
constexpr int32_t kWheelBitLeft = 1;
constexpr int32_t kWheelBitRight = 2;
constexpr int32_t WheelBits(WheelLanes w) { return static_cast<int32_t>(w); }

// A choice's index in its list.
template <typename Choice>
constexpr int32_t ChoiceIndex(Choice c) {
  return static_cast<int32_t>(c);
}

constexpr int32_t kKeySlotCount = 128;  // entries of the key assignment table
constexpr int32_t kMaxKeyCode = 255;    // DirectInput key codes are 0..255; 0 = no key
constexpr int32_t kMaxMidiDeviceNumber = 255;
constexpr int32_t kSettingsVersion = 2014;
constexpr int kOptionFileSize = 4 + 668;  // version + record
constexpr const char kSettingsIniName[] = "koravi.ini";

// A koravi.ini setting with one value per name (`prefix.NAME = value` lines).
using IniEntries = std::map<std::string, int32_t>;
// Where the codecs say what they found wrong: one whole message per call.
using SettingsLog = std::function<void(const std::string& line)>;

// One line of koravi.ini as a load keeps it for the next save.
struct IniLine {
  std::string text;  // the line as read, for a line kept as it is
  std::string key;   // non-empty: a known key (or map entry) written anew in this place
};

// What the two codecs keep between a load and a save, for nobody else: option.dat's record as
// it was read (so a save writes every field that did not change, and the reserved words, back
// byte for byte) and koravi.ini's lines (so comments and unknown keys survive).
class SettingsFileState {
 public:
  bool IniWasRead() const { return iniRead_; }

 private:
  friend struct SettingsCodec;  // settings_codec.cpp
  friend struct IniCodec;       // settings_ini.cpp
  std::array<uint8_t, kOptionFileSize - 4> optionRecord_{};
  std::vector<IniLine> iniLines_;
  bool iniRead_ = false;
};

// Members are named by their option labels. A default-made Settings is what an all-zero
// record gives (every choice its first, every number 0) - the state before the load - with
// koravi.ini's settings at their defaults; SetDefaultSettings gives a fresh installation.
struct Settings {
  // ---- option.dat ----
  int32_t keyAssignment[kKeySlotCount] = {};  // DirectInput code per note slot, 0..kMaxKeyCode
  DisplayMode displaymode = DisplayMode::kWindow;
  ColorDepth color = ColorDepth::k16Bit;
  bool debugReport = false;
  DefaultFolder defaultFolder = DefaultFolder::kBootFolder;
  bool scoreSave = false;
  int32_t midiDelay = 0;  // 0..5
  int32_t sleep = 0;      // 0..5 ms after each presented frame
  SampleRate sampleRate = SampleRate::k11kHz;
  SoundChannels channel = SoundChannels::kMono;
  SampleBits resolution = SampleBits::k8Bit;
  FlashStyle flash = FlashStyle::kLine;
  bool musicTitle = false;
  bool word = false;
  bool bga = false;
  bool translucent = false;
  LongChipStyle longChip = LongChipStyle::kIntact;
  bool guide = false;
  Difficulty difficult = Difficulty::kVeryEasy;
  bool forceTerminate = false;
  bool fastMiss = false;
  bool tightJudge = false;
  int32_t midiNoteBase = 0;   // 0..127: MIDI note sent for note slot 0
  int32_t midiInputBase = 0;  // 0..127: lowest MIDI note taken as play input
  HitVolume missVolume = HitVolume::kNormal;
  HitVolume goodVolume = HitVolume::kNormal;
  bool midiOutput = false;
  int32_t midiOutDevice = 0;  // -1 = the MIDI mapper (built-in synthesizer), else 0..255
  bool midiInput = false;
  int32_t midiInDevice = 0;  // -1 = all input ports, else 0..255
  WheelLanes midiBender = WheelLanes::kNone;
  bool midiVelocity = false;
  bool kmController = false;
  WheelLanes primalWheel = WheelLanes::kNone;  // KM Controller 1's wheel: 1P, 2P lanes
  WheelLanes secondWheel = WheelLanes::kNone;  // KM Controller 2's wheel
  bool autoShift = false;
  WheelLanes autoWheel = WheelLanes::kNone;
  bool autoHold = false;

  // ---- koravi.ini: one member per row of kIniFields, its initializer the default ----
  // During a play with the PC keyboard, each key of the on-screen keyboard shows its PC key.
  bool keyNamesOnKeyboard = true;
  // Per MIDI song (by MidiSongSettingName): the part played, an index into its part choices
  // (0, the default, is not stored), and the hand, 0 both (not stored), 1 right, 2 left.
  IniEntries midiPart;
  IniEntries midiHand;
  // Timing of the player's chain, each -300..+300 ms: added to every press's time before it
  // is judged; how much earlier the song's sound (MIDI and waves) is sent; how much earlier
  // the chips are drawn.
  int32_t inputOffset = 0;
  int32_t audioOffset = 0;
  int32_t displayOffset = 0;
  bool fastSlow = true;  // FAST or SLOW beside a GOOD judgment on the play screen
  // Master volumes in per cent: the music (the built-in synthesizer) and the wave sounds.
  int32_t musicVolume = 100;
  int32_t waveVolume = 100;
  // The sort the player last chose on the music select, applied again on each visit.
  SongListSort sort = SongListSort::kNone;
  // The music select plays a short, soft part of the song under a resting cursor.
  bool musicPreview = true;

  SettingsFileState files;  // the codecs' own; no setting
};

// The display's colour depth by `Color`: 16, 24 or 32 bits.
int32_t ColorBits(const Settings& s);

// A fresh installation, koravi.ini's settings at their defaults.
void SetDefaultSettings(Settings* s);
// option.dat from `path`: defaults when it cannot be opened or holds another version; a short
// file keeps the bytes present and leaves the rest 0. Then koravi.ini from the same folder
// (IniPathBeside): a missing file leaves its settings at their defaults. Each value out of
// range and each damaged line is one line in `log` (when given).
void LoadSettings(Settings* s, const std::string& path = "option.dat", const SettingsLog& log = {});
// Writes version + record to `path` and, when it was read or any of its values is not the
// default, koravi.ini beside it, each by replacing the file (a failed save leaves the old one
// whole). False when either cannot be written, with one line in `log` (when given) for each:
// "option.dat cannot be saved (write: No space left on device)".
[[nodiscard]] bool SaveSettings(const Settings& s, const std::string& path = "option.dat",
                                const SettingsLog& log = {});
// A log that writes each line to ErrorLog.txt (`log` outlives it).
SettingsLog ToErrorLog(platform::ErrorLog* log);
// option.dat's bytes to the option.dat settings and back (the file operations above use
// these). Bytes that are not a version 2014 file give the defaults. A value outside its range
// becomes the fresh installation's (a key code: no key), with one line in `log`. Encoding
// writes each field whose value is what its bytes decode to back as those bytes, so a file
// loaded and saved without a change comes back identical. koravi.ini's settings are left
// alone.
void DecodeOptionFile(std::string_view bytes, Settings* s, const SettingsLog& log = {},
                      std::string_view fileName = "option.dat");
std::string EncodeOptionFile(const Settings& s);  // kOptionFileSize bytes
// koravi.ini in the folder of the option.dat at `optionPath`.
std::string IniPathBeside(const std::string& optionPath);

}  // namespace koravi
