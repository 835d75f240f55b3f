// The settings record and option.dat. The record is 167 signed 32-bit fields, stored byte for
// byte after a version word, so its layout is part of the file format: fields are named by
// their option labels and must stay in this order with no gaps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace koravi {

struct Settings {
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
static_assert(sizeof(Settings) == 668, "Settings is stored byte for byte in option.dat");
static_assert(offsetof(Settings, displaymode) == 512 && offsetof(Settings, tightJudge) == 592 &&
                  offsetof(Settings, midiOutDevice) == 620 &&
                  offsetof(Settings, reserved664) == 664,
              "Settings field offsets are part of option.dat");

constexpr int32_t kSettingsVersion = 2014;
constexpr int kOptionFileSize = 4 + static_cast<int>(sizeof(Settings));

// The display's colour depth by `Color`: 16, 24 or 32 bits; a value outside the choice list
// (read from a file) counts as the fresh-installation 16 bits.
int32_t ColorBits(const Settings& s);

// All fields 0, then the defaults of a fresh installation.
void SetDefaultSettings(Settings* s);
// From `path`; defaults when it cannot be opened or holds another version. A short file
// keeps the bytes present and leaves the rest 0.
void LoadSettings(Settings* s, const std::string& path = "option.dat");
// Writes version + record by replacing the file (a failed save leaves the old one whole);
// false with `*error` (when given) saying why when it cannot be written.
[[nodiscard]] bool SaveSettings(const Settings& s, const std::string& path = "option.dat",
                                std::string* error = nullptr);

}  // namespace koravi
