// The music select's preview of the song under the cursor: once the cursor has rested on a
// song for half a second, its music plays from its first chip for at most 15 seconds, softer
// than a play, fading in and out; a move to another song stops it at once (all notes off)
// and the rest starts again. It plays through the game's MIDI output (SongPreview), so it
// sounds on a system port and on the built-in synthesizer alike, the latter under `Music
// Volume` as a play is. Off with `Music Preview`, `MIDI Output` or a `Music Volume` of 0.
//
//   Idle --Follow(another song)--> Waiting --rest over, song compiled--> Playing
//   Playing --Follow(another song)--> Waiting;  Playing --length reached or song ended--> Idle
//   any --Stop()--> Idle
//
// Time comes from the clock given; the screen calls Follow and Update once a frame.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "play/song_preview.h"
#include "screens/game_context.h"

namespace koravi {

struct PreviewTiming {
  int32_t restMs = 500;      // the cursor's rest before the preview starts
  int32_t lengthMs = 15000;  // from the first chip's time
  int32_t fadeInMs = 1000;
  int32_t fadeOutMs = 2000;  // the last part of lengthMs
  int32_t softPercent = 60;  // the expression level at full, against a play's 100
  int32_t levelStep = 4;     // per cent: how finely a fade steps (each step is 16 messages)
};

enum class PreviewPhase { kIdle, kWaiting, kPlaying };

// The expression level at `ms` into a preview: the fade in, the soft level, the fade out,
// in steps of timing.levelStep; 0 outside [0, lengthMs).
int32_t PreviewLevel(const PreviewTiming& timing, int64_t ms);

// The game's MIDI output and settings as the preview uses them.
PreviewParts PreviewPartsOf(GameContext& ctx);

class MusicPreview {
 public:
  // The compiled song under the cursor now; null when there is nothing to play.
  using SongSource = std::function<std::shared_ptr<const PreviewSong>()>;

  MusicPreview(const platform::Clock& clock, const PreviewParts& parts, SongSource source,
               PreviewTiming timing = {});
  ~MusicPreview();
  MusicPreview(const MusicPreview&) = delete;
  MusicPreview& operator=(const MusicPreview&) = delete;

  // The song under the cursor this frame, by identity: another one than the last stops what
  // plays and starts the rest.
  void Follow(const void* song);
  // The rest's end, the fades and the song's progress up to now.
  void Update();
  // Stops what plays and forgets the song followed (the screen is left).
  void Stop();

  PreviewPhase Phase() const { return phase_; }
  // Milliseconds until Update has something to do: the rest's end while waiting; while
  // playing, kPlayingStepMs (the song is sent a step at a time, as often as the frames that
  // drove it at the display's pace); INT64_MAX when idle.
  int64_t MsUntilUpdate() const;
  static constexpr int64_t kPlayingStepMs = 16;
  // The song time the preview started from (meaningful once it has played).
  int32_t StartMs() const { return startMs_; }

 private:
  void Begin();
  void End(PreviewPhase next);
  bool Allowed() const;

  const platform::Clock& clock_;
  PreviewParts parts_;
  SongSource source_;
  PreviewTiming timing_;
  PreviewPhase phase_ = PreviewPhase::kIdle;
  const void* song_ = nullptr;
  int64_t since_ = 0;  // clock time the rest or the playing began
  int32_t startMs_ = 0;
  int32_t level_ = 0;
  std::unique_ptr<SongPreview> player_;
};

}  // namespace koravi
