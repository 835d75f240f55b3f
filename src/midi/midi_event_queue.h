// The play's pending sounds: MIDI short messages and wave triggers stamped with a song tick,
// appended in order and fired by one flush per frame. Entries due in the same flush fire in
// the order they were added; the others keep their order.
//
// The queue reads `MIDI Output` and `midiNoteBase` from the settings at the moment it needs
// them, so it is built once and lives as long as the program.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "settings/settings.h"
#include "midi/midi_out.h"
#include "platform/audio.h"
#include "script/note_slot.h"
#include "script/seed_action.h"

namespace koravi {

class MidiEventQueue {
 public:
  static constexpr int32_t kShortMessage = -1;
  struct Entry {
    int32_t time;      // song tick at which it is due
    int32_t kind;      // kShortMessage, or a wave sound number 0..255
    uint32_t message;  // packed short message (kShortMessage only)
  };
  // Starts wave sound `number` of the song's sound table.
  using WaveTrigger = std::function<void(int32_t number)>;

  // Waves play through `trigger` (may be empty: wave entries are then dropped when due).
  MidiEventQueue(MidiOut& out, const Settings& settings, WaveTrigger trigger = {});
  // Waves play the sound device's slot of the same number (0..255; others are ignored).
  MidiEventQueue(MidiOut& out, const Settings& settings, platform::SoundDevice& sound);
  void SetWaveTrigger(WaveTrigger trigger) { trigger_ = std::move(trigger); }

  // Nothing is added for a negative channel or a note outside 0..127; channels above 15
  // have no note message either.
  void AddNote(int32_t time, bool on, int32_t channel, int32_t note, int32_t velocity);
  void AddMessage(int32_t time, uint32_t message);
  void AddWave(int32_t time, int32_t number);
  // Fires every entry with time <= now (signed): waves always, short messages only with
  // `MIDI Output` on (dropped otherwise).
  void Flush(int32_t now);
  void Clear();  // drops every entry unsent

  // Puts every item of a sound seed into the queue, in list order (base tick t0, the
  // caller's channel, the chip's note slot, the caller's velocity).
  void ScheduleSeedActions(const SeedActionList& list, int32_t baseTime, int32_t channel,
                           int32_t slot, int32_t velocity);

  const std::vector<Entry>& Pending() const { return entries_; }
  bool Empty() const { return entries_.empty(); }

 private:
  void Fire(const Entry& entry);

  MidiOut* out_;
  const Settings* settings_;
  WaveTrigger trigger_;
  std::vector<Entry> entries_;
  std::vector<Entry> due_;
};

// The bracket the song menu puts around every play. Begin: with `MIDI Output` on, open the
// configured port and send the song's reset. End: with `MIDI Output` on, All Sound Off on
// channels 0..15, then close (which resets the port first). Begin returns false when the
// port would not open (the play goes on silently; the caller says so in the error log).
[[nodiscard]] bool BeginPlayOutput(MidiOut& out, const Settings& settings, int32_t resetKind);
void EndPlayOutput(MidiOut& out, const Settings& settings);

// Song events that bypass the queue: sent at once when `MIDI Output` is on.
void SendShortMessageEvent(MidiOut& out, const Settings& settings, uint32_t message);
void SendLongMessageEvent(MidiOut& out, const Settings& settings, const uint8_t* body, size_t size);

}  // namespace koravi
