// The play engine behind StartPlay: the steps a play frame is made of and the four loops
// built from them. Internal to the play module; the sources are split by topic:
//   play_driver.cpp  reset, rewind, song clock, event cursor, jumps, meters and histories
//   play_events.cpp  what every event does when the song clock reaches it (chip actions too)
//   judge.cpp        lanes, the judge pass, GREAT/GOOD/MISS, gauge and score
//   lane_sound.cpp   sounding the lanes, note on and off through the MIDI event queue
//   play_loops.cpp   NORMAL/AUTO PLAY, VIEW MODE, SPARTA and LESSON
//   start_play.cpp   the set-up and tear-down around a loop
//
// Invariants: the chart (the compiled song) is only read; everything a play changes is in
// PlayState, the engine's ChipStates (sized once, in the constructor) and its cursors. Per
// frame nothing is allocated; events are visited from the event cursor on, chips from the
// judge cursor up to the look-ahead; lanes are a fixed array. Slots read from the song are
// range-checked before they index a lane.
#pragma once
#include <cstdint>
#include <functional>

#include "input/input.h"
#include "play/chip_states.h"
#include "play/play.h"
#include "play/play_state.h"
#include "play/song_clock.h"
#include "script/compiled_song.h"

namespace koravi {

// The header values a play uses, copied once at its start (64-bit where a hostile header
// value multiplied by 10 could leave int32).
struct SongValues {
  int32_t initialBpm = 120;
  int32_t leadIn = 2000;
  int32_t greatRank = 10;
  int64_t greatWindowMs = 100;
  int64_t goodWindowMs = 160;
  int32_t chipCount = 1;  // N, never below 1
  int32_t greatGain = 0;
  int32_t goodGain = 0;
  int32_t missLoss = 0;
  int32_t lowestOctave = 7;
  int32_t highestOctave = 0;
  int32_t resetKind = 0;
  const char* title = "";
};
SongValues ReadSongValues(const SongHeader& header);

constexpr int32_t kFrameMeterLength = 8;
constexpr int64_t kLookAheadMs = 400;  // beyond the GOOD window
constexpr int32_t kFirstPreviousMs = -100000;

class PlayEngine final : public EventActions {
 public:
  PlayEngine(PlayContext& ctx, const CompiledSong& song, const SongValues& values, int32_t mode);

  LoopResult RunLoop();  // the loop of the mode
  bool AbortRequested() const { return abortRequested_; }

  // ---- driver (play_driver.cpp) ----
  void ResetState();
  void Rewind();
  int32_t Tick(int32_t ms) const { return TickFromMs(state_, ms); }
  int32_t Ms(int32_t tick) const { return MsFromTick(state_, tick); }
  // The events from previousMs (exclusive) to nowMs; with an audio offset the song's sound
  // events run that much ahead of the rest.
  void RunEvents(int32_t previousMs, int32_t nowMs);
  // The tick the song's sound has reached at song time nowMs: the queue is flushed up to it
  // and the lanes schedule their seeds at it, so an audio offset moves all sound alike.
  int32_t SoundTick(int32_t nowMs) const;
  // The tick the play screen shows at song time nowMs (ahead by the display offset).
  int32_t DrawTick(int32_t nowMs) const;
  // The hit-error summary of the play so far into PlayState (the loop's end calls it).
  void SummarizeHitErrors();
  void MarkChipsBefore(int32_t tick, int32_t judgment);
  void ReplaySetupBefore(int32_t tick);
  void ClearDrawnBefore(int32_t tick);
  // The ms of the first chip still pending (secret chips never hold the song); false if none.
  bool FirstPendingChipMs(int32_t* ms) const;
  bool ChipsUnjudged() const;
  void FeedFrameMeter(int32_t frameMs);
  void RecordGaugeHistory(int32_t nowMs);
  // The bookkeeping that opens every judged frame: frame meter, score, gauge history.
  void OpenFrame(int32_t frameMs, int32_t nowMs);
  static int32_t TakeFrameMs(int32_t real, int32_t* previousReal);
  LoopResult AbortMarked();
  void MarkGuideAt(int32_t nowMs);  // the next chord at or after tick(now)
  void MarkGuidePending();          // the first chord still pending
  void CountDownTimers(int32_t frameMs);
  void WriteSkippedHistory();  // every entry up to the jump reads "skipped"
  // A timer value whose scaled song time is `songMs` (the smallest such value).
  int32_t TimerForSongMs(int32_t songMs) const;
  int32_t ScaledSongMs(int32_t timerMs) const;

  // ---- judgment (judge.cpp) ----
  bool SampleKeys();                // polls the devices once; true = abort requested
  void UpdateLanes(int32_t nowMs);  // from the last sample
  int32_t JudgePending(int32_t nowMs);
  void UpdateScore();
  void Great(int32_t slot, int32_t offset);
  // error: the signed ms of the press (or release) that made it GOOD, for FAST / SLOW.
  void Good(int32_t slot, int32_t offset, int32_t error = 0);
  void Miss(int32_t slot);

  // ---- sound (lane_sound.cpp) ----
  void SoundLanes(int32_t nowMs);
  void NoteOn(int32_t slot, int32_t velocity, int32_t nowMs);
  void NoteOff(int32_t slot, int32_t nowMs);
  void FlushQueue(int32_t tick);
  void ClearQueue();
  void AllSoundOffAndVolume();  // SPARTA's rewind: CC120 0, then CC7 100 on 0..15
  void StopWaves();
  // The song's MIDI setup sent so far once more (program changes, controllers, pitch bends,
  // system-exclusive messages; no notes), for an output that has just been reopened.
  void ResendSoundSetup();

  // ---- events (play_events.cpp) ----
  void PlayChip(const ChipEvent& chip, int32_t nowMs) override;
  void PlayAutoNote(const AutoNoteEvent& event, int32_t nowMs) override;
  void PlayTempo(const TempoEvent& event, int32_t nowMs) override;
  void PlayKeyDef(const KeyDefEvent& event, int32_t nowMs) override;
  void PlayLongMessage(const LongMessageEvent& event, int32_t nowMs) override;
  void PlayShortMessage(const ShortMessageEvent& event, int32_t nowMs) override;
  void PlayWave(const WaveEvent& event, int32_t nowMs) override;
  void PlayWord(const WordEvent& event, int32_t nowMs) override;

  PlayState& State() { return state_; }
  const ChipStates& Chips() const { return chips_; }
  const PlayCursors& Cursors() const { return cursors_; }
  // The play screen for `tick` with this play's chart, state and marks.
  void Draw(PlayDrawer& drawer, int32_t tick);

 private:
  // ---- loops (play_loops.cpp) ----
  LoopResult RunNormal();
  LoopResult RunView();
  LoopResult RunSparta();
  LoopResult RunLesson();
  // `answerKeys`, when given, runs between the frame's copy and the window system's present.
  void DrawAndPresent(int32_t tick, const std::function<void()>& answerKeys = {});
  // true: a frame was presented; else it waited for what is due next, at most capMs (real).
  bool DrawWhenDue(int32_t tick, int32_t nowMs, int32_t capMs = INT32_MAX,
                   const std::function<void()>& answerKeys = {});
  // Whether `now` has a slot down that `before` had up.
  static bool NewlyPressed(const PlayKeys& before, const PlayKeys& now);
  int64_t SongMsUntilDue(int32_t nowMs) const;  // INT64_MAX: nothing until some input
  int64_t RealMsFromSongMs(int64_t songMs) const;
  void SleepAfterFrame();
  bool StillRunning();
  void SpartaRewind(int32_t missTick);
  void ViewStartPlaying(platform::MsTimer& timer, int32_t position, int32_t* previousMs);
  void ViewStopPlaying(int32_t* position);

  // ---- judgment internals ----
  LaneState& Lane(int32_t slot);  // a scratch lane for slots outside 0..127
  bool TakePress(const ChipEvent& chip, int64_t distance);
  void ReleaseBorrowedPresses(int32_t chipSlot);
  bool LinkHolds(int32_t target, const bool* pressed) const;
  void EndLinksTo(int32_t target);
  void EndLinkedNotes(const bool* pressed, bool* releasedThrough, int32_t nowMs);
  void LiftLane(int32_t slot, int32_t nowMs);
  int32_t JudgeChip(const ChipEvent& chip, int32_t nowMs);
  // The press time a chip is judged against at song time nowMs: shifted by the input offset,
  // except for chips the play presses itself.
  int32_t PressMs(const ChipEvent& chip, int32_t nowMs) const;
  void RecordHitError(const ChipEvent& chip, int32_t pressMs);
  void RunEventsOf(int32_t* cursor, int32_t previousMs, int32_t nowMs, bool sound);
  void JudgeHold(const ChipEvent& chip, int32_t nowMs, bool hit);
  void CopyChipSound(const ChipEvent& chip, LaneState& lane);
  int32_t LightJudge(int32_t slot, int32_t kind);  // the octave group lit, or -1
  int32_t HeadError(const ChipEvent& chip) const;  // the error of its press, 0 without one
  void Flash(int32_t slot, int32_t kind, int32_t offset);
  void WriteHistory(int64_t index, int32_t value);
  void AddGauge(int32_t gain);
  void Counted(bool great);
  bool AutoPressesChip(const ChipEvent& chip) const;
  void PlayForPlayer(const ChipEvent& chip, int32_t nowMs);

  PlayContext& ctx_;
  const CompiledSong& song_;
  ChipStates chips_;
  PlayCursors cursors_;
  SongValues values_;
  PlayState& state_;
  int32_t mode_;
  // The offsets from the settings (ms, clamped); the input offset is 0 in AUTO PLAY, whose
  // presses come from no device.
  int32_t inputOffsetMs_ = 0;
  int32_t audioAheadMs_ = 0;
  int32_t displayAheadMs_ = 0;
  bool abortRequested_ = false;
  PlayKeys keys_{};
  LaneState scratchLane_{};
  // Lanes other than its own whose press the chip in hand took (Auto Shift, middle wheel).
  int32_t borrowed_[kOctaveCount + 2] = {};
  int32_t borrowedCount_ = 0;
  int32_t frameTimes_[kFrameMeterLength] = {};
  int32_t frameMeterIndex_ = 0;
};

}  // namespace koravi
