// Shared pieces of the play tests: scripts written to a scratch folder, rig options with the
// default settings, input lines, and a drawer that records what each frame was asked to draw.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "play/play.h"
#include "play_rig.h"

namespace koravi::playtest {

// Writes `text` as <scratch>/<name>.pms and returns its path.
// A folder of this test process's own (made once), ending with "/", so that test binaries
// of several builds can run at the same time without sharing files.
const std::string& ScratchFolder();
std::string WriteScript(const std::string& name, const std::string& text);

// A script with the given header lines (each without "#"), then "#start", the body and "#".
std::string Script(const std::string& headerLines, const std::string& body);

// Default settings, frame 1 ms, the given mode.
playrig::RigOptions Options(const std::string& scriptPath, int32_t mode = kModeNormal);

// "T key CODE down" and "T+hold key CODE up".
void Tap(playrig::RigOptions* o, int64_t ms, int32_t code, int64_t holdMs = 30);
void Key(playrig::RigOptions* o, int64_t ms, int32_t code, bool down);
void Midi(playrig::RigOptions* o, int64_t ms, int32_t note, int32_t velocity);

// Lines of the MIDI log whose bytes (after the time) start with `prefix`, e.g. "90 3c".
std::vector<std::string> LogLines(const playrig::RigResult& r, const std::string& prefix);
// The time of the first log line whose bytes start with `prefix`; INT64_MIN when none.
int64_t FirstLogTime(const playrig::RigResult& r, const std::string& prefix);

struct DrawnFrame {
  int32_t tick;
  int32_t greatCount, goodCount, missCount, gauge, judgedCount;
  int32_t flash42, flashKind42, light3, lightKind3, light2, flash101;
  uint8_t guide42, guide44, guide46;
  int32_t lightTiming3;  // FAST / SLOW of octave group 3's light
};

// Remembers every frame's tick and counters; its skin has flash and light times.
class TraceDrawer final : public PlayDrawer {
 public:
  TraceDrawer();
  void LoadSkin(const char* skinFile) override { skins.push_back(skinFile); }
  void DrawPlayScreen(const CompiledSong& song, const PlayState& state, const ChipStates& chips,
                      int32_t* drawingCursor, int32_t tick) override;
  // T of frame k = k * frameMs - leadIn.
  std::vector<DrawnFrame> frames;
  std::vector<std::string> skins;
};

constexpr int32_t kKeyZ = 44, kKeyX = 45, kKeyC = 46, kKeyV = 47;  // slots 42, 44, 46, 48
constexpr int32_t kKeyEscape = 1, kKeySpace = 57, kKeyUp = 200, kKeyDown = 208, kKeyLeft = 203,
                  kKeyRight = 205, kKeyLShift = 42, kKeyRShift = 54;

}  // namespace koravi::playtest
