// The outcome of one play as the result screen and the records read it, and the rule that
// counts a storable play into a song's clear record and the play history.
#pragma once
#include <cstdint>
#include <string>

#include "play/play.h"
#include "play/play_state.h"
#include "records/clear_records.h"
#include "records/play_history.h"

namespace koravi {

struct PlayResult {
  int32_t mode = kModeNormal;
  int32_t tempoPercent = 100;
  int32_t greatCount = 0, goodCount = 0, missCount = 0;
  int32_t maxGreatCombo = 0, maxCombo = 0;
  int32_t score = 0;
  int32_t gauge = 0;  // 0..100000, or kGaugeAborted
  int32_t gaugeHistory[kHistoryLength] = {};
  int32_t judgmentHistory[kHistoryLength] = {};
  HitErrorSummary hitErrors{};
};

PlayResult MakePlayResult(const PlayState& state, const PlayRequest& request);
inline bool IsCleared(const PlayResult& r) { return r.gauge >= kGaugeClear; }
// NORMAL at tempo 100 % and not aborted: the only plays the records count.
inline bool IsStorable(const PlayResult& r) {
  return r.mode == kModeNormal && r.tempoPercent == 100 && r.gauge >= 0;
}
// Why this play does not reach the records on disk, as the result screen says it; "" for a
// play that does. `scoreSave` is the `Score Save` setting: a storable play with it Off still
// counts in this session, but the records are not written at exit.
std::string NotStoredReason(const PlayResult& r, bool scoreSave);

// Counts a storable play into the song's record and the history: one history entry, the
// play and clear counts, and the best counts when the score beats the stored best (a tie
// changes nothing of the best, nor lastDate).
void StoreResult(const PlayResult& result, const std::string& title, int32_t today,
                 ClearRecord* record, PlayHistory* history);

}  // namespace koravi
