// The play driver's steps: reset and rewind, the event cursor, the jumps of VIEW MODE and
// SPARTA, the frame meter, the gauge and judgment histories' bookkeeping and the guide marks.
// Jumps walk the song once; every per-frame step starts at a cursor and stops early.
#include "play/play_engine.h"

namespace koravi {

PlayEngine::PlayEngine(PlayContext& ctx, CompiledSong& song, const SongValues& values, int32_t mode)
    : ctx_(ctx), song_(song), values_(values), state_(ctx.state), mode_(mode) {}

void PlayEngine::ResetState() {
  ResetPlayState(&state_, values_.initialBpm);
  ctx_.drawer.BeginPlay(values_.title);
}

void PlayEngine::Rewind() {
  song_.eventCursor = song_.firstNode;
  song_.judgeCursor = song_.firstChipNode;
  song_.drawingCursor = song_.firstChipNode;
  for (EventNode* n = song_.firstChipNode; n != nullptr; n = n->nextChip) {
    auto& chip = static_cast<ChipEvent&>(*n->event);
    chip.judgment = kJudgePending;
    chip.pendingHold = 0;
    chip.drawn = 1;
  }
}

// An event runs once, in the frame in which the song time first reaches it.
void PlayEngine::RunEvents(int32_t previousMs, int32_t nowMs) {
  EventNode* n = song_.eventCursor;
  while (n != nullptr && n->event->ms <= previousMs) n = n->next;
  while (n != nullptr && n->event->ms <= nowMs) {
    n->event->Play(*this, nowMs);
    n = n->next;
  }
  song_.eventCursor = n;
}

void PlayEngine::MarkChipsBefore(int32_t tick, int32_t judgment) {
  state_.judgedCount = 0;
  for (EventNode* n = song_.firstChipNode; n != nullptr && n->event->tick < tick; n = n->nextChip) {
    auto& chip = static_cast<ChipEvent&>(*n->event);
    chip.judgment = judgment;
    if (chip.kind != kChipSecret) ++state_.judgedCount;
  }
}

// Tempo, key definitions, MIDI messages and the word text in force at a jump target. The m0
// region counts as before every target, also one before tick 0 (a SPARTA restart early in the
// song): its events lie at -99999 ms, which the restarted clock never reaches again.
void PlayEngine::ReplaySetupBefore(int32_t tick) {
  const int32_t bound = tick > kM0Tick ? tick : kM0Tick + 1;
  for (EventNode* n = song_.firstNode; n != nullptr && n->event->tick < bound; n = n->next) {
    const int32_t type = n->event->type;
    if (type == kEventChip || type == kEventAutoNote || type == kEventWave) continue;
    n->event->Play(*this, 0);
  }
}

void PlayEngine::ClearDrawnBefore(int32_t tick) {
  for (EventNode* n = song_.firstChipNode; n != nullptr && n->event->tick < tick; n = n->nextChip)
    static_cast<ChipEvent&>(*n->event).drawn = 0;
}

// Chips before the judge cursor are all settled, so the walk starts there.
bool PlayEngine::FirstPendingChipMs(int32_t* ms) const {
  for (EventNode* n = song_.judgeCursor; n != nullptr; n = n->nextChip) {
    const auto& chip = static_cast<const ChipEvent&>(*n->event);
    if (chip.judgment == kJudgePending && chip.kind != kChipSecret) {
      *ms = chip.ms;
      return true;
    }
  }
  return false;
}

// The judge cursor only moves past chips settled before a judge pass, so it can still point
// at chips that were settled in the last frame; those do not count as unjudged.
bool PlayEngine::ChipsUnjudged() const {
  for (EventNode* n = song_.judgeCursor; n != nullptr; n = n->nextChip)
    if (!static_cast<const ChipEvent&>(*n->event).IsDone()) return true;
  return false;
}

void PlayEngine::FeedFrameMeter(int32_t frameMs) {
  frameTimes_[frameMeterIndex_] = frameMs;
  frameMeterIndex_ = (frameMeterIndex_ + 1) % kFrameMeterLength;
  int64_t sum = 0;
  for (int32_t t : frameTimes_) sum += t;
  state_.framesPerSecond = sum == 0 ? 100 : SaturateInt32(8000 / sum);
}

void PlayEngine::RecordGaugeHistory(int32_t nowMs) {
  if (song_.endTick <= 0) return;  // a song ending before tick 0 has no positions to record
  const int64_t index = int64_t{Tick(nowMs)} * 100 / song_.endTick;
  if (index >= 0 && index < kHistoryLength) state_.gaugeHistory[index] = state_.gauge / 1000;
}

void PlayEngine::OpenFrame(int32_t frameMs, int32_t nowMs) {
  FeedFrameMeter(frameMs);
  UpdateScore();
  RecordGaugeHistory(nowMs);
}

void PlayEngine::MarkGuideAt(int32_t nowMs) {
  for (LaneState& lane : state_.lanes) lane.guide = 0;
  const int32_t nowTick = Tick(nowMs);
  bool found = false;
  int32_t chordTick = 0;
  for (EventNode* n = song_.judgeCursor; n != nullptr; n = n->nextChip) {
    const auto& chip = static_cast<const ChipEvent&>(*n->event);
    if (chip.tick < nowTick) continue;
    if (!found) {
      found = true;
      chordTick = chip.tick;
    } else if (chip.tick != chordTick) {
      break;
    }
    Lane(chip.slot).guide = 1;
  }
  scratchLane_.guide = 0;
}

void PlayEngine::MarkGuidePending() {
  for (LaneState& lane : state_.lanes) lane.guide = 0;
  bool found = false;
  int32_t chordTick = 0;
  for (EventNode* n = song_.judgeCursor; n != nullptr; n = n->nextChip) {
    const auto& chip = static_cast<const ChipEvent&>(*n->event);
    if (found && chip.tick != chordTick) break;
    if (chip.judgment != kJudgePending) continue;
    if (!found) {
      found = true;
      chordTick = chip.tick;
    }
    Lane(chip.slot).guide = 1;
  }
  scratchLane_.guide = 0;
}

void PlayEngine::CountDownTimers(int32_t frameMs) {
  for (LaneState& lane : state_.lanes)
    if (lane.flashTimer > 0) lane.flashTimer = SaturateInt32(int64_t{lane.flashTimer} - frameMs);
  for (JudgeLight& light : state_.judgeLights)
    if (light.timer > 0) light.timer = SaturateInt32(int64_t{light.timer} - frameMs);
}

void PlayEngine::WriteSkippedHistory() {
  WriteHistory(int64_t{state_.judgedCount} * 100 / values_.chipCount - 1, kJudgePlayed);
}

int32_t PlayEngine::ScaledSongMs(int32_t timerMs) const {
  return SaturateInt32(int64_t{timerMs} * ctx_.request.tempoPercent / 100);
}

int32_t PlayEngine::TimerForSongMs(int32_t songMs) const {
  const int32_t tempo = ctx_.request.tempoPercent;
  if (tempo <= 0) return songMs;
  int64_t t = int64_t{songMs} * 100 / tempo;
  while (int64_t{SaturateInt32(t)} * tempo / 100 < songMs && t < INT32_MAX) ++t;
  while (t > INT32_MIN && (t - 1) * tempo / 100 >= songMs) --t;
  return SaturateInt32(t);
}

}  // namespace koravi
