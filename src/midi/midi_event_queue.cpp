// MidiEventQueue: additions, the per-frame flush, seed scheduling and the play bracket.
#include "midi/midi_event_queue.h"

#include <limits>

namespace koravi {

namespace {
// Holds sounds stamped with a song tick until a flush reaches that tick, then passes them to the
// MIDI output or the wave trigger. The add methods append to entries_, ScheduleSeedActions expands
// a seed list into such additions, and Flush hands due entries to Fire. The free functions at the
// end open and close the output around a play, or send a message without queueing it.
constexpr int32_t kChannelCount = 16;
constexpr uint32_t kControlChange = 0xB0;
constexpr uint32_t kAllSoundOff = 120;
constexpr int32_t kNoteOffVelocity = 127;

// Script values can push a tick past 32 bits; keep in-range sums exact and saturate the rest.
int32_t AddTicks(int32_t base, int32_t offset) {
  const int64_t t = static_cast<int64_t>(base) + offset;
  if (t > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (t < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

// The slot-to-semitone rule on 64 bits, so a hostile slot offset cannot overflow.
int64_t SemitoneOf(int64_t slot) {
  const int64_t octave = slot / kSlotsPerOctave;
  const int64_t position = slot % kSlotsPerOctave;
  // Positions from 5 up are lowered by one, so 4 and 5 both give semitone 4. Division truncates
  // toward zero, so slot -1 has octave 0 and position -1 and gives -1.
  return position - (position >= 5 ? 1 : 0) + 12 * octave;
}
}  // namespace

MidiEventQueue::MidiEventQueue(MidiOut& out, const Settings& settings, WaveTrigger trigger)
    : out_(&out), settings_(&settings), trigger_(std::move(trigger)) {
  entries_.reserve(256);
  due_.reserve(256);
}

// The lambda keeps a reference, so the sound device must outlive this queue.
MidiEventQueue::MidiEventQueue(MidiOut& out, const Settings& settings, platform::SoundDevice& sound)
    : MidiEventQueue(out, settings, [&sound](int32_t number) {
        if (number >= 0 && number < platform::SoundDevice::kSlotCount) sound.Play(number);
      }) {}

void MidiEventQueue::AddNote(int32_t time, bool on, int32_t channel, int32_t note,
                             int32_t velocity) {
  // Packing masks the channel to 4 bits, so without this test channel 16 would sound on channel 0.
  if (channel < 0 || channel >= kChannelCount || note < 0 || note > 127) return;
  AddMessage(time, PackNoteMessage(on, channel, note, velocity));
}

void MidiEventQueue::AddMessage(int32_t time, uint32_t message) {
  entries_.push_back(Entry{time, kShortMessage, message});
}

void MidiEventQueue::AddWave(int32_t time, int32_t number) {
  // A negative kind marks a short message, so a negative wave number would be taken for one.
  if (number < 0) return;
  entries_.push_back(Entry{time, number, 0});
}

void MidiEventQueue::Flush(int32_t now) {
  // Split first, fire after: a wave or MIDI sink may not touch the list while it is walked.
  due_.clear();
  size_t kept = 0;
  for (const Entry& e : entries_) {
    if (e.time <= now)
      due_.push_back(e);
    else
      entries_[kept++] = e;
  }
  entries_.resize(kept);
  for (const Entry& e : due_) Fire(e);
}

void MidiEventQueue::Fire(const Entry& entry) {
  if (entry.kind >= 0) {
    if (trigger_) trigger_(entry.kind);
    return;
  }
  // The setting is read when the entry is due, so switching output off also silences notes queued
  // earlier.
  if (settings_->midiOutput) out_->SendShort(entry.message);
}

void MidiEventQueue::Clear() { entries_.clear(); }

void MidiEventQueue::ScheduleSeedActions(const SeedActionList& list, int32_t baseTime,
                                         int32_t channel, int32_t slot, int32_t velocity) {
  for (const SeedAction& item : list) {
    const int32_t t = AddTicks(baseTime, item.timeOffset);
    // Actions from 0 up are wave numbers; negative ones are notes, with a slot either relative to
    // the caller's or absolute.
    if (item.action >= 0) {
      AddWave(t, item.action);
      continue;
    }
    const int64_t noteSlot = item.action == kSeedRelativeNote
                                 ? static_cast<int64_t>(item.slotOrOffset) + slot
                                 : item.slotOrOffset;
    const int64_t note = SemitoneOf(noteSlot) + settings_->midiNoteBase;
    // Tested while still 64 bits wide, because narrowing first could turn a huge value into a
    // valid note.
    if (note < 0 || note > 127) continue;
    // -1 selects the caller's channel; AddNote drops other values outside 0..15.
    const int32_t ch = item.channelMinus1 == -1 ? channel : item.channelMinus1;
    const int32_t n = static_cast<int32_t>(note);
    if (item.velocity == kSeedNoteOff)
      AddNote(t, false, ch, n, kNoteOffVelocity);
    else
      AddNote(t, true, ch, n, item.velocity == 0 ? velocity : item.velocity);
  }
}

bool BeginPlayOutput(MidiOut& out, const Settings& settings, int32_t resetKind) {
  if (!settings.midiOutput) return true;
  const bool opened = out.Open(settings.midiOutDevice);
  // Needs no test of opened: after a failed Open the output is closed and SendLong just returns
  // false.
  SendReset(out, resetKind);
  return opened;
}

void EndPlayOutput(MidiOut& out, const Settings& settings) {
  if (!settings.midiOutput) return;
  for (int32_t ch = 0; ch < kChannelCount; ++ch) {
    // Must precede Close, after which sends are refused. For ch = 3 the status is 0xB3 and the
    // packed message 0x0078B3.
    out.SendShort(PackShortMessage(kControlChange + static_cast<uint32_t>(ch), kAllSoundOff, 0));
  }
  out.Close();
}

void SendShortMessageEvent(MidiOut& out, const Settings& settings, uint32_t message) {
  if (settings.midiOutput) out.SendShort(message);
}

void SendLongMessageEvent(MidiOut& out, const Settings& settings, const uint8_t* body,
                          size_t size) {
  if (settings.midiOutput) out.SendSystemExclusive(body, size);
}

}  // namespace koravi
