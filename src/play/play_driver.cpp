// The play driver's steps: reset and rewind, the event cursor, the jumps of VIEW MODE and
// SPARTA, the frame meter, the gauge and judgment histories' bookkeeping and the guide marks.
// Jumps walk the song once; every per-frame step starts at a cursor and stops early.
#include "play/play_engine.h"

namespace koravi {

PlayEngine::PlayEngine(PlayContext& ctx, const CompiledSong& song, const SongValues& values,
                       int32_t mode)
    : ctx_(ctx), song_(song), values_(values), state_(ctx.state), mode_(mode) {
  chips_.SizeFor(song_);
  inputOffsetMs_ = mode == kModeAutoPlay ? 0 : ClampOffset(ctx.settings.inputOffset);
  audioAheadMs_ = ClampOffset(ctx.settings.audioOffset);
  displayAheadMs_ = ClampOffset(ctx.settings.displayOffset);
}

void PlayEngine::ResetState() {
  ResetPlayState(&state_, values_.initialBpm);
  ctx_.drawer.BeginPlay(values_.title);
}

void PlayEngine::Rewind() {
  cursors_ = PlayCursors{};
  chips_.RewindFrom(0);
}

namespace {

bool IsSongSound(int32_t type) {
  return type == kEventAutoNote || type == kEventShortMessage || type == kEventLongMessage ||
         type == kEventWave;
}

}  // namespace

// An event runs once, in the frame in which the song time first reaches it.
void PlayEngine::RunEvents(int32_t previousMs, int32_t nowMs) {
  if (audioAheadMs_ == 0) {
    // The chart does not change during a play: its array can be walked through local pointers.
    const SongEvent* const* const first = song_.Events().data();
    const SongEvent* const* const end = first + song_.Events().size();
    const SongEvent* const* e = first + cursors_.event;
    while (e != end && (*e)->ms <= previousMs) ++e;
    while (e != end && (*e)->ms <= nowMs) (*e++)->Play(*this, nowMs);
    cursors_.event = static_cast<int32_t>(e - first);
    return;
  }
  RunEventsOf(&cursors_.event, previousMs, nowMs, false);
  // The sound clock's window starts at the earlier of the two bounds: ahead, the cursor is
  // already past what the last frame ran, and a jump (previousMs just before its target)
  // still runs the sound from the target on; behind, the events between the two bounds are
  // not run yet.
  const int64_t ahead = audioAheadMs_;
  const int32_t soundPrevious = SaturateInt32(previousMs + (ahead < 0 ? ahead : 0));
  RunEventsOf(&cursors_.soundEvent, soundPrevious, SaturateInt32(nowMs + ahead), true);
}

// The events of one kind (the song's sound or the rest) in (previousMs, nowMs]; the walk
// stops at the first event of any kind beyond nowMs.
void PlayEngine::RunEventsOf(int32_t* cursor, int32_t previousMs, int32_t nowMs, bool sound) {
  const auto& events = song_.Events();
  const int32_t count = static_cast<int32_t>(events.size());
  int32_t i = *cursor;
  for (; i < count && events[i]->ms <= nowMs; ++i) {
    if (IsSongSound(events[i]->type) != sound || events[i]->ms <= previousMs) continue;
    events[i]->Play(*this, nowMs);
  }
  *cursor = i;
}

int32_t PlayEngine::SoundTick(int32_t nowMs) const {
  return Tick(SaturateInt32(int64_t{nowMs} + audioAheadMs_));
}

int32_t PlayEngine::DrawTick(int32_t nowMs) const {
  return Tick(SaturateInt32(int64_t{nowMs} + displayAheadMs_));
}

void PlayEngine::SummarizeHitErrors() {
  std::vector<int32_t> errors;
  for (int32_t e : chips_.hitError)
    if (e != kNoHitError) errors.push_back(e);
  koravi::SummarizeHitErrors(errors, SaturateInt32(values_.goodWindowMs), &state_.hitErrors);
}

void PlayEngine::MarkChipsBefore(int32_t tick, int32_t judgment) {
  state_.judgedCount = 0;
  for (const ChipEvent* chip : song_.Chips()) {
    if (chip->tick >= tick) break;
    chips_.judgment[chip->number] = judgment;
    if (chip->kind != kChipSecret) ++state_.judgedCount;
  }
}

// Tempo, key definitions, MIDI messages and the word text in force at a jump target. The m0
// region counts as before every target, also one before tick 0 (a SPARTA restart early in the
// song): its events lie at -99999 ms, which the restarted clock never reaches again.
void PlayEngine::ReplaySetupBefore(int32_t tick) {
  const int32_t bound = tick > kM0Tick ? tick : kM0Tick + 1;
  for (const SongEvent* e : song_.Events()) {
    if (e->tick >= bound) break;
    if (e->type == kEventChip || e->type == kEventAutoNote || e->type == kEventWave) continue;
    e->Play(*this, 0);
  }
}

void PlayEngine::ClearDrawnBefore(int32_t tick) {
  for (const ChipEvent* chip : song_.Chips()) {
    if (chip->tick >= tick) break;
    chips_.drawn[chip->number] = 0;
  }
}

// Chips before the judge cursor are all settled, so the walk starts there.
bool PlayEngine::FirstPendingChipMs(int32_t* ms) const {
  const auto& chips = song_.Chips();
  for (size_t n = static_cast<size_t>(cursors_.judge); n < chips.size(); ++n) {
    if (chips_.judgment[n] == kJudgePending && chips[n]->kind != kChipSecret) {
      *ms = chips[n]->ms;
      return true;
    }
  }
  return false;
}

// The judge cursor only moves past chips settled before a judge pass, so it can still point
// at chips that were settled in the last frame; those do not count as unjudged.
bool PlayEngine::ChipsUnjudged() const {
  const auto& chips = song_.Chips();
  for (size_t n = static_cast<size_t>(cursors_.judge); n < chips.size(); ++n)
    if (!chips_.IsDone(*chips[n])) return true;
  return false;
}

void PlayEngine::Draw(PlayDrawer& drawer, int32_t tick) {
  drawer.DrawPlayScreen(song_, state_, chips_, &cursors_.drawing, tick);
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
  const auto& chips = song_.Chips();
  for (size_t n = static_cast<size_t>(cursors_.judge); n < chips.size(); ++n) {
    const ChipEvent& chip = *chips[n];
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
  const auto& chips = song_.Chips();
  for (size_t n = static_cast<size_t>(cursors_.judge); n < chips.size(); ++n) {
    const ChipEvent& chip = *chips[n];
    if (found && chip.tick != chordTick) break;
    if (chips_.judgment[n] != kJudgePending) continue;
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
