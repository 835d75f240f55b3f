// The header values and compile results of the song in hand. One record is kept by the game
// context and filled by each compile; it stays readable until the next compile. Text fields
// are NUL-terminated Shift-JIS bytes; longer values are cut to 127 bytes.
#pragma once
#include <cstdint>

namespace koravi {

constexpr int kHeaderTextSize = 128;

// The reset a song asks for (the MIDI output module owns the messages; its own ResetKind has
// the same values).
enum HeaderResetKind : int32_t {
  kHeaderResetNone = 0,
  kHeaderResetGs = 1,
  kHeaderResetGm = 2,
  kHeaderResetGm2 = 3,
  kHeaderResetXg = 4,
};

enum SkinLocation : int32_t {
  kSkinNotFound = 0,
  kSkinInSongFolder = 1,
  kSkinInSkinFolder = 2,
};

struct SongHeader {
  char songFile[kHeaderTextSize];
  char songFolder[kHeaderTextSize];  // with its trailing separator
  char title[kHeaderTextSize];
  char documentPath[kHeaderTextSize];
  char skinFile[kHeaderTextSize];
  char scriptFile[kHeaderTextSize];
  int32_t bpm;
  int32_t eventCount;
  int32_t chipCount;  // at least 1 after a compile
  int32_t greatWindow;
  int32_t goodWindow;
  int32_t gap;
  int32_t blank;         // lead-in in ms before tick 0
  int32_t resetKind;     // HeaderResetKind
  int32_t skinLocation;  // SkinLocation
  int32_t documentPresent;
  bool hasErrors;
  int32_t lowestOctave;   // 7 when the song has no keyboard chip
  int32_t highestOctave;  // 0 when the song has no keyboard chip
  bool waveUsed;
  bool leftWheelUsed;
  bool rightWheelUsed;
  int32_t greatGain;
  int32_t goodGain;
  int32_t missLoss;
};

// Every field zero, then bpm 120, goodWindow 16, greatWindow 10, blank 2000, lowestOctave 7.
void ResetSongHeader(SongHeader* header);

// Copies `value` into a header text field, cutting it to fit.
void SetHeaderText(char (&field)[kHeaderTextSize], const char* value);

}  // namespace koravi
