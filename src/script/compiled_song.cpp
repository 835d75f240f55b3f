// CompiledSong: the factory operations that append events, the comb sort by tick, the index
// that the play reads the chart through and the spacing of MIDI output events.
#include <utility>
#include <vector>

#include "script/compiled_song.h"
#include "script/int_math.h"

namespace koravi {
namespace {

// Kinds that add to chipCount, the divisor of the gauge's gain per chip. Secret chips are charted
// and linked like the others but stay out of that count.
bool IsCountedKind(int32_t kind) {
  return kind == kChipNormal || kind == kChipLong || kind == kChipIlong;
}
bool IsChipKind(int32_t kind) { return IsCountedKind(kind) || kind == kChipSecret; }
bool IsMidiOutput(int32_t type) {
  return type == kEventShortMessage || type == kEventLongMessage || type == kEventAutoNote;
}

}  // namespace

// A deque keeps its elements in place when it grows at the end, so the node pointers held in
// firstNode, lastNode and next stay valid across appends.
void CompiledSong::Append(std::unique_ptr<SongEvent> event) {
  nodes_.emplace_back();
  EventNode* node = &nodes_.back();
  node->event = std::move(event);
  if (lastNode != nullptr) {
    lastNode->next = node;
  } else {
    firstNode = node;
  }
  lastNode = node;
  ++eventCount;
}

void CompiledSong::AddTempo(int32_t tick, int32_t bpm) {
  Append(std::make_unique<TempoEvent>(tick, bpm));
}

void CompiledSong::AddWord(int32_t tick, std::string text) {
  Append(std::make_unique<WordEvent>(tick, std::move(text)));
}

void CompiledSong::AddShortMessage(int32_t tick, uint32_t message) {
  Append(std::make_unique<ShortMessageEvent>(tick, message));
}

void CompiledSong::AddLongMessage(int32_t tick, int32_t byteCount, const uint8_t* bytes) {
  Append(std::make_unique<LongMessageEvent>(tick, byteCount, bytes));
}

void CompiledSong::AddWave(int32_t tick, int32_t number) {
  Append(std::make_unique<WaveEvent>(tick, number));
}

void CompiledSong::AddKeyDef(int32_t tick, const KeyDefSpec& spec) {
  Append(std::make_unique<KeyDefEvent>(tick, spec));
}

// pressList alone decides whether the chip gets lists, so releaseList must be non-null whenever
// pressList is.
void CompiledSong::AddChipEvents(int32_t tick, const NoteSpec& spec,
                                 const SeedActionList* pressList,
                                 const SeedActionList* releaseList) {
  auto chip = std::make_unique<ChipEvent>(tick, spec);
  if (pressList != nullptr) {
    chip->pressList = std::make_unique<SeedActionList>(*pressList);
    chip->releaseList = std::make_unique<SeedActionList>(*releaseList);
  }
  std::unique_ptr<LongChipEndEvent> end;
  if (spec.kind == kChipLong || spec.kind == kChipIlong) {
    end = std::make_unique<LongChipEndEvent>(Wrap32(int64_t{tick} + spec.gate));
    // The raw pointer survives the moves below and the sort, since both move only the owning
    // pointer and never the event itself.
    chip->longEnd = end.get();
  }
  // A long chip adds 2 to eventCount but 1 to chipCount.
  Append(std::move(chip));
  if (end) Append(std::move(end));
  if (IsCountedKind(spec.kind)) ++chipCount;
}

void CompiledSong::AddChip(int32_t tick, const NoteSpec& spec) {
  NoteSpec note = spec;
  // Done before the kind is tested, so a long note on a wheel gets no end marker and an auto note
  // there becomes a counted chip.
  if (note.slot > kWheelSlotBase) note.kind = kChipNormal;
  if (IsChipKind(note.kind)) {
    AddChipEvents(tick, note, nullptr, nullptr);
  } else if (note.kind == kChipAuto && note.channelMinus1 >= 0) {
    Append(std::make_unique<AutoNoteEvent>(tick, note));
  }
}

void CompiledSong::AddChipWithSeed(int32_t tick, const NoteSpec& spec,
                                   const SeedActionList& pressList,
                                   const SeedActionList& releaseList) {
  // Empty lists are copied too, so a chip made here has both list pointers set even when neither
  // holds an item.
  if (IsChipKind(spec.kind)) AddChipEvents(tick, spec, &pressList, &releaseList);
}

void CompiledSong::SortByTick() {
  if (eventCount < 2) return;
  const size_t count = static_cast<size_t>(eventCount);
  std::vector<int32_t> keys;
  std::vector<std::unique_ptr<SongEvent>> values;
  keys.reserve(count);
  values.reserve(count);
  for (EventNode* n = firstNode; n != nullptr; n = n->next) {
    keys.push_back(n->event->tick);
    // propagate_const does not hand out its unique_ptr for moving, hence get_underlying. The nodes
    // hold null events until the last loop refills them.
    values.push_back(std::move(std::experimental::get_underlying(n->event)));
  }
  int64_t gap = eventCount;
  for (;;) {
    gap = gap * 10 / 13;
    if (gap == 0) gap = 1;
    // 13 events give 13 * 10 / 13 = 10, raised to 11; the following gaps are 8, 6, 4, 3, 2, 1.
    if (gap == 9 || gap == 10) gap = 11;
    bool swapped = false;
    for (size_t i = 0; i + static_cast<size_t>(gap) < count; ++i) {
      const size_t j = i + static_cast<size_t>(gap);
      // Strictly greater: swapping equal ticks would keep the gap 1 passes from ever ending.
      if (keys[i] > keys[j]) {
        std::swap(keys[i], keys[j]);
        std::swap(values[i], values[j]);
        swapped = true;
      }
    }
    // Only a pass at gap 1 without a swap proves that all neighbours are in order; until then gap
    // 1 repeats.
    if (!swapped && gap < 2) break;
  }
  size_t i = 0;
  for (EventNode* n = firstNode; n != nullptr; n = n->next) n->event = std::move(values[i++]);
}

void CompiledSong::IndexEvents() {
  events_.clear();
  chips_.clear();
  events_.reserve(static_cast<size_t>(eventCount));
  firstChipNode = nullptr;
  EventNode* lastChip = nullptr;
  for (EventNode* n = firstNode; n != nullptr; n = n->next) {
    SongEvent& e = *n->event;
    e.order = static_cast<int32_t>(events_.size());
    events_.push_back(&e);
    // Clears the link of an earlier run, as a sort in between may have put another event in this
    // node.
    n->nextChip = nullptr;
    if (e.type != kEventChip) continue;
    auto& chip = static_cast<ChipEvent&>(e);
    chip.number = static_cast<int32_t>(chips_.size());
    chips_.push_back(&chip);
    (lastChip != nullptr ? lastChip->nextChip : firstChipNode) = n;
    lastChip = n;
  }
}

// With a delay of 5, three messages at ms 10 end at 10, 20 and 25: the first sets next to 15, and
// each later one adds 5 before taking it. A message at ms 0 moves to 5 even when it is the first,
// and one with a negative ms stays where it is.
void CompiledSong::SpaceMidiMessages(int32_t delayMs) {
  int64_t next = 0;
  for (EventNode* n = firstNode; n != nullptr; n = n->next) {
    SongEvent& e = *n->event;
    if (!IsMidiOutput(e.type)) continue;
    const int64_t t = e.ms;
    if (t >= 0 && t <= next) {
      next += delayMs;
      e.ms = Wrap32(next);
    } else {
      next = t + delayMs;
    }
  }
}

}  // namespace koravi
