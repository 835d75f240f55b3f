// The state of one play: the mode request, the per-lane key state, the judge lights and the
// PlayState record that the loops fill and the result screen reads afterwards.
//
// Invariants:
//  - PlayState is a plain record: ResetPlayState returns it to its initial values (zero, no
//    lane links) and sets the two start values, so a reset never leaves anything of the
//    previous play behind (lanes, lights, histories).
//  - Lanes are indexed by note slot 0..127; slots 98..100 and 107..127 exist but never
//    receive input. Everything that indexes lanes with a slot from a song checks the range.
//  - Seed pointers in LaneSound point into the CompiledSong being played (chips and key
//    definitions own the lists) and are valid for as long as that song lives.
#pragma once
#include <cstdint>

#include "play/timing_stats.h"
#include "script/compiled_song.h"

namespace koravi {

enum PlayMode : int32_t {
  kModeNormal = 0,
  kModeAutoPlay = 1,
  kModeView = 2,
  kModeSparta = 4,
  kModeLesson = 7,
};
constexpr bool IsPlayMode(int32_t mode) {
  return mode == kModeNormal || mode == kModeAutoPlay || mode == kModeView || mode == kModeSparta ||
         mode == kModeLesson;
}

// The options a play is started with; mode and tempo percent stay readable afterwards.
struct PlayRequest {
  int32_t mode = kModeNormal;
  int32_t hidden = 0;
  int32_t speedIndex = 1;      // 0..4 = x0.5, x1, x2, x3, x4
  int32_t tempoPercent = 100;  // 50..200
  int32_t silent = 0;          // 1: automatic notes are not sent
};
// The values at start-up: all 0, then speed x1 and tempo 100 %.
inline void ResetPlayRequest(PlayRequest* request) { *request = PlayRequest{}; }

// Judgment states of a chip (one value at a time).
enum JudgmentState : int32_t {
  kJudgePending = 0,
  kJudgePlayed = 1,  // played for the player (VIEW MODE, SPARTA lead-in)
  kJudgeMiss = 2,
  kJudgeGood = 4,
  kJudgeGreat = 8,
  kJudgeHolding = 32,     // long and ilong chips between press and end
  kJudgeFastMissed = 64,  // missed early, swallowing presses until its own time
};
// The compiled song's chips answer IsDone with the same mask.
constexpr int32_t kSettledMask = kChipSettledMask;
constexpr bool IsSettled(int32_t state) { return (state & kSettledMask) != 0; }
static_assert((kSettledMask & (kJudgePlayed | kJudgeMiss | kJudgeGood | kJudgeGreat)) ==
                      (kJudgePlayed | kJudgeMiss | kJudgeGood | kJudgeGreat) &&
                  (kSettledMask & (kJudgeHolding | kJudgeFastMissed)) == 0,
              "settled means played, missed, GOOD or GREAT; holding and fast-missed are not");

// Hit flags of a lane for one frame. A hit's flag is the judgment it gives the chip.
constexpr int32_t kHitNone = 0;
constexpr int32_t kHitGood = kJudgeGood;
constexpr int32_t kHitGreat = kJudgeGreat;
constexpr int32_t kHitUntaken = 32;  // pressed, no chip took the press
static_assert(kHitGood == 4 && kHitGreat == 8, "the judgment-history values of GOOD and GREAT");

// LaneState::linkedLane values besides a lane number.
constexpr int16_t kNoLink = -1;     // the lane's press is its own (or it has none)
constexpr int16_t kLinkSpent = -2;  // taken by another lane's chip, holds no note any more

constexpr int32_t kLaneCount = 128;
constexpr int32_t kJudgeLightCount = 7;
constexpr int32_t kHistoryLength = 100;
constexpr int32_t kGaugeStart = 40000;
constexpr int32_t kGaugeMax = 100000;
constexpr int32_t kGaugeFloor = 10000;  // above it a miss stops here; at or below it, a fifth
constexpr int32_t kGaugeClear = 70000;
constexpr int32_t kGaugeAborted = -1;

// One sound of a lane. velocity and channel -1: take the lane default.
struct LaneSound {
  int32_t velocity = 0;
  int32_t shift = 0;
  int32_t channel = 0;
  const SeedActionList* seed = nullptr;  // scheduled instead of the plain note when set
};

struct LaneState {
  uint8_t down = 0;
  int32_t heldFrames = 0;
  int32_t flashTimer = 0;    // ms
  int32_t flashKind = 0;     // 0 GREAT, 1 GOOD
  int32_t lastOffset = 0;    // ticks: chip tick minus the tick it was judged at
  int32_t autoHoldTime = 0;  // song ms; 0 = none
  int32_t velocity = 0;      // of the current press: 128 without a velocity of its own
  int32_t edge = 0;          // +1 pressed, -1 released this frame
  int32_t hitFlag = 0;       // kHit*
  uint8_t guide = 0;
  // While the lane is down: the lane whose chip took this press (Auto Shift, middle wheel).
  // That lane's note sounded for this press and ends with its release; this lane sounded
  // nothing, so its own release sends nothing. Reset at the lane's next press.
  int16_t linkedLane = kNoLink;
  LaneSound defaultPress, defaultRelease;
  LaneSound pressSound, releaseSound;
};

struct JudgeLight {
  int32_t timer = 0;   // ms
  int32_t kind = 0;    // 0 GREAT, 1 GOOD, 2 MISS
  int32_t timing = 0;  // of a GOOD: kTimingFast (early), kTimingSlow (late), else 0
};
constexpr int32_t kTimingFast = 1, kTimingSlow = 2;

struct PlayState {
  int32_t greatCombo;
  int32_t combo;
  int32_t maxGreatCombo;
  int32_t maxCombo;
  int32_t greatCount;
  int32_t goodCount;
  int32_t missCount;
  int32_t gauge;  // 0..100000; kGaugeAborted after an abort with chips unjudged
  int32_t msAtTempo;
  int32_t tickAtTempo;
  int32_t bpm;
  int32_t score;
  int32_t framesPerSecond;
  int32_t laneChanged;
  LaneState lanes[kLaneCount];
  JudgeLight judgeLights[kJudgeLightCount];
  int32_t judgmentHistory[kHistoryLength];  // 8 GREAT, 4 GOOD, 2 MISS, 1 skipped, 0 empty
  int32_t gaugeHistory[kHistoryLength];     // percent
  int32_t judgedCount;
  // The presses' signed errors (press time - chip time): fast and slow counted as GOODs are
  // judged, the rest filled in when the loop ends.
  HitErrorSummary hitErrors;
};

// Everything to its initial value, then the start gauge and the song's initial tempo.
inline void ResetPlayState(PlayState* state, int32_t initialBpm) {
  *state = PlayState{};
  state->gauge = kGaugeStart;
  state->bpm = initialBpm;
}

}  // namespace koravi
