// One headless play, as koravi-play runs it and as the play tests and the benchmark drive
// it: compile a script as the song menu does, build the headless platform, the devices and
// the MIDI output on a recording port, run StartPlay on a virtual clock advanced by a fixed
// frame length at every present, and collect the outcome, the MIDI log and the audio.
//
// Time line: every time MS here counts the virtual elapsed time from minus the lead-in, so at
// tempo 100 % without pauses or freezes it equals the song time. Input lines apply at the
// first frame that reaches them; a shot is the first frame drawn at or after its time; the
// play stops (ended=limit) once the time reaches the limit, or once the run has lasted
// runLimitMs of virtual time from its first frame, whatever the lead-in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plane.h"
#include "settings/settings.h"
#include "play/play.h"
#include "play/play_state.h"
#include "script/compiled_song.h"
#include "script/song_header.h"

namespace koravi::playrig {

struct InputEvent {
  enum class Kind { kKey, kMidi, kBend, kKm };
  int64_t ms = 0;
  Kind kind = Kind::kKey;
  int32_t a = 0;      // key code, MIDI note, bend value, controller 1|2
  int32_t b = 0;      // MIDI velocity, controller button
  bool down = false;  // key and km
};

// "MS key CODE down|up", "MS midi NOTE VELOCITY", "MS bend VALUE", "MS km 1|2 BUTTON
// down|up"; blank lines and lines starting with ";" or "#" are skipped. Numbers are decimal
// (leading zeros too) or 0x-hex. Lines are stably sorted by time. False with "line N: ..."
// on the first bad line.
bool ParseInputScript(const std::string& text, std::vector<InputEvent>* events, std::string* error);

struct Shot {
  int64_t ms = 0;
  std::string path;
};

struct RigOptions {
  std::string scriptPath;
  int32_t mode = kModeNormal;
  int32_t tempoPercent = 100;
  int32_t frameMs = 1;
  int64_t limitMs = 600000;
  int64_t runLimitMs = -1;  // virtual time from the first frame; negative: no such bound
  Settings settings{};      // callers start from SetDefaultSettings or an option.dat
  PlayRequest request;      // hidden, speed index, silent (mode and tempo come from above)
  std::vector<InputEvent> input;
  std::vector<Shot> shots;
  bool renderAudio = false;      // offline 44.1 kHz stereo: synthesizer and waves
  bool useSynth = true;          // MIDI output to the built-in synthesizer when it is available
  std::string soundFont;         // the synthesizer's SoundFont; empty: the one the game finds
  PlayDrawer* drawer = nullptr;  // set: this drawer instead of the rig's own
  // Without a drawer of the caller's: true draws the real play screen (skins from the game
  // folder's skin\, the small font from its image\font.bmp) in the frames that a shot
  // takes; the frames between draw nothing, which changes nothing that a frame shows.
  // False: the play screen stays empty and the skin is not read.
  bool drawScreen = false;
  std::string gameFolder;  // where skin\ and image\ are found; empty: the current folder
  // The text of the drawn screen (title and word plates): the headless box glyphs, the same
  // on every machine, or the game's own IPA fonts through SDL_ttf where this rig was built
  // with it (see FontTextAvailable); without it, fonts fall back to the box glyphs.
  enum class Text { kBoxes, kFonts };
  Text text = Text::kBoxes;
  std::string errorLogPath = "/dev/null";  // the kit's failure log (skins that cannot be read)
  // Held from before the first frame (the Shift test of the start of a play).
  std::vector<uint8_t> keysHeldAtStart;
  // After NORMAL or AUTO PLAY: the result screen's frame once its count-up is done, saved
  // as PNG here; the screen is then left. Empty: no result screen.
  std::string resultShot;
  // Set together: this compiled song and its header are played instead of compiling
  // scriptPath (still the song's name for the result screen). A play only reads its chart,
  // so any number of runs, one after another or at the same time, can share one. The
  // song's wave files are not loaded then (the compile loads them into its sound slots).
  const CompiledSong* chart = nullptr;
  const SongHeader* chartHeader = nullptr;
};

struct RigResult {
  int32_t compileOutcome = 0;  // CompileOutcome: 0 ok, 1 failed, 2 unopenable
  std::string compileErrors;
  std::string ended;  // limit | song | abort | leave
  PlayOutcome outcome;
  PlayState state{};
  int32_t chips = 0;  // normal, long and ilong chips of the song
  int32_t leadIn = 0;
  int64_t frames = 0;                // frames presented
  std::vector<std::string> midiLog;  // "MS hex bytes" and "MS wave N"
  std::vector<int16_t> audio;        // interleaved stereo at 44100 Hz, from minus the lead-in
  int32_t shotsSaved = 0;
  // Per shot, in the order asked: saved, its file could not be written, or the play ended
  // before its time (endMs: the time of the last frame).
  enum ShotOutcome { kShotSaved, kShotNotWritten, kShotNotReached };
  std::vector<ShotOutcome> shotOutcomes;
  std::vector<std::string> shotErrors;  // per shot not written: why ("is a folder")
  int64_t endMs = 0;
  platform::Plane lastShot;  // the frame of the last shot saved
  bool synthAvailable = false;
  bool resultShotSaved = false;
  std::string resultShotError;     // why the result shot was not written
  std::string resultImageMissing;  // the first result image that could not be read
  platform::Plane resultFrame;     // the frame of the result shot
};

RigResult RunPlay(const RigOptions& options);

// True when the rig was built with the SDL_ttf text renderer, so Text::kFonts draws real
// glyphs (whether a font file is found is up to the machine; the log says when none is).
bool FontTextAvailable();

// The outcome lines: ended, great, good, miss, maxcombo, maxgreatcombo, score, gauge, chips,
// judged, cleared, history (comma-separated), then hit_errors, hit_median, hit_spread, early,
// late, fast, slow; each "name=value\n".
std::string FormatResult(const RigResult& result);

}  // namespace koravi::playrig
