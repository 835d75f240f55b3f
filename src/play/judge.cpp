// Judgment: the lanes' press/release bookkeeping, the judge pass over the pending chips, the
// three outcomes with gauge, combos, lights and the judgment history, and the score.
//
// The judge pass visits chips from the judge cursor up to GOOD window + 400 ms ahead; chips
// are in time order, so the walk stops at the first chip beyond that. Distances and window
// comparisons are 64-bit: a hostile greatrank or chip time must not overflow.
#include <cstdlib>

#include "play/play_engine.h"

namespace koravi {
namespace {

int64_t Distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

// The semitone key (0..11, c..b) whose skin record a keyboard slot uses; e# reads as e and
// b# as the next c.
int32_t KeyOfSlot(int32_t slot) { return SlotToSemitone(slot) % 12; }

int32_t WheelOfSlot(int32_t slot) { return slot >= kRightWheelDown ? 1 : 0; }

}  // namespace

LaneState& PlayEngine::Lane(int32_t slot) {
  if (slot >= 0 && slot < kLaneCount) return state_.lanes[slot];
  scratchLane_ = LaneState{};
  return scratchLane_;
}

bool PlayEngine::SampleKeys() {
  return SamplePlayKeys(ctx_.input, ctx_.settings, &keys_) == kPlayAbort;
}

void PlayEngine::UpdateLanes(int32_t nowMs) {
  for (LaneState& lane : state_.lanes) lane.hitFlag = kHitNone;
  bool pressed[kLaneCount];
  int32_t velocity[kLaneCount];
  for (int32_t i = 0; i < kLaneCount; ++i) {
    pressed[i] = keys_.pressed[i];
    velocity[i] = keys_.velocity[i];
  }
  // An automatic hold keeps the lane down until its time, unless the player presses it.
  if (nowMs > 0) {
    for (int32_t i = 0; i < kLaneCount; ++i) {
      LaneState& lane = state_.lanes[i];
      if (lane.autoHoldTime < 1 || lane.autoHoldTime < nowMs) {
        lane.autoHoldTime = 0;
      } else if (pressed[i]) {
        lane.autoHoldTime = 0;
        LiftLane(i, nowMs);
      } else {
        pressed[i] = true;
        velocity[i] = kNoOwnVelocity;
      }
    }
  }
  bool releasedThrough[kLaneCount] = {};
  EndLinkedNotes(pressed, releasedThrough, nowMs);
  state_.laneChanged = 0;
  for (int32_t i = 0; i < kLaneCount; ++i) {
    LaneState& lane = state_.lanes[i];
    lane.edge = 0;
    if (pressed[i]) {
      lane.velocity = velocity[i];
      if (lane.down) {
        ++lane.heldFrames;
      } else {
        lane.down = 1;
        lane.heldFrames = 1;
        lane.edge = 1;
        lane.hitFlag = kHitUntaken;
        lane.linkedLane = kNoLink;
        state_.laneChanged = 1;
      }
    } else if (releasedThrough[i]) {
      // The press of another lane that sounded this lane's note ended: the note ends with it,
      // and a hold on this lane sees the release.
      lane.edge = -1;
      lane.heldFrames = 1;
      lane.linkedLane = kNoLink;
      state_.laneChanged = 1;
    } else if (!lane.down) {
      ++lane.heldFrames;
    } else {
      lane.down = 0;
      lane.heldFrames = 1;
      lane.edge = -1;
      state_.laneChanged = 1;
    }
  }
}

// Returns the worst judgment of the frame: 2 a miss, else 4 a GOOD, else 8.
int32_t PlayEngine::JudgePending(int32_t nowMs) {
  const int64_t ahead = inputOffsetMs_ > 0 ? inputOffsetMs_ : 0;
  const int64_t horizon = int64_t{nowMs} + ahead + values_.goodWindowMs + kLookAheadMs;
  int32_t worst = kJudgeGreat;
  bool allSettled = true;
  // Neither the chart nor the size of the play's arrays changes during a play.
  const ChipEvent* const* const chips = song_.Chips().data();
  const int32_t* const judgment = chips_.judgment.data();
  const int32_t count = chips_.Count();
  for (int32_t n = cursors_.judge; n < count && chips[n]->ms <= horizon; ++n) {
    const ChipEvent& chip = *chips[n];
    if (IsSettled(judgment[n])) {
      if (allSettled) cursors_.judge = n + 1;
      continue;
    }
    allSettled = false;
    const int32_t result = JudgeChip(chip, PressMs(chip, nowMs));
    if (result != 0 && result < worst) worst = result;
  }
  return worst;
}

int32_t PlayEngine::PressMs(const ChipEvent& chip, int32_t nowMs) const {
  if (inputOffsetMs_ == 0 || AutoPressesChip(chip)) return nowMs;
  return SaturateInt32(int64_t{nowMs} + inputOffsetMs_);
}

// Only the player's presses have errors; the play's own land on time by design.
void PlayEngine::RecordHitError(const ChipEvent& chip, int32_t pressMs) {
  if (AutoPressesChip(chip)) return;
  chips_.hitError[chip.number] = SaturateInt32(int64_t{pressMs} - chip.ms);
}

// The press a pending chip takes this frame: its own lane first; with Auto Shift the same key
// in any octave; a middle wheel chip also takes either direction of its wheel.
bool PlayEngine::TakePress(const ChipEvent& chip, int64_t distance) {
  borrowedCount_ = 0;
  LaneState& own = Lane(chip.slot);
  if (own.edge == 1) {
    own.edge = 0;
    return true;
  }
  const int32_t slot = chip.slot;
  auto borrow = [this](int32_t lane) {
    if (state_.lanes[lane].edge != 1) return;
    state_.lanes[lane].edge = 0;
    borrowed_[borrowedCount_++] = lane;
  };
  if (ctx_.settings.autoShift && slot >= 0 && slot < kWheelSlotBase &&
      distance < values_.goodWindowMs) {
    for (int32_t k = 0; k < kOctaveCount; ++k) borrow(slot % kSlotsPerOctave + kSlotsPerOctave * k);
  }
  if (slot == kLeftWheel || slot == kRightWheel) {
    borrow(slot - 1);
    borrow(slot + 1);
  }
  return borrowedCount_ > 0;
}

// A press that a chip of another lane judged (or started holding) was taken: its own lane
// must not also sound it as a stray press, nor count it as a Tight Judge MISS. A press taken
// too early keeps its flag, as on the chip's own lane.
// The chip's lane sounds for that press, so it is linked to it: its note (and a hold) ends
// when the press is released. A chip lane held down by its own key or an automatic hold
// keeps ending on its own release; the taken press then holds nothing.
void PlayEngine::ReleaseBorrowedPresses(int32_t chipSlot) {
  LaneState& target = state_.lanes[chipSlot];
  const bool link = !target.down;
  // The press that hit the chip gives the velocity (MIDI Velocity, release seeds).
  if (link && borrowedCount_ > 0) target.velocity = state_.lanes[borrowed_[0]].velocity;
  for (int32_t i = 0; i < borrowedCount_; ++i) {
    LaneState& lane = state_.lanes[borrowed_[i]];
    if (lane.hitFlag == kHitUntaken) lane.hitFlag = kHitNone;
    lane.linkedLane = link ? static_cast<int16_t>(chipSlot) : kLinkSpent;
  }
  borrowedCount_ = 0;
}

// Whether a press still down (and, with `pressed`, still pressed this frame) links `target`.
bool PlayEngine::LinkHolds(int32_t target, const bool* pressed) const {
  for (int32_t i = 0; i < kLaneCount; ++i) {
    const LaneState& lane = state_.lanes[i];
    if (lane.down && lane.linkedLane == target && (pressed == nullptr || pressed[i])) return true;
  }
  return false;
}

void PlayEngine::EndLinksTo(int32_t target) {
  for (LaneState& lane : state_.lanes)
    if (lane.down && lane.linkedLane == target) lane.linkedLane = kLinkSpent;
}

// Before this frame's edges: a linked lane pressed on its own is taken over (the borrowed
// note ends first, its new press sounds anew); a linked lane whose last linking press was
// released gets its release edge in `releasedThrough`.
void PlayEngine::EndLinkedNotes(const bool* pressed, bool* releasedThrough, int32_t nowMs) {
  for (int32_t p = 0; p < kLaneCount; ++p) {
    LaneState& lane = state_.lanes[p];
    if (!lane.down || lane.linkedLane < 0) continue;
    const int32_t target = lane.linkedLane;
    if (pressed[target] && !state_.lanes[target].down) {
      NoteOff(target, nowMs);
      EndLinksTo(target);
      continue;
    }
    if (pressed[p]) continue;
    lane.linkedLane = kLinkSpent;
    if (!LinkHolds(target, pressed)) releasedThrough[target] = true;
  }
}

// A lane goes up without a release edge (an automatic press, the player taking over an
// automatic hold): its note ends, or, for a taken press, the note it sounded on another lane.
void PlayEngine::LiftLane(int32_t slot, int32_t nowMs) {
  LaneState& lane = Lane(slot);
  if (lane.down) {
    const int32_t target = lane.linkedLane;
    if (target == kNoLink) {
      NoteOff(slot, nowMs);
    } else if (target >= 0) {
      lane.linkedLane = kLinkSpent;
      if (!LinkHolds(target, nullptr)) NoteOff(target, nowMs);
    }
  }
  lane.linkedLane = kNoLink;
  lane.down = 0;
  lane.heldFrames = 1;
}

void PlayEngine::CopyChipSound(const ChipEvent& chip, LaneState& lane) {
  lane.pressSound.velocity = chip.velocityMinus1;
  lane.pressSound.channel = chip.channelMinus1;
  lane.pressSound.seed = chip.pressList.get();
  lane.releaseSound.velocity = chip.velocityMinus1;
  lane.releaseSound.channel = chip.channelMinus1;
  lane.releaseSound.seed = chip.releaseList.get();
}

// nowMs: the press time the chip is judged against (PressMs).
int32_t PlayEngine::JudgeChip(const ChipEvent& chip, int32_t nowMs) {
  int32_t& judgment = chips_.judgment[chip.number];
  const int64_t t = chip.ms;
  const int64_t d = Distance(t, nowMs);
  const int32_t slot = chip.slot;
  LaneState& lane = Lane(slot);
  const bool secret = chip.kind == kChipSecret;

  if (judgment == kJudgeFastMissed) {
    if (t >= nowMs) {
      if (lane.edge == 1) lane.edge = 0;
      return 0;
    }
    judgment = kJudgeMiss;  // the miss was counted at the early press
    return secret ? 0 : kJudgeMiss;
  }
  if (judgment != kJudgePending && judgment != kJudgeHolding) return 0;

  const bool hit = state_.laneChanged && judgment == kJudgePending && TakePress(chip, d);
  const int32_t nowTick = Tick(nowMs);
  if (chip.kind == kChipLong || chip.kind == kChipIlong) {
    JudgeHold(chip, nowMs, hit);
  } else if (hit) {
    CopyChipSound(chip, lane);
    const int32_t offset = SaturateInt32(int64_t{chip.tick} - nowTick);
    if (d < values_.greatWindowMs) {
      judgment = kJudgeGreat;
      chips_.drawn[chip.number] = 0;
      lane.hitFlag = kHitGreat;
      ++state_.judgedCount;
      RecordHitError(chip, nowMs);
      Great(slot, offset);
    } else if (d < values_.goodWindowMs) {
      judgment = kJudgeGood;
      chips_.drawn[chip.number] = 0;
      lane.hitFlag = kHitGood;
      ++state_.judgedCount;
      RecordHitError(chip, nowMs);
      Good(slot, offset, SaturateInt32(int64_t{nowMs} - t));
    }
  }

  if (hit && (judgment == kJudgeGreat || judgment == kJudgeGood || judgment == kJudgeHolding))
    ReleaseBorrowedPresses(slot);

  const int64_t len = chip.DurationMs(state_.bpm);
  if (ctx_.settings.autoHold && (judgment == kJudgeGood || judgment == kJudgeGreat)) {
    lane.autoHoldTime = SaturateInt32(t + len);
    // Hit through another lane's press, the lane is up: the automatic hold holds it from now
    // on (else the next frame would see a fresh press), and the taken press holds nothing.
    if (hit && !lane.down && slot >= 0 && slot < kLaneCount) {
      lane.down = 1;
      lane.heldFrames = 1;
      EndLinksTo(slot);
    }
  }

  bool expired = false;
  bool fast = false;
  if (judgment == kJudgePending && nowMs - t > values_.goodWindowMs) expired = true;
  if (hit && judgment == kJudgePending && ctx_.settings.fastMiss) expired = fast = true;
  if (judgment == kJudgeHolding && nowMs - len - t > values_.goodWindowMs) expired = true;
  if (expired) {
    chips_.holdMark[chip.number] = judgment == kJudgeHolding ? nowTick : chip.tick;
    judgment = kJudgeMiss;
    if (!secret) {
      ++state_.judgedCount;
      Miss(slot);
    }
    if (fast) judgment = kJudgeFastMissed;
    // A secret chip is not the player's to hit: its silent expiry is no MISS of the frame.
    if (secret) return 0;
  }
  return judgment == kJudgeHolding || judgment == kJudgeFastMissed ? 0 : judgment;
}

// Long and ilong chips: the press starts the hold, the release (long) or the end (ilong)
// settles it.
void PlayEngine::JudgeHold(const ChipEvent& chip, int32_t nowMs, bool hit) {
  int32_t& judgment = chips_.judgment[chip.number];
  int32_t& pendingHold = chips_.pendingHold[chip.number];
  const int64_t t = chip.ms;
  const int64_t d = Distance(t, nowMs);
  const int32_t slot = chip.slot;
  LaneState& lane = Lane(slot);
  const int32_t nowTick = Tick(nowMs);
  const int64_t len = chip.DurationMs(state_.bpm);
  const int32_t endOffset = SaturateInt32(int64_t{chip.EndTick()} - nowTick);
  if (hit) {
    if (d < values_.goodWindowMs) {
      const int32_t grade = d < values_.greatWindowMs ? kHitGreat : kHitGood;
      lane.hitFlag = grade;
      pendingHold = grade;
      judgment = kJudgeHolding;
      CopyChipSound(chip, lane);
      chips_.holdMark[chip.number] = SaturateInt32(int64_t{chip.tick} - nowTick);
      RecordHitError(chip, nowMs);
    }
    return;
  }
  if (judgment != kJudgeHolding) return;
  if (chip.kind == kChipLong) {
    if (lane.edge != -1) return;
    const int64_t e = Distance(t + len, nowMs);
    ++state_.judgedCount;
    if (e < values_.greatWindowMs && pendingHold == kHitGreat) {
      judgment = kJudgeGreat;
      chips_.drawn[chip.number] = 0;
      Great(slot, endOffset);
    } else if (e >= values_.goodWindowMs) {
      chips_.holdMark[chip.number] = nowTick;
      judgment = kJudgeMiss;
      Miss(slot);
    } else {
      judgment = kJudgeGood;
      chips_.drawn[chip.number] = 0;
      // GOOD for its press, or for a release off the end.
      Good(slot, endOffset,
           pendingHold == kHitGood ? HeadError(chip) : SaturateInt32(nowMs - (t + len)));
    }
    return;
  }
  if (nowMs - len - t < 1) {  // the end is still ahead
    if (lane.edge != -1) return;
    judgment = kJudgeMiss;
    Miss(slot);
    ++state_.judgedCount;
    chips_.holdMark[chip.number] = nowTick;
    return;
  }
  chips_.drawn[chip.number] = 0;
  judgment = pendingHold;
  ++state_.judgedCount;
  if (pendingHold == kHitGreat)
    Great(slot, endOffset);
  else
    Good(slot, endOffset, HeadError(chip));
}

// ---- outcomes ------------------------------------------------------------------------------

void PlayEngine::Flash(int32_t slot, int32_t kind, int32_t offset) {
  const SkinTimes& times = ctx_.drawer.Times();
  LaneState& lane = Lane(slot);
  if (slot >= 0 && slot < kWheelSlotBase) {
    lane.flashTimer =
        kind == 0 ? times.greatFlash[KeyOfSlot(slot)] : times.goodFlash[KeyOfSlot(slot)];
  } else {
    const int32_t w = WheelOfSlot(slot);
    lane.flashTimer = kind == 0 ? times.wheelGreatFlash[w] : times.wheelGoodFlash[w];
  }
  lane.flashKind = kind;
  lane.lastOffset = offset;
}

int32_t PlayEngine::HeadError(const ChipEvent& chip) const {
  const int32_t e = chips_.hitError[chip.number];
  return e == kNoHitError ? 0 : e;
}

int32_t PlayEngine::LightJudge(int32_t slot, int32_t kind) {
  const SkinTimes& times = ctx_.drawer.Times();
  int32_t group = -1;
  if (slot >= 0 && slot < kWheelSlotBase)
    group = slot / kSlotsPerOctave;
  else if (slot >= kWheelSlotBase)
    group = times.wheelLightGroup[WheelOfSlot(slot)];
  if (group < 0 || group >= kJudgeLightCount) return -1;
  state_.judgeLights[group].timer = times.lightTime[group];
  state_.judgeLights[group].kind = kind;
  state_.judgeLights[group].timing = 0;
  return group;
}

// A worse judgment wins an entry; empty entries below it take the same value.
void PlayEngine::WriteHistory(int64_t index, int32_t value) {
  if (index >= 0 && index < kHistoryLength) {
    int32_t& entry = state_.judgmentHistory[index];
    if (entry == 0 || value < entry) entry = value;
  }
  if (index >= 0 && index <= kHistoryLength) {
    for (int64_t i = index - 1; i >= 0 && state_.judgmentHistory[i] == 0; --i)
      state_.judgmentHistory[i] = value;
  }
}

void PlayEngine::AddGauge(int32_t gain) {
  const int64_t g = int64_t{state_.gauge} + gain;
  state_.gauge = static_cast<int32_t>(g > kGaugeMax ? kGaugeMax : g);
}

void PlayEngine::Counted(bool great) {
  if (great) {
    ++state_.greatCount;
    ++state_.greatCombo;
    if (state_.greatCombo > state_.maxGreatCombo) state_.maxGreatCombo = state_.greatCombo;
  } else {
    ++state_.goodCount;
    state_.greatCombo = 0;
  }
  ++state_.combo;
  if (state_.combo > state_.maxCombo) state_.maxCombo = state_.combo;
}

void PlayEngine::Great(int32_t slot, int32_t offset) {
  Flash(slot, 0, offset);
  AddGauge(values_.greatGain);
  Counted(true);
  LightJudge(slot, 0);
  WriteHistory(int64_t{state_.judgedCount} * 100 / values_.chipCount, kJudgeGreat);
}

void PlayEngine::Good(int32_t slot, int32_t offset, int32_t error) {
  Flash(slot, 1, offset);
  AddGauge(values_.goodGain);
  Counted(false);
  const int32_t group = LightJudge(slot, 1);
  const int32_t timing = error < 0 ? kTimingFast : error > 0 ? kTimingSlow : 0;
  state_.hitErrors.fast += timing == kTimingFast;
  state_.hitErrors.slow += timing == kTimingSlow;
  if (group >= 0) state_.judgeLights[group].timing = timing;
  WriteHistory(int64_t{state_.judgedCount} * 100 / values_.chipCount, kJudgeGood);
}

// Above the floor a miss takes the full loss but stops at the floor; at or below it, a fifth.
void PlayEngine::Miss(int32_t slot) {
  const int64_t gauge = state_.gauge;
  const int64_t loss = values_.missLoss;
  int64_t next;
  if (gauge > kGaugeFloor) {
    next = gauge - loss;
    if (next < kGaugeFloor) next = kGaugeFloor;
  } else {
    next = gauge - loss / 5;
    if (next < 0) next = 0;
  }
  if (next > gauge) next = gauge;  // a negative loss from a damaged setting never raises it
  state_.gauge = static_cast<int32_t>(next);
  ++state_.missCount;
  state_.greatCombo = 0;
  state_.combo = 0;
  LightJudge(slot, 2);
  WriteHistory(int64_t{state_.judgedCount} * 100 / values_.chipCount, kJudgeMiss);
}

void PlayEngine::UpdateScore() {
  const int64_t n = values_.chipCount;
  const int64_t score =
      (int64_t{state_.goodCount} + 2 * int64_t{state_.greatCount}) * 40000 / n * 10 +
      int64_t{state_.maxGreatCombo} * 100000 / n + int64_t{state_.maxCombo} * 100000 / n;
  state_.score = SaturateInt32(score);
}

}  // namespace koravi
