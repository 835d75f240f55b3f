// The compiled form of a music script, the chart: a singly linked list of timed events in
// time order, the tick and note-slot number systems, and the sound-seed lists carried by
// chips and key definitions.
//
// The compile (and the song menu's SpaceMidiMessages right after it) builds the chart; from
// then on it is read-only: a play reads it through `const CompiledSong&` and keeps its own
// cursors and per-chip marks, indexed by chip number, so any number of plays can read one
// chart, one after another or at the same time. Constness is deep: through a const chart the
// nodes, events, seed lists and long ends are const too (ConstDeep).
//
// Invariants:
//  - A CompiledSong owns its nodes; a node owns its event; chips and key definitions own their
//    seed lists. Node and event addresses never change once IndexEvents ran.
//  - Events never change their tick after SortByTick; only the ms of MIDI output events move
//    (SpaceMidiMessages).
//  - After IndexEvents: Events() is the list order and every event's `order` is its place in
//    it, so the list is strictly increasing by (tick, order) (ChartOrder); Chips() is the
//    chip chain (EventNode::nextChip) and every chip's `number` is its place in it.
//  - Slots stored by the compiler are in 0..97 or 101..106 for chips and auto notes. Key
//    definition ranges are not bounded: firstSlot/lastSlot may exceed 127 (other than the
//    wheel form 128); consumers index their lane tables only within their own bounds.
//
// The play-time behaviour of events lives outside this module: Play and Draw dispatch to the
// abstract EventActions / EventDrawer that the play implements.
#pragma once
#include <cstdint>
#include <deque>
#include <experimental/propagate_const>
#include <memory>
#include <string>
#include <vector>

#include "script/note_slot.h"
#include "script/seed_action.h"

namespace koravi {

// ---- kinds and types --------------------------------------------------------------------
// Stored in int32 fields: the compiler also carries -1 ("invalid kind, make no event").
enum ChipKind : int32_t {
  kChipNormal = 0,
  kChipLong = 1,
  kChipIlong = 2,
  kChipHidden = 3,  // never produced; named for Describe only
  kChipSecret = 4,
  kChipAuto = 5,
  kChipKindCount = 6,
};
// "normal", "long", ... as scripts and the report write them; "" outside 0..5.
const char* ChipKindName(int32_t kind);

enum EventType : int32_t {
  kEventChip = 1,
  kEventLongChipEnd = 2,
  kEventAutoNote = 3,
  kEventTempo = 4,
  kEventKeyDef = 5,
  kEventLongMessage = 6,
  kEventShortMessage = 7,
  kEventWave = 8,
  kEventWord = 9,
};

// ---- parsed note and key definition (compiler -> factory operations) -------------------
struct NoteSpec {
  int32_t kind = kChipNormal;
  int32_t slot = 0;
  int32_t length = 0;
  int32_t gate = 0;
  int32_t velocityMinus1 = -1;
  int32_t channelMinus1 = -2;  // -2: not set while the note is read
};

constexpr int32_t kNotGiven = -99;  // KeyDefSpec / KeyDefEvent fields that the script omitted

struct KeyDefSpec {
  int32_t firstSlot = 0;
  int32_t lastSlotOrMask = 0;
  int32_t velocityMinus1 = kNotGiven;
  int32_t shift = kNotGiven;
  int32_t channelMinus1 = kNotGiven;
  SeedActionList pressList;
  SeedActionList releaseList;
};

// Pointers that pass the constness of their holder on to what they point at: through a const
// chart its nodes, events and seed lists are const too, so a play cannot write the chart.
template <typename T>
using ConstDeep = std::experimental::propagate_const<T>;

// ---- events -----------------------------------------------------------------------------
class ChipEvent;
class LongChipEndEvent;
class AutoNoteEvent;
class TempoEvent;
class KeyDefEvent;
class LongMessageEvent;
class ShortMessageEvent;
class WaveEvent;
class WordEvent;

// What the events do when the song clock reaches them; implemented by the play, which keeps
// whatever changes in its own state (the events are the chart's and stay as they are).
class EventActions {
 public:
  virtual ~EventActions() = default;
  virtual void PlayChip(const ChipEvent& event, int32_t nowMs) = 0;
  virtual void PlayAutoNote(const AutoNoteEvent& event, int32_t nowMs) = 0;
  virtual void PlayTempo(const TempoEvent& event, int32_t nowMs) = 0;
  virtual void PlayKeyDef(const KeyDefEvent& event, int32_t nowMs) = 0;
  virtual void PlayLongMessage(const LongMessageEvent& event, int32_t nowMs) = 0;
  virtual void PlayShortMessage(const ShortMessageEvent& event, int32_t nowMs) = 0;
  virtual void PlayWave(const WaveEvent& event, int32_t nowMs) = 0;
  virtual void PlayWord(const WordEvent& event, int32_t nowMs) = 0;
};

// How chips draw themselves on the play screen; implemented by the play's drawing.
class EventDrawer {
 public:
  virtual ~EventDrawer() = default;
  virtual int32_t DrawChip(const ChipEvent& event, int32_t tick) = 0;
};

constexpr int kDescribeSize = 256;  // the report's line buffer

class SongEvent {
 public:
  SongEvent(int32_t eventType, int32_t eventTick) : tick(eventTick), type(eventType) {}
  virtual ~SongEvent() = default;
  SongEvent(const SongEvent&) = delete;
  SongEvent& operator=(const SongEvent&) = delete;

  virtual int32_t Draw(EventDrawer& drawer, int32_t drawTick) const { return 0; }
  virtual void Play(EventActions& actions, int32_t nowMs) const = 0;
  // One report line (without the report's prefix), always NUL-terminated and cut to fit.
  // Returns -1 for the base (empty text) and 0 when a class writes its own.
  virtual int32_t Describe(char (&out)[kDescribeSize]) const {
    out[0] = '\0';
    return -1;
  }
  virtual int32_t Value() const { return 0; }
  // Whether a play is done with the event, given the judgment state the play keeps for it
  // (events other than chips have none and are always done).
  virtual bool IsDone(int32_t judgment) const { return true; }
  virtual int32_t EndTick() const { return tick; }
  virtual void ReleaseOwned() {}

  int32_t tick;
  int32_t ms = 0;
  int32_t type;
  int32_t order = -1;  // the place in the list once IndexEvents ran; the tie-break of ChartOrder
};

// Ends a long chip at chip tick + gate, so the timing pass gives the end a ms time.
class LongChipEndEvent final : public SongEvent {
 public:
  explicit LongChipEndEvent(int32_t eventTick) : SongEvent(kEventLongChipEnd, eventTick) {}
  void Play(EventActions&, int32_t) const override {}
  int32_t Describe(char (&out)[kDescribeSize]) const override;
};

// The bits of a chip's judgment state (kept by the play) that mean the play has settled the
// chip (played for the player, missed, GOOD or GREAT); the play's judgment states use them.
constexpr int32_t kChipSettledMask = 0x1F;

class ChipEvent final : public SongEvent {
 public:
  ChipEvent(int32_t eventTick, const NoteSpec& spec);
  int32_t Draw(EventDrawer& drawer, int32_t drawTick) const override {
    return drawer.DrawChip(*this, drawTick);
  }
  void Play(EventActions& actions, int32_t nowMs) const override { actions.PlayChip(*this, nowMs); }
  int32_t Describe(char (&out)[kDescribeSize]) const override;
  bool IsDone(int32_t judgment) const override { return (judgment & kChipSettledMask) != 0; }
  int32_t EndTick() const override;
  void ReleaseOwned() override;
  // Long chips: end marker ms - own ms; otherwise gate * 1250 / bpm.
  int32_t DurationMs(int32_t bpm) const;

  int32_t kind;
  int32_t slot;
  int32_t length;
  int32_t gate;
  int32_t velocityMinus1;
  int32_t channelMinus1;                      // always -1: the lane's channel is used
  const LongChipEndEvent* longEnd = nullptr;  // not owned (its own node owns it)
  ConstDeep<std::unique_ptr<SeedActionList>>
      pressList;  // both null when the chip has no sound seed
  ConstDeep<std::unique_ptr<SeedActionList>> releaseList;
  // The place on the chip chain once IndexEvents ran: the index of the play's per-chip state.
  int32_t number = -1;
};

class AutoNoteEvent final : public SongEvent {
 public:
  AutoNoteEvent(int32_t eventTick, const NoteSpec& spec);
  void Play(EventActions& actions, int32_t nowMs) const override {
    actions.PlayAutoNote(*this, nowMs);
  }
  int32_t Describe(char (&out)[kDescribeSize]) const override;
  // The two halves of packedSound, sign-extended.
  int32_t VelocityMinus1() const {
    return static_cast<int16_t>(static_cast<uint32_t>(packedSound) >> 16);
  }
  int32_t ChannelMinus1() const {
    return static_cast<int16_t>(static_cast<uint32_t>(packedSound) & 0xFFFFu);
  }

  int32_t packedSound;  // velocityMinus1 << 16 | channelMinus1 (low half)
  int32_t slot;
  int32_t gate;
};

class TempoEvent final : public SongEvent {
 public:
  TempoEvent(int32_t eventTick, int32_t tempo) : SongEvent(kEventTempo, eventTick), bpm(tempo) {}
  void Play(EventActions& actions, int32_t nowMs) const override {
    actions.PlayTempo(*this, nowMs);
  }
  int32_t Describe(char (&out)[kDescribeSize]) const override;
  int32_t Value() const override { return bpm; }

  int32_t bpm;
};

class KeyDefEvent final : public SongEvent {
 public:
  KeyDefEvent(int32_t eventTick, const KeyDefSpec& spec);
  void Play(EventActions& actions, int32_t nowMs) const override {
    actions.PlayKeyDef(*this, nowMs);
  }
  int32_t Describe(char (&out)[kDescribeSize]) const override;
  void ReleaseOwned() override;

  int32_t firstSlot;  // kKeyDefWheelForm: lastSlotOrMask is a wheel mask
  int32_t lastSlotOrMask;
  int32_t velocityMinus1;                                // kNotGiven when omitted
  int32_t shift;                                         // kNotGiven when omitted
  int32_t channelMinus1;                                 // kNotGiven when omitted
  ConstDeep<std::unique_ptr<SeedActionList>> pressList;  // both null unless a list had an item
  ConstDeep<std::unique_ptr<SeedActionList>> releaseList;
};

// System-exclusive body; the output adds the leading 0xF0.
class LongMessageEvent final : public SongEvent {
 public:
  LongMessageEvent(int32_t eventTick, int32_t count, const uint8_t* data);
  void Play(EventActions& actions, int32_t nowMs) const override {
    actions.PlayLongMessage(*this, nowMs);
  }
  int32_t Describe(char (&out)[kDescribeSize]) const override;
  void ReleaseOwned() override;

  int32_t byteCount;
  std::vector<uint8_t> bytes;
};

class ShortMessageEvent final : public SongEvent {
 public:
  ShortMessageEvent(int32_t eventTick, uint32_t msg)
      : SongEvent(kEventShortMessage, eventTick), message(msg) {}
  void Play(EventActions& actions, int32_t nowMs) const override {
    actions.PlayShortMessage(*this, nowMs);
  }
  int32_t Describe(char (&out)[kDescribeSize]) const override;

  uint32_t message;  // status + data1 * 256 + data2 * 65536
};

class WaveEvent final : public SongEvent {
 public:
  WaveEvent(int32_t eventTick, int32_t number)
      : SongEvent(kEventWave, eventTick), waveNumber(number) {}
  void Play(EventActions& actions, int32_t nowMs) const override { actions.PlayWave(*this, nowMs); }
  int32_t Describe(char (&out)[kDescribeSize]) const override;

  int32_t waveNumber;  // 0..255
};

// A lyric line (Shift-JIS).
class WordEvent final : public SongEvent {
 public:
  WordEvent(int32_t eventTick, std::string words)
      : SongEvent(kEventWord, eventTick), text(std::move(words)) {}
  void Play(EventActions& actions, int32_t nowMs) const override { actions.PlayWord(*this, nowMs); }
  int32_t Describe(char (&out)[kDescribeSize]) const override;

  std::string text;
};

// ---- the song ---------------------------------------------------------------------------
struct EventNode {
  ConstDeep<std::unique_ptr<SongEvent>> event;
  ConstDeep<EventNode*> next = nullptr;
  ConstDeep<EventNode*> nextChip = nullptr;  // only on ChipEvent nodes, set by IndexEvents
};

class CompiledSong {
 public:
  CompiledSong() = default;
  CompiledSong(const CompiledSong&) = delete;
  CompiledSong& operator=(const CompiledSong&) = delete;

  // Factory operations: each appends at the tail and adds 1 to eventCount per event.
  void AddTempo(int32_t tick, int32_t bpm);
  void AddWord(int32_t tick, std::string text);
  void AddShortMessage(int32_t tick, uint32_t message);
  void AddLongMessage(int32_t tick, int32_t byteCount, const uint8_t* bytes);
  void AddWave(int32_t tick, int32_t number);
  // The lists are copied only when at least one of them has an item.
  void AddKeyDef(int32_t tick, const KeyDefSpec& spec);
  // A note without a sound seed: wheels (slot > 100) become normal; long/ilong add an end
  // marker after the chip; auto makes an AutoNoteEvent only with a channel (>= 0).
  void AddChip(int32_t tick, const NoteSpec& spec);
  // As AddChip for normal, secret, long and ilong, without the wheel rule, with copies of
  // both lists. Other kinds create nothing.
  void AddChipWithSeed(int32_t tick, const NoteSpec& spec, const SeedActionList& pressList,
                       const SeedActionList& releaseList);

  // Comb sort by tick; nodes stay, event pointers move. Only a later tick is ever moved
  // behind an earlier one, and the gaps then leave events of one tick in an order that
  // reports and plays rely on (events at one tick run in list order): it is not the
  // insertion order (ticks 5, 5, 0 added as A, B, C end as C, B, A), so no stable sort can
  // stand in for it. IndexEvents then writes that order down as each event's `order`.
  void SortByTick();
  // Links the chip chain in list order and numbers the chips along it, and records the list
  // as the chart's arrays (Events, Chips, each event's `order`). The compile calls it after
  // the sort; it may run again after more events were added (it starts from scratch).
  void IndexEvents();
  // Moves MIDI output events (short, long, auto) at least `delayMs` apart in list order.
  void SpaceMidiMessages(int32_t delayMs);

  // ---- the chart as the play reads it (valid once IndexEvents ran) ----
  // Every event in list order; Events()[i]->order == i.
  const std::vector<const SongEvent*>& Events() const { return events_; }
  // The chip chain, secret chips too; Chips()[n]->number == n. Its size is the number of
  // entries a play's per-chip arrays have.
  const std::vector<const ChipEvent*>& Chips() const { return chips_; }
  int32_t ChipTotal() const { return static_cast<int32_t>(chips_.size()); }

  ConstDeep<EventNode*> firstNode = nullptr;
  ConstDeep<EventNode*> lastNode = nullptr;
  ConstDeep<EventNode*> firstChipNode = nullptr;
  int32_t musicTimeMs = 0;
  int32_t endTick = 0;
  int32_t eventCount = 0;
  int32_t chipCount = 0;

 private:
  void Append(std::unique_ptr<SongEvent> event);
  void AddChipEvents(int32_t tick, const NoteSpec& spec, const SeedActionList* pressList,
                     const SeedActionList* releaseList);

  std::deque<EventNode> nodes_;  // storage only; the list order is firstNode/next
  std::vector<const SongEvent*> events_;
  std::vector<const ChipEvent*> chips_;
};

// The chart's order: by tick, then by the place the sort gave (`order`). Every chart is
// strictly increasing by it once IndexEvents ran.
inline bool ChartOrder(const SongEvent& a, const SongEvent& b) {
  return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
}

}  // namespace koravi
