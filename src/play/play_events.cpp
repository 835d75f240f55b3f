// What each event does when the song clock reaches it: tempo anchor, key definitions,
// automatic notes, MIDI messages, waves, lyrics, and the chip action (played for the player,
// pressed automatically in AUTO PLAY and by Auto Wheel, nothing otherwise).
#include <algorithm>

#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "play/play_engine.h"

namespace koravi {
namespace {

// The wheel form of a key definition: mask bit -> lane.
struct WheelMaskBit {
  int32_t slot;
  int32_t bit;
};
constexpr WheelMaskBit kWheelMaskBits[] = {
    {kLeftWheelDown, kMaskLeftDown},
    {kLeftWheelUp, kMaskLeftUp},
    {kRightWheelDown, kMaskRightDown},
    {kRightWheelUp, kMaskRightUp},
};

void ApplyKeyDef(const KeyDefEvent& e, LaneState& lane) {
  if (e.channelMinus1 != kNotGiven)
    lane.defaultPress.channel = lane.defaultRelease.channel = e.channelMinus1;
  if (e.velocityMinus1 != kNotGiven)
    lane.defaultPress.velocity = lane.defaultRelease.velocity = e.velocityMinus1;
  if (e.shift != kNotGiven) {
    lane.defaultPress.shift = lane.defaultRelease.shift = e.shift;
    lane.defaultPress.seed = e.pressList.get();
    lane.defaultRelease.seed = e.releaseList.get();
  }
}

int32_t AddTicks(int32_t tick, int32_t ticks) { return SaturateInt32(int64_t{tick} + ticks); }

}  // namespace

void PlayEngine::PlayTempo(const TempoEvent& event, int32_t) {
  // A tempo set before the first beat carries the m0 marker time, not a time on the song's
  // clock: anchoring there would put tick(now) thousands of ticks ahead. Anchor it where the
  // compile's timing pass did, at its tick's time under the tempo in force before it.
  state_.msAtTempo = event.tick == kM0Tick ? Ms(event.tick) : event.ms;
  state_.tickAtTempo = event.tick;
  state_.bpm = event.bpm;
}

void PlayEngine::PlayKeyDef(const KeyDefEvent& event, int32_t) {
  if (event.firstSlot == kKeyDefWheelForm) {
    for (const WheelMaskBit& w : kWheelMaskBits)
      if (event.lastSlotOrMask & w.bit) ApplyKeyDef(event, state_.lanes[w.slot]);
    return;
  }
  // Ranges from a script are not bounded; only the lanes that exist are touched.
  const int32_t first = event.firstSlot < 0 ? 0 : event.firstSlot;
  const int32_t last = event.lastSlotOrMask >= kLaneCount ? kLaneCount - 1 : event.lastSlotOrMask;
  for (int32_t s = first; s <= last; ++s) ApplyKeyDef(event, state_.lanes[s]);
}

void PlayEngine::PlayAutoNote(const AutoNoteEvent& event, int32_t nowMs) {
  if (ctx_.request.silent) return;
  const int64_t note = int64_t{SlotToSemitone(event.slot)} + ctx_.settings.midiNoteBase;
  if (note < 0 || note > 127) return;  // no data byte can carry it
  const int32_t tick = Tick(nowMs);
  const int32_t channel = event.ChannelMinus1();
  const int32_t velocity = event.VelocityMinus1();
  ctx_.queue.AddNote(tick, true, channel, static_cast<int32_t>(note), velocity);
  ctx_.queue.AddNote(AddTicks(tick, event.gate), false, channel, static_cast<int32_t>(note),
                     velocity);
}

void PlayEngine::PlayShortMessage(const ShortMessageEvent& event, int32_t) {
  SendShortMessageEvent(ctx_.midiOut, ctx_.settings, event.message);
}

void PlayEngine::PlayLongMessage(const LongMessageEvent& event, int32_t) {
  SendLongMessageEvent(ctx_.midiOut, ctx_.settings, event.bytes.data(), event.bytes.size());
}

void PlayEngine::PlayWave(const WaveEvent& event, int32_t) {
  if (event.waveNumber < 0 || event.waveNumber >= platform::SoundDevice::kSlotCount) return;
  ctx_.platform.sound().Play(event.waveNumber);
}

void PlayEngine::PlayWord(const WordEvent& event, int32_t) { ctx_.drawer.SetWord(event.text); }

// ---- chips ---------------------------------------------------------------------------------

bool PlayEngine::AutoPressesChip(const ChipEvent& chip) const {
  if (mode_ == kModeAutoPlay) return true;
  const int32_t wheels = WheelBits(ctx_.settings.autoWheel);
  if (chip.slot >= kLeftWheelDown && chip.slot <= kLeftWheelUp)
    return (wheels & kWheelBitLeft) != 0;
  if (chip.slot >= kRightWheelDown && chip.slot <= kRightWheelUp)
    return (wheels & kWheelBitRight) != 0;
  return false;
}

// A chip the player does not play sounds by itself, with the lane's instrument.
void PlayEngine::PlayForPlayer(const ChipEvent& chip, int32_t nowMs) {
  const LaneState& lane = Lane(chip.slot);
  const int32_t note = SaturateInt32(int64_t{SlotToSemitone(chip.slot)} + lane.defaultPress.shift +
                                     ctx_.settings.midiNoteBase);
  const int32_t channel = chip.channelMinus1 == -1 ? lane.defaultPress.channel : chip.channelMinus1;
  const int32_t velocity =
      chip.velocityMinus1 == -1 ? lane.defaultPress.velocity : chip.velocityMinus1;
  // Run on the chip's own clock; behind an audio offset's sound clock it is sent at once with
  // its full length, ahead of it it waits for the song's sound.
  const int32_t tick = std::max(Tick(nowMs), SoundTick(nowMs));
  if (chip.pressList != nullptr) {
    ctx_.queue.ScheduleSeedActions(*chip.pressList, tick, channel, chip.slot, velocity);
  } else if (note >= 0 && note <= 127 && chip.slot <= kWheelSlotBase && ctx_.settings.midiOutput) {
    ctx_.queue.AddNote(tick, true, channel, note, velocity);
    ctx_.queue.AddNote(AddTicks(tick, chip.gate), false, channel, note, velocity);
  }
  if (chip.releaseList != nullptr)
    ctx_.queue.ScheduleSeedActions(*chip.releaseList, AddTicks(tick, chip.gate), channel, chip.slot,
                                   velocity);
}

void PlayEngine::PlayChip(const ChipEvent& chip, int32_t nowMs) {
  if (chip.kind == kChipSecret) return;
  if (chips_.judgment[chip.number] == kJudgePlayed) {
    PlayForPlayer(chip, nowMs);
    return;
  }
  if (!AutoPressesChip(chip)) return;
  // Release the lane so that this frame's sampling sees a fresh press, held for the chip.
  LiftLane(chip.slot, nowMs);
  LaneState& lane = Lane(chip.slot);
  // An auto-hold time of 0 means "none": a chip without length reached at song time 0 must
  // still hold its lane for the frame that judges it.
  const int64_t until = int64_t{nowMs} + chip.DurationMs(state_.bpm);
  lane.autoHoldTime = SaturateInt32(until < 1 ? 1 : until);
}

}  // namespace koravi
