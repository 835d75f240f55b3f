// A play's own marks on the chart it plays: the per-chip state in plain arrays indexed by chip
// number (ChipEvent::number, the place on the chart's chip chain) and the cursors.
//
// Invariants:
//  - The arrays are sized once, when a play starts (SizeFor), and never grow during it: the
//    frames of a play allocate nothing.
//  - Rewinding is a reset of these arrays; the chart is never written by a play.
//  - Hold marks survive rewinds (only a judgment of the same play writes them before they are
//    read); a new play starts them at 0.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "play/play_state.h"
#include "script/compiled_song.h"

namespace koravi {

constexpr int32_t kNoHitError = std::numeric_limits<int32_t>::min();

struct ChipStates {
  // 1: still drawn; 0: judged GREAT or GOOD, or hidden by a SPARTA restart.
  std::vector<uint8_t> drawn;
  // JudgmentState of each chip.
  std::vector<int32_t> judgment;
  // A long or ilong chip's grade at its press while it is held (kJudgeGreat or kJudgeGood).
  std::vector<int32_t> pendingHold;
  // Where the head of a long or ilong chip is drawn: the press offset (chip tick - tick at
  // the press) while holding, the tick of the miss after a MISS.
  std::vector<int32_t> holdMark;
  // The signed error in ms (press time - chip time) of the press that judged the chip (or
  // started its hold); kNoHitError while no press did.
  std::vector<int32_t> hitError;

  int32_t Count() const { return static_cast<int32_t>(judgment.size()); }

  // One entry per chip of `chart`, every chip pending, not drawn, hold marks 0.
  void SizeFor(const CompiledSong& chart) {
    const size_t n = chart.Chips().size();
    drawn.assign(n, 0);
    judgment.assign(n, kJudgePending);
    pendingHold.assign(n, 0);
    holdMark.assign(n, 0);
    hitError.assign(n, kNoHitError);
  }

  // Chips from `first` on back to pending and drawn, without a pending hold; hold marks stay.
  void RewindFrom(int32_t first) {
    for (int32_t n = first < 0 ? 0 : first; n < Count(); ++n) {
      drawn[n] = 1;
      judgment[n] = kJudgePending;
      pendingHold[n] = 0;
      hitError[n] = kNoHitError;
    }
  }

  bool IsDone(const ChipEvent& chip) const { return chip.IsDone(judgment[chip.number]); }
};

// Where a play stands in its chart: indices into Events() and Chips(). Each only moves
// forward during a frame; rewinds put them back.
struct PlayCursors {
  int32_t event = 0;    // the first event not run yet
  int32_t judge = 0;    // chips before it are settled
  int32_t drawing = 0;  // chips before it have scrolled out of every lane
  // With an audio offset, the song's sound events (automatic notes, MIDI messages, waves)
  // run on a clock of their own and have their own cursor; `event` then runs the rest.
  int32_t soundEvent = 0;
};

}  // namespace koravi
