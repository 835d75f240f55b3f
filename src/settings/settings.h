// The settings the game passes around, and their two files beside each other in the working
// folder: option.dat (the record below, byte for byte after a version word, so its layout is
// part of the file format) and koravi.ini, a small `key = value` text file for the settings
// option.dat has no room for.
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
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace koravi {

namespace platform {
class ErrorLog;
}

struct SettingsRecord {
  int32_t keyAssignment[128];  // DirectInput key code per note slot; 0 = no key
  int32_t displaymode;         // 0 Window, 1 FullScreen
  int32_t color;               // 0 16bit, 1 24bit, 2 32bit
  int32_t debugReport;
  int32_t defaultFolder;  // 0 Boot Folder, 1 Top of path, 2 Select
  int32_t scoreSave;
  int32_t midiDelay;   // 0..5
  int32_t sleep;       // 0..5 ms after each presented frame
  int32_t sampleRate;  // 0 11kHz, 1 22kHz, 2 44kHz
  int32_t channel;     // 0 Mono, 1 Stereo
  int32_t resolution;  // 0 8Bit, 1 16Bit
  int32_t flash;       // 0 Line, 1 Chip
  int32_t musicTitle;
  int32_t word;
  int32_t bga;
  int32_t translucent;
  int32_t longChip;  // 0 Intact, 1 Extend
  int32_t guide;
  int32_t difficult;  // 0 Very Easy .. 4 Very Hard, 5 SuddenDeath
  int32_t forceTerminate;
  int32_t fastMiss;
  int32_t tightJudge;
  int32_t midiNoteBase;   // MIDI note sent for note slot 0
  int32_t midiInputBase;  // lowest MIDI note taken as play input
  int32_t reserved604;
  int32_t missVolume;  // 0 Normal, 1 Small, 2 Mute
  int32_t goodVolume;  // 0 Normal, 1 Small, 2 Mute
  int32_t midiOutput;
  int32_t midiOutDevice;  // -1 = the MIDI mapper (built-in synthesizer)
  int32_t midiInput;
  int32_t midiInDevice;  // -1 = all input ports
  int32_t midiBender;    // bit 0 left wheel, bit 1 right wheel
  int32_t midiVelocity;
  int32_t kmController;
  int32_t primalWheel;  // bit 0 1P, bit 1 2P
  int32_t secondWheel;
  int32_t autoShift;
  int32_t autoWheel;  // bit 0 left wheel, bit 1 right wheel
  int32_t autoHold;
  int32_t reserved664;
};
static_assert(sizeof(SettingsRecord) == 668, "the record is stored byte for byte in option.dat");
static_assert(offsetof(SettingsRecord, displaymode) == 512 &&
                  offsetof(SettingsRecord, tightJudge) == 592 &&
                  offsetof(SettingsRecord, midiOutDevice) == 620 &&
                  offsetof(SettingsRecord, reserved664) == 664,
              "the record's field offsets are part of option.dat");

constexpr int32_t kSettingsVersion = 2014;
constexpr int kOptionFileSize = 4 + static_cast<int>(sizeof(SettingsRecord));
constexpr const char kSettingsIniName[] = "koravi.ini";

// A koravi.ini setting with one value per name (`prefix.NAME = value` lines).
using IniEntries = std::map<std::string, int32_t>;

// What a load of koravi.ini keeps for the next save: every line in order (comments, blank
// lines and unknown keys as they were; a known key by its name only, to be written with its
// value of the moment), and whether the file was there.
struct IniLine {
  std::string text;  // the line as read, for a line kept as it is
  std::string key;   // non-empty: a known key (or map entry) written anew in this place
};
struct IniKept {
  std::vector<IniLine> lines;
  bool fromFile = false;
};

struct Settings : SettingsRecord {
  // koravi.ini: one member per row of kIniFields, its initializer the default.
  // During a play with the PC keyboard, each key of the on-screen keyboard shows its PC key.
  bool keyNamesOnKeyboard = true;
  // Per MIDI song (by MidiSongSettingName): the part played, an index into its part choices
  // (0, the default, is not stored), and the hand, 0 both (not stored), 1 right, 2 left.
  IniEntries midiPart;
  IniEntries midiHand;

  IniKept iniKept;  // the codec's own; no setting
};

// The display's colour depth by `Color`: 16, 24 or 32 bits; a value outside the choice list
// (read from a file) counts as the fresh-installation 16 bits.
int32_t ColorBits(const Settings& s);

// All fields 0, then the defaults of a fresh installation; koravi.ini's at their defaults.
void SetDefaultSettings(Settings* s);
// option.dat from `path`: defaults when it cannot be opened or holds another version; a short
// file keeps the bytes present and leaves the rest 0. Then koravi.ini from the same folder
// (IniPathBeside): a missing file leaves its settings at their defaults. Values out of range
// and damaged lines are one line each in `log` (when given).
void LoadSettings(Settings* s, const std::string& path = "option.dat",
                  platform::ErrorLog* log = nullptr);
// Writes version + record to `path` and, when it was read or any of its values is not the
// default, koravi.ini beside it, each by replacing the file (a failed save leaves the old one
// whole). False when either cannot be written, with one line in `log` (when given) for each:
// "option.dat cannot be saved (write: No space left on device)".
[[nodiscard]] bool SaveSettings(const Settings& s, const std::string& path = "option.dat",
                                platform::ErrorLog* log = nullptr);
// option.dat's bytes to the record and back (the file operations above use these): bytes
// that are not a version 2014 file give the defaults; koravi.ini's settings are left alone.
void DecodeOptionFile(std::string_view bytes, Settings* s);
std::string EncodeOptionFile(const Settings& s);  // kOptionFileSize bytes
// koravi.ini in the folder of the option.dat at `optionPath`.
std::string IniPathBeside(const std::string& optionPath);

}  // namespace koravi
