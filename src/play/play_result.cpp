/*
 * Turns the counters of a finished play into a result, books that result into a song's record and
 * the history, and words the reason when a play stays out.
 */
#include "play/play_result.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace koravi {
namespace {

// Counts read from clear.dat may be anything; one at the top of the range stays there.
void CountOne(int32_t* count) {
  if (*count < std::numeric_limits<int32_t>::max()) ++*count;
}

}  // namespace

PlayResult MakePlayResult(const PlayState& state, const PlayRequest& request) {
  PlayResult r;
  r.mode = request.mode;
  r.tempoPercent = request.tempoPercent;
  r.greatCount = state.greatCount;
  r.goodCount = state.goodCount;
  r.missCount = state.missCount;
  r.maxGreatCombo = state.maxGreatCombo;
  r.maxCombo = state.maxCombo;
  r.score = state.score;
  r.gauge = state.gauge;
  std::copy(std::begin(state.gaugeHistory), std::end(state.gaugeHistory), r.gaugeHistory);
  std::copy(std::begin(state.judgmentHistory), std::end(state.judgmentHistory), r.judgmentHistory);
  r.hitErrors = state.hitErrors;
  return r;
}

// Does not test IsStorable itself, so the caller must; both pointers are used unchecked.
void StoreResult(const PlayResult& result, const std::string& title, int32_t today,
                 ClearRecord* record, PlayHistory* history) {
  history->Add(title, today);
  CountOne(&record->playCount);
  if (IsCleared(result)) CountOne(&record->clearCount);
  // The best fields change together and describe one play: a score of 950 with combo 30 over a
  // stored 900 with combo 50 lowers bestMaxCombo to 30.
  if (result.score > record->bestScore) {
    record->lastDate = today;
    record->bestScore = result.score;
    record->bestGreat = result.greatCount;
    record->bestGood = result.goodCount;
    record->bestMiss = result.missCount;
    record->bestMaxCombo = result.maxCombo;
    record->bestMaxGreatCombo = result.maxGreatCombo;
  }
}

// The first match wins, so AUTO PLAY at tempo 80 % names only the mode. The tests before scoreSave
// mirror IsStorable and must change with it.
std::string NotStoredReason(const PlayResult& r, bool scoreSave) {
  if (r.mode == kModeAutoPlay) return "Not stored: AUTO PLAY never counts for the records";
  if (r.mode != kModeNormal) return "Not stored: only NORMAL plays count for the records";
  if (r.tempoPercent != 100)
    return "Not stored: tempo " + std::to_string(r.tempoPercent) + " %; only plays at 100 % count";
  // A gauge of 0 passes here: a failed play still counts.
  if (r.gauge < 0) return "Not stored: the play was ended before the song";
  if (!scoreSave) return "Score Save is Off: no record is written to disk";
  return "";
}

}  // namespace koravi
