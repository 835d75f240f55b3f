// Playing a compiled song: the entry the song menu calls (StartPlay) and the context it needs.
//
// A play runs entirely on the caller's thread, one frame at a time, against the platform's
// clock. Everything it touches comes in through PlayContext; nothing is global. The play
// state and the request are the caller's records, so the result screen and the song menu
// read them after the play. The compiled song is the chart: a play only reads it, and keeps
// its cursors and per-chip marks in ChipStates and PlayCursors of its own. Per frame the play
// allocates nothing and visits events only from the event cursor on and chips only from the
// judge cursor up to a short look-ahead.
#pragma once
#include <cstdint>
#include <string>

#include "settings/settings.h"
#include "input/input.h"
#include "platform/platform.h"
#include "play/chip_states.h"
#include "play/play_state.h"
#include "script/compiled_song.h"

namespace koravi {

class MidiOut;
class MidiEventQueue;
class DeviceWatch;
struct SongHeader;

// Times that judgment takes from the loaded skin: key flashes per semitone key (c..b) and per
// wheel, the judge light of each octave group, and which group a wheel lights (-1: none).
struct SkinTimes {
  int32_t greatFlash[12] = {};
  int32_t goodFlash[12] = {};
  int32_t wheelGreatFlash[2] = {};
  int32_t wheelGoodFlash[2] = {};
  int32_t lightTime[kJudgeLightCount] = {};
  int32_t wheelLightGroup[2] = {-1, -1};
};

// The play screen's side of a play: skin, plates and the per-frame drawing. The base draws
// nothing and has a skin without flash or light times; the drawing module derives from it.
class PlayDrawer {
 public:
  virtual ~PlayDrawer() = default;
  // Start of a play, before anything else: "skin\def2oct.txt" or "skin\defwide.txt".
  virtual void LoadSkin(const char* skinFile) {}
  virtual const SkinTimes& Times() const { return times_; }
  // Reset of the play state: render the title plate, empty the word plate.
  virtual void BeginPlay(const char* title) {}
  // A lyric line reached by the song clock (Shift-JIS).
  virtual void SetWord(const std::string& text) {}
  // The play screen for `tick` into the back buffer; the play presents it afterwards. The
  // drawer walks the chips of `song` from *drawingCursor (an index into song.Chips()) with
  // their marks in `chips`, and may move that cursor forward past chips that scrolled out.
  virtual void DrawPlayScreen(const CompiledSong& song, const PlayState& state,
                              const ChipStates& chips, int32_t* drawingCursor, int32_t tick) {}

 protected:
  SkinTimes times_;
};

// Where the player goes from the result screen.
enum class AfterResult : int32_t {
  kSongMenu = 0,     // stay with the song
  kMusicSelect = 1,  // back to the list
};

// The result screen shown after NORMAL and AUTO PLAY (the screens module has the game's).
class PlayResultScreen {
 public:
  virtual ~PlayResultScreen() = default;
  virtual AfterResult ShowResult(const PlayState& state, const PlayRequest& request) = 0;
};

struct PlayContext {
  const Settings& settings;
  platform::Platform& platform;  // clock, display, application, sound
  InputDevices input;
  MidiOut& midiOut;
  MidiEventQueue& queue;
  const SongHeader& header;  // of the song being played
  PlayRequest& request;      // mode, hidden, speed, tempo percent, silent
  PlayState& state;          // filled by the play, read afterwards
  PlayDrawer& drawer;
  PlayResultScreen* resultScreen = nullptr;  // null: no result screen (the song menu next)
  // Polled every pass and its notices drawn over the play screen; null: devices that go
  // away are not looked for (the tools).
  DeviceWatch* devices = nullptr;
};

// Why a mode's loop returned.
enum LoopResult : int32_t {
  kLoopAppClosing = 0,  // the application is closing
  kLoopLeft = 1,        // the player left VIEW MODE
  kLoopEnded = 4,       // end of song, Force Terminate, or an abort
};

struct PlayOutcome {
  bool started = false;  // false for mode numbers that start no play
  int32_t mode = 0;      // the mode that ran (NORMAL may have become SPARTA or LESSON)
  LoopResult loopResult = kLoopAppClosing;
  bool abortRequested = false;  // the player asked to abort (Escape, Select, too many notes)
  // The result screen's answer; the song menu after the other modes.
  AfterResult answer = AfterResult::kSongMenu;
};

// The whole play as the song menu starts it: skin, MIDI output bracket, Shift turning NORMAL
// into SPARTA (left) or LESSON (right), the mode's loop, silencing, and the result screen
// after NORMAL and AUTO PLAY. `song` must be a compiled, playable song (no compile errors)
// whose header is ctx.header.
PlayOutcome StartPlay(PlayContext& ctx, const CompiledSong& song, int32_t mode,
                      int32_t tempoPercent);

}  // namespace koravi
