// Sounding the lanes: the note a press or a release makes, with the song's or the player's
// velocity, the Good/Miss volumes and Tight Judge, sent through the MIDI event queue (due at
// the next flush) or scheduled as the lane's sound seed.
#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "play/play_engine.h"

namespace koravi {
namespace {

// Normal, Small (two thirds), Mute.
int32_t ScaleVolume(int32_t velocity, HitVolume setting) {
  if (setting == HitVolume::kSmall) return static_cast<int32_t>(int64_t{velocity} * 2 / 3);
  if (setting == HitVolume::kMute) return 0;
  return velocity;
}

int32_t NoteOfSlot(int32_t slot, int32_t shift, int32_t noteBase) {
  return SaturateInt32(int64_t{SlotToSemitone(slot)} + shift + noteBase);
}

// A press or release note is due at the next flush: time 0, or the current tick while that is
// still below 0 (lead-in, SPARTA restarts), else it would wait for tick 0 and then go out
// together with its own note-off.
int32_t DueNow(int32_t nowTick) { return nowTick < 0 ? nowTick : 0; }

}  // namespace

void PlayEngine::SoundLanes(int32_t nowMs) {
  const Settings& s = ctx_.settings;
  for (int32_t i = 0; i < kLaneCount; ++i) {
    LaneState& lane = state_.lanes[i];
    // A press that another lane's chip took sounded nothing here; its release ends that note.
    if (lane.edge == -1 && lane.linkedLane == kNoLink) NoteOff(i, nowMs);
    if (lane.hitFlag == kHitGreat || lane.hitFlag == kHitGood) {
      int32_t velocity;
      if (s.midiVelocity && lane.velocity < kNoOwnVelocity)
        velocity = lane.velocity;
      else
        velocity =
            lane.pressSound.velocity != -1 ? lane.pressSound.velocity : lane.defaultPress.velocity;
      lane.pressSound.velocity = velocity;
      lane.releaseSound.velocity = velocity;
      if (lane.pressSound.channel == -1) lane.pressSound.channel = lane.defaultPress.channel;
      if (lane.releaseSound.channel == -1) lane.releaseSound.channel = lane.defaultRelease.channel;
      if (lane.pressSound.seed == nullptr && lane.releaseSound.seed == nullptr) {
        lane.pressSound.seed = lane.defaultPress.seed;
        lane.releaseSound.seed = lane.defaultRelease.seed;
      }
      lane.pressSound.shift = lane.defaultPress.shift;
      lane.releaseSound.shift = lane.defaultRelease.shift;
      if (lane.hitFlag == kHitGood) velocity = ScaleVolume(velocity, s.goodVolume);
      NoteOn(i, velocity, nowMs);
    } else if (lane.hitFlag == kHitUntaken) {
      int32_t velocity = s.midiVelocity && lane.velocity != kNoOwnVelocity
                             ? lane.velocity
                             : lane.defaultPress.velocity;
      lane.pressSound = lane.defaultPress;
      lane.releaseSound = lane.defaultRelease;
      velocity = ScaleVolume(velocity, s.missVolume);
      if (s.tightJudge && nowMs > 0) Miss(i);
      NoteOn(i, velocity, nowMs);
    }
  }
}

void PlayEngine::NoteOn(int32_t slot, int32_t velocity, int32_t nowMs) {
  LaneState& lane = Lane(slot);
  const int32_t note = NoteOfSlot(slot, lane.pressSound.shift, ctx_.settings.midiNoteBase);
  if (lane.pressSound.seed != nullptr) {
    ctx_.queue.ScheduleSeedActions(*lane.pressSound.seed, SoundTick(nowMs), lane.pressSound.channel,
                                   slot, velocity);
    lane.pressSound.seed = nullptr;  // a seed plays once
  } else if (note >= 0 && note <= 127 && slot <= kWheelSlotBase && lane.pressSound.channel >= 0 &&
             ctx_.settings.midiOutput) {
    ctx_.queue.AddNote(DueNow(SoundTick(nowMs)), true, lane.pressSound.channel, note, velocity);
  }
}

void PlayEngine::NoteOff(int32_t slot, int32_t nowMs) {
  LaneState& lane = Lane(slot);
  const int32_t note = NoteOfSlot(slot, lane.releaseSound.shift, ctx_.settings.midiNoteBase);
  if (lane.releaseSound.seed != nullptr) {
    const int32_t velocity =
        lane.velocity == kNoOwnVelocity ? lane.releaseSound.velocity : lane.velocity;
    ctx_.queue.ScheduleSeedActions(*lane.releaseSound.seed, SoundTick(nowMs),
                                   lane.releaseSound.channel, slot, velocity);
    lane.releaseSound.seed = nullptr;
  } else if (note >= 0 && note <= 127 && slot <= kWheelSlotBase && lane.releaseSound.channel >= 0 &&
             ctx_.settings.midiOutput) {
    ctx_.queue.AddNote(DueNow(SoundTick(nowMs)), false, lane.releaseSound.channel, note, 127);
  }
}

void PlayEngine::FlushQueue(int32_t tick) { ctx_.queue.Flush(tick); }

void PlayEngine::ClearQueue() { ctx_.queue.Clear(); }

void PlayEngine::AllSoundOffAndVolume() {
  if (!ctx_.settings.midiOutput) return;
  for (uint32_t ch = 0; ch < 16; ++ch) {
    ctx_.midiOut.SendShort(PackShortMessage(0xB0 + ch, 120, 0));
    ctx_.midiOut.SendShort(PackShortMessage(0xB0 + ch, 7, 100));
  }
}

void PlayEngine::StopWaves() { ctx_.platform.sound().StopAll(); }

void PlayEngine::ResendSoundSetup() {
  // Everything before the song's sound cursor has been sent; notes from then are over.
  const int32_t sent = audioAheadMs_ == 0 ? cursors_.event : cursors_.soundEvent;
  const auto& events = song_.Events();
  for (int32_t i = 0; i < sent && i < static_cast<int32_t>(events.size()); ++i) {
    const SongEvent& e = *events[static_cast<size_t>(i)];
    if (e.type == kEventShortMessage) {
      const uint32_t kind = static_cast<const ShortMessageEvent&>(e).message & 0xF0;
      if (kind == 0x80 || kind == 0x90 || kind == 0xA0) continue;
    } else if (e.type != kEventLongMessage) {
      continue;
    }
    e.Play(*this, 0);
  }
}

}  // namespace koravi
