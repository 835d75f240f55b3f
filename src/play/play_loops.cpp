// The four play loops, each built from the engine's frame steps:
//  - NORMAL and AUTO PLAY: the plain frame (they differ only in the chip action);
//  - VIEW MODE: stopped (position keys) or playing from the position, every chip played for
//    the player;
//  - SPARTA: a miss pauses, then the song restarts 576 ticks before the missed chip with the
//    chips of the first 384 ticks played and hidden;
//  - LESSON: the song freezes while a chip is more than greatrank x 5 ms late.
// Every loop creates its timer, sets the song clock to minus the lead-in, rewinds the song and
// resets the play state before its first frame.
#include <algorithm>
#include <cstdint>
#include <functional>

#include "input/keyboard_input.h"
#include "midi/midi_event_queue.h"
#include "play/device_watch.h"
#include "play/play_engine.h"
#include "platform/latency_trace.h"

namespace koravi {
namespace {

constexpr int32_t kViewStep = 24;              // half a beat: Up / Down
constexpr int32_t kViewMeasure = 192;          // one 4/4 measure: Left / Right
constexpr int32_t kViewPage = 768;             // Page Up / Page Down: four measures
constexpr int32_t kSpartaResume = 192;         // chips from here before the miss are the player's
constexpr int32_t kSpartaRestart = 576;        // the clock restarts here before the miss
constexpr int32_t kSpartaPauseScale = 200000;  // pause ms = this / tempo percent

int32_t FloorToMultiple(int32_t value, int32_t step) {
  int32_t q = value / step;
  if (value % step != 0 && value < 0) --q;
  return q * step;
}

}  // namespace

LoopResult PlayEngine::RunLoop() {
  switch (mode_) {
    case kModeNormal:
    case kModeAutoPlay: return RunNormal();
    case kModeView: return RunView();
    case kModeSparta: return RunSparta();
    case kModeLesson: return RunLesson();
    default: return kLoopAppClosing;
  }
}

void PlayEngine::DrawAndPresent(int32_t tick, const std::function<void()>& answerKeys) {
  platform::latency_trace::Stamp(platform::latency_trace::Mark::kDrawBegin);
  platform::Display& display = ctx_.platform.display();
  Draw(ctx_.drawer, tick);
  if (ctx_.devices) ctx_.devices->DrawNotices(display.BackBuffer());
  if (answerKeys) {
    display.PreparePresent();
    answerKeys();
  }
  display.Present();
}

bool PlayEngine::NewlyPressed(const PlayKeys& before, const PlayKeys& now) {
  for (int32_t i = 0; i < kPlaySlotCount; ++i)
    if (now.pressed[i] && !before.pressed[i]) return true;
  return false;
}

// The playing loops run a pass (sample, judge, send) whenever something is due and sleep in
// between: until the display is due for a refresh, the next event or queued message, the next
// moment a chip or an automatic hold changes state, or a key (or MIDI note) wakes the wait,
// whichever comes first. They draw and present only when the display is due, so a present
// never holds back the next key. A display that shows every present (the headless one) is
// always due: there each pass draws and presents, exactly one frame per pass.
bool PlayEngine::DrawWhenDue(int32_t tick, int32_t nowMs, int32_t capMs,
                             const std::function<void()>& answerKeys) {
  platform::Display& display = ctx_.platform.display();
  if (display.PresentDue()) {
    DrawAndPresent(tick, answerKeys);
    return true;
  }
  // A display that cannot say when it is due is asked again after a millisecond.
  int64_t wait = std::max<int64_t>(display.MsUntilPresentDue(), 1);
  wait = std::min<int64_t>(wait, RealMsFromSongMs(SongMsUntilDue(nowMs)));
  wait = std::min<int64_t>(wait, std::max(capMs, 1));
  const int32_t ms = static_cast<int32_t>(std::max<int64_t>(wait, 1));
  if (!ctx_.platform.app().WaitForInput(ms)) ctx_.platform.clock().SleepMs(ms);
  return false;
}

// Song ms from now to the next moment a pass has something to do without any input; every
// moment at or before now was handled by the pass just run.
int64_t PlayEngine::SongMsUntilDue(int32_t nowMs) const {
  int64_t due = INT64_MAX;
  auto consider = [&](int64_t at) {
    if (at > nowMs) due = std::min(due, at);
  };
  // Each event cursor stops at the first event beyond its clock, of whichever kind; the
  // song's sound runs ahead of the rest by the audio offset.
  const auto& events = song_.Events();
  const int32_t count = static_cast<int32_t>(events.size());
  if (cursors_.event < count) consider(events[static_cast<size_t>(cursors_.event)]->ms);
  if (audioAheadMs_ != 0 && cursors_.soundEvent < count)
    consider(int64_t{events[static_cast<size_t>(cursors_.soundEvent)]->ms} - audioAheadMs_);
  // A queued message goes out in the first pass whose sound tick reaches its tick.
  const int32_t soundTick = SoundTick(nowMs);
  for (const MidiEventQueue::Entry& e : ctx_.queue.Pending()) {
    if (e.time <= soundTick) continue;
    int64_t at = Ms(e.time);
    while (at <= INT32_MAX && Tick(static_cast<int32_t>(at)) < e.time) ++at;
    consider(at - audioAheadMs_);
  }
  for (const LaneState& lane : state_.lanes)
    if (lane.autoHoldTime > 0) consider(std::max<int64_t>(int64_t{lane.autoHoldTime} + 1, 1));
  // Chips in the judge's reach: a pending one expires, or freezes a LESSON; a holding one
  // ends and then expires.
  const auto& chips = song_.Chips();
  const int64_t horizon = int64_t{nowMs} + values_.goodWindowMs + kLookAheadMs;
  for (size_t n = static_cast<size_t>(cursors_.judge); n < chips.size() && chips[n]->ms <= horizon;
       ++n) {
    const int64_t t = chips[n]->ms;
    const int32_t judgment = chips_.judgment[n];
    if (judgment == kJudgePending) {
      consider(t + values_.goodWindowMs + 1);
      consider(t + int64_t{values_.greatRank} * 5 + 1);
    } else if (judgment == kJudgeHolding) {
      const int64_t end = t + chips[n]->DurationMs(state_.bpm);
      consider(end + 1);
      consider(end + values_.goodWindowMs + 1);
    } else if (judgment == kJudgeFastMissed) {
      consider(t);
    }
  }
  return due == INT64_MAX ? INT64_MAX : due - nowMs;
}

// Real ms for a stretch of song ms at the play's tempo, rounded up.
int64_t PlayEngine::RealMsFromSongMs(int64_t songMs) const {
  const int64_t tempo = ctx_.request.tempoPercent > 0 ? ctx_.request.tempoPercent : 100;
  if (songMs >= INT64_MAX / 100) return INT64_MAX;
  return (songMs * 100 + tempo - 1) / tempo;
}

// The `Sleep` setting gives the machine time back after each frame. A key (or MIDI note) ends
// it early where the platform can wait for input: slept through, it held back every press
// that came in those milliseconds by up to all of them.
void PlayEngine::SleepAfterFrame() {
  const int32_t ms = ctx_.settings.sleep;
  if (ms != 0 && !ctx_.platform.app().WaitForInput(ms)) ctx_.platform.clock().SleepMs(ms);
}

bool PlayEngine::StillRunning() {
  if (ctx_.devices) ctx_.devices->Poll();
  return ctx_.platform.app().PumpMessages();
}

// The unscaled real time since the previous frame, for the frame meter and the timers.
int32_t PlayEngine::TakeFrameMs(int32_t real, int32_t* previousReal) {
  const int32_t frameMs = SaturateInt32(int64_t{real} - *previousReal);
  *previousReal = real;
  return frameMs;
}

// SPARTA and LESSON: an abort marks the play as aborted even with every chip judged.
LoopResult PlayEngine::AbortMarked() {
  abortRequested_ = true;
  state_.gauge = kGaugeAborted;
  return kLoopEnded;
}

// ---- NORMAL and AUTO PLAY --------------------------------------------------------------------

LoopResult PlayEngine::RunNormal() {
  platform::MsTimer timer(ctx_.platform.clock());
  timer.Set(SaturateInt32(-int64_t{values_.leadIn}));
  Rewind();
  ResetState();
  int32_t previousMs = kFirstPreviousMs;
  int32_t previousReal = timer.Get();
  bool abortMidFrame = false;
  auto aborted = [this] {
    abortRequested_ = true;
    if (ChipsUnjudged()) state_.gauge = kGaugeAborted;
    return kLoopEnded;
  };
  // A key pressed while the frame was drawn and copied sounds before the window system's
  // present, which waits on the display server for the better part of a millisecond. Only a
  // new press runs the rest of a pass here; a release waits for the next pass, so that a tap
  // read once as down still lasts until then.
  const std::function<void()> answerKeys = [&] {
    const PlayKeys before = keys_;
    abortMidFrame = SampleKeys();
    if (abortMidFrame || !NewlyPressed(before, keys_)) return;
    const int32_t at = ScaledSongMs(timer.Get());
    RunEvents(previousMs, at);
    previousMs = at;
    UpdateLanes(at);
    JudgePending(at);
    if (state_.laneChanged) SoundLanes(at);
    FlushQueue(SoundTick(at));
  };
  for (;;) {
    const int32_t real = timer.Get();
    const int32_t now = ScaledSongMs(real);
    const int32_t frameMs = TakeFrameMs(real, &previousReal);
    OpenFrame(frameMs, now);
    if (song_.musicTimeMs <= now) return kLoopEnded;
    if (ctx_.settings.forceTerminate && state_.gauge < 1) return kLoopEnded;
    if (ctx_.settings.guide) MarkGuideAt(now);
    RunEvents(previousMs, now);
    previousMs = now;
    if (SampleKeys()) return aborted();
    UpdateLanes(now);
    JudgePending(now);
    if (state_.laneChanged) SoundLanes(now);
    FlushQueue(SoundTick(now));
    if (DrawWhenDue(DrawTick(now), now, INT32_MAX, answerKeys)) SleepAfterFrame();
    if (abortMidFrame) return aborted();
    CountDownTimers(frameMs);
    if (!StillRunning()) return kLoopAppClosing;
  }
}

// ---- VIEW MODE -------------------------------------------------------------------------------

void PlayEngine::ViewStartPlaying(platform::MsTimer& timer, int32_t position, int32_t* previousMs) {
  ResetState();
  MarkChipsBefore(song_.endTick, kJudgePlayed);
  ReplaySetupBefore(position);
  WriteSkippedHistory();
  const int32_t startMs = Ms(position);
  timer.Set(TimerForSongMs(startMs));
  *previousMs = SaturateInt32(int64_t{startMs} - 1);
}

// The last frame's keys once more at the end time: every automatic hold ends with its note.
void PlayEngine::ViewStopPlaying(int32_t* position) {
  UpdateLanes(song_.musicTimeMs);
  SoundLanes(song_.musicTimeMs);
  FlushQueue(song_.endTick);
  *position = FloorToMultiple(*position, kViewStep);
  Rewind();
  StopWaves();
}

LoopResult PlayEngine::RunView() {
  platform::MsTimer timer(ctx_.platform.clock());
  timer.Set(SaturateInt32(-int64_t{values_.leadIn}));
  Rewind();
  ResetState();
  KeyboardInput& keyboard = ctx_.input.keyboard;
  bool playing = false;
  int32_t position = 0;
  int32_t previousMs = kFirstPreviousMs;
  int32_t frameMs = 1;
  for (;;) {
    if (!playing) {
      if (keyboard.Update() == 0) {
        int64_t p = position;
        if (keyboard.IsRepeat(platform::dik::kUp)) p += kViewStep;
        if (keyboard.IsRepeat(platform::dik::kDown)) p -= kViewStep;
        if (keyboard.IsRepeat(platform::dik::kLeft)) p -= kViewMeasure;
        if (keyboard.IsRepeat(platform::dik::kRight)) p += kViewMeasure;
        if (keyboard.IsRepeat(platform::dik::kPrior)) p += kViewPage;
        if (keyboard.IsRepeat(platform::dik::kNext)) p -= kViewPage;
        position = SaturateInt32(p < 0 ? 0 : p > song_.endTick ? song_.endTick : p);
        if (keyboard.IsPush(platform::dik::kEscape)) return kLoopLeft;
        if (keyboard.IsPush(platform::dik::kSpace)) {
          ViewStartPlaying(timer, position, &previousMs);
          playing = true;
        }
      }
      if (position < 0) position = 0;
      if (position > song_.endTick) position = song_.endTick > 0 ? song_.endTick : 0;
      cursors_.drawing = 0;
    } else {
      const int32_t now = ScaledSongMs(timer.Get());
      frameMs = SaturateInt32(int64_t{now} - previousMs);
      FeedFrameMeter(frameMs);
      bool stop = song_.musicTimeMs <= now;
      if (SampleKeys()) {
        abortRequested_ = true;
        return kLoopLeft;
      }
      UpdateLanes(now);
      if (keyboard.IsPush(platform::dik::kSpace)) stop = true;
      RunEvents(previousMs, now);
      previousMs = now;
      JudgePending(now);
      if (state_.laneChanged) SoundLanes(now);
      FlushQueue(SoundTick(now));
      position = Tick(now);
      if (stop) {
        ViewStopPlaying(&position);
        playing = false;
      }
    }
    // Stopped, the position keys repeat by frames: one pass per refresh, as on the menus.
    if (!playing) {
      DrawAndPresent(position);
      SleepAfterFrame();
    } else if (DrawWhenDue(position, previousMs)) {
      SleepAfterFrame();
    }
    CountDownTimers(frameMs);
    if (!StillRunning()) return kLoopAppClosing;
  }
}

// ---- SPARTA ----------------------------------------------------------------------------------

void PlayEngine::SpartaRewind(int32_t missTick) {
  AllSoundOffAndVolume();
  UpdateLanes(song_.musicTimeMs);
  SoundLanes(song_.musicTimeMs);
  ClearQueue();
  Rewind();
  StopWaves();
  ResetState();
  const int32_t resumeTick = SaturateInt32(int64_t{missTick} - kSpartaResume);
  ClearDrawnBefore(resumeTick);
  MarkChipsBefore(resumeTick, kJudgePlayed);
  ReplaySetupBefore(SaturateInt32(int64_t{missTick} - kSpartaRestart));
  WriteSkippedHistory();
}

LoopResult PlayEngine::RunSparta() {
  platform::MsTimer timer(ctx_.platform.clock());
  platform::MsTimer pauseTimer(ctx_.platform.clock());
  timer.Set(SaturateInt32(-int64_t{values_.leadIn}));
  Rewind();
  ResetState();
  const int32_t tempo = ctx_.request.tempoPercent;
  const int32_t pauseMs = kSpartaPauseScale / (tempo > 0 ? tempo : 100);
  int32_t previousMs = kFirstPreviousMs;
  int32_t previousReal = timer.Get();
  bool paused = false;
  int32_t missTick = 0;
  for (;;) {
    const int32_t real = timer.Get();
    const int32_t now = ScaledSongMs(real);
    const int32_t frameMs = TakeFrameMs(real, &previousReal);
    OpenFrame(frameMs, now);
    if (!paused && song_.musicTimeMs <= now) return kLoopEnded;
    RunEvents(previousMs, now);
    previousMs = now;
    if (SampleKeys()) return AbortMarked();
    UpdateLanes(now);
    const int32_t worst = paused ? kJudgeGreat : JudgePending(now);
    if (state_.laneChanged) SoundLanes(now);
    FlushQueue(SoundTick(now));
    const int32_t pauseLeft = paused ? pauseMs - pauseTimer.Get() : INT32_MAX;
    if (DrawWhenDue(DrawTick(now), now, pauseLeft)) SleepAfterFrame();
    if (!paused && worst == kJudgeMiss) {
      paused = true;
      pauseTimer.Set(0);
      missTick = Tick(now);
    } else if (paused && pauseTimer.Get() >= pauseMs) {
      SpartaRewind(missTick);
      const int32_t restartMs = Ms(SaturateInt32(int64_t{missTick} - kSpartaRestart));
      timer.Set(TimerForSongMs(restartMs));
      previousMs = SaturateInt32(int64_t{restartMs} - 1);
      previousReal = timer.Get();
      paused = false;
    }
    CountDownTimers(frameMs);
    if (!StillRunning()) return kLoopAppClosing;
  }
}

// ---- LESSON ----------------------------------------------------------------------------------

LoopResult PlayEngine::RunLesson() {
  platform::MsTimer timer(ctx_.platform.clock());
  timer.Set(SaturateInt32(-int64_t{values_.leadIn}));
  Rewind();
  ResetState();
  const int64_t lateLimit = int64_t{values_.greatRank} * 5;
  int32_t previousMs = kFirstPreviousMs;
  int32_t previousReal = timer.Get();
  bool frozen = false;
  int32_t frozenMs = 0;
  int64_t frozenSince = 0;  // scaled timer value when the freeze began
  int64_t totalFrozen = 0;
  for (;;) {
    const int32_t real = timer.Get();
    const int64_t scaled = ScaledSongMs(real);
    const int32_t frameMs = TakeFrameMs(real, &previousReal);
    const int32_t now = frozen ? frozenMs : SaturateInt32(scaled - totalFrozen);
    OpenFrame(frameMs, now);
    if (song_.musicTimeMs <= now) return kLoopEnded;
    if (ctx_.settings.guide) MarkGuidePending();
    RunEvents(previousMs, now);
    previousMs = now;
    if (SampleKeys()) return AbortMarked();
    UpdateLanes(now);
    int32_t dueMs = 0;
    if (FirstPendingChipMs(&dueMs) && dueMs + lateLimit < now) {
      if (!frozen) {
        frozen = true;
        frozenMs = now;
        frozenSince = scaled;
      }
    } else if (frozen) {
      totalFrozen += scaled - frozenSince;
      frozen = false;
    }
    JudgePending(now);
    if (state_.laneChanged) SoundLanes(now);
    FlushQueue(SoundTick(now));
    if (DrawWhenDue(DrawTick(now), now)) SleepAfterFrame();
    CountDownTimers(frameMs);
    if (!StillRunning()) return kLoopAppClosing;
  }
}

}  // namespace koravi
