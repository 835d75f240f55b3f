// The event classes: construction from the compiler's parsed specs, and the one-line texts
// that the compile report prints for each event.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "script/compiled_song.h"
#include "script/int_math.h"

namespace koravi {
namespace {

// Indexed directly by the kind value in ChipKindName, so the order here has to follow the ChipKind
// enumerators; the size check below cannot catch two swapped names.
constexpr const char* kChipKindNames[] = {"normal", "long", "ilong", "hidden", "secret", "auto"};
static_assert(std::size(kChipKindNames) == kChipKindCount, "one name per ChipKind");

// Pitch names of an octave's 14 positions; 13 is a gap that no note produces.
constexpr const char* kPitchNames[] = {"c",  "c+", "d",  "d+", "e",  "e+", "f",
                                       "f+", "g",  "g+", "a",  "a+", "b",  ""};
static_assert(std::size(kPitchNames) == kSlotsPerOctave, "one pitch name per position");

// One letter for each pair of positions: position / 2 picks the letter and an odd position adds
// the '#'. Position 3 is therefore "d#", and the gap at 13 would read "b#".
constexpr char kLetters[] = "cdefgab";

// Octave and position the way the slot arithmetic gives them; a negative position (from a
// negative slot) is mapped into the table so no text read goes out of bounds.
int32_t PositionIndex(int32_t slot) {
  // C++ remainders take the sign of the dividend: slot -1 gives -1 here, which becomes 13, the
  // last table entry.
  const int32_t p = slot % kSlotsPerOctave;
  return p < 0 ? p + kSlotsPerOctave : p;
}

// "%1d%c%c": octave digit, letter, '#' on a black key or a blank.
void FormatKeyboardSlot(char* out, size_t size, int32_t slot) {
  const int32_t position = PositionIndex(slot);
  // With 14 positions to an octave, slot 31 gives octave 2 and position 3, printed as "2d#".
  std::snprintf(out, size, "%1d%c%c", slot / kSlotsPerOctave, kLetters[position / 2],
                position % 2 != 0 ? '#' : ' ');
}

void FormatChipSlot(char* out, size_t size, int32_t slot) {
  // Wheel slots have to be sorted out first, since the keyboard arithmetic would print them as
  // ordinary keys.
  if (!IsWheelSlot(slot)) {
    FormatKeyboardSlot(out, size, slot);
    return;
  }
  const char side = slot <= kLeftWheelUp ? 'l' : 'r';
  // A wheel slot that is neither the up nor the down one of its side gets a blank, so the text
  // stays three characters wide.
  const char dir = (slot == kLeftWheelDown || slot == kRightWheelDown) ? '-'
                   : (slot == kLeftWheelUp || slot == kRightWheelUp)   ? '+'
                                                                       : ' ';
  std::snprintf(out, size, "w%c%c", side, dir);
}

// Appends formatted text, never past the buffer (snprintf cuts and terminates).
template <typename... Args>
void AppendF(char (&out)[kDescribeSize], const char* format, Args... args) {
  // The append position is found by strlen, so the buffer must already hold a terminated string.
  const size_t used = std::strlen(out);
  if (used + 1 >= sizeof(out)) return;
  std::snprintf(out + used, sizeof(out) - used, format, args...);
}

}  // namespace

// An unknown kind gives an empty string, not null, so the result can go straight to a "%s".
const char* ChipKindName(int32_t kind) {
  return kind >= 0 && kind < kChipKindCount ? kChipKindNames[kind] : "";
}

// ---- construction -----------------------------------------------------------------------

ChipEvent::ChipEvent(int32_t eventTick, const NoteSpec& spec)
    : SongEvent(kEventChip, eventTick),
      kind(spec.kind),
      slot(spec.slot),
      length(spec.length),
      gate(spec.gate),
      velocityMinus1(spec.velocityMinus1),
      channelMinus1(spec.channelMinus1) {}

int32_t ChipEvent::EndTick() const {
  // A linked end event decides the end, and gate counts only without one. The sum is formed in 64
  // bits because tick + gate could overflow int32_t.
  return longEnd != nullptr ? longEnd->tick : Wrap32(int64_t{tick} + gate);
}

// longEnd is left alone, so EndTick and DurationMs take the same branch after the lists are gone.
void ChipEvent::ReleaseOwned() {
  pressList = nullptr;
  releaseList = nullptr;
}

int32_t ChipEvent::DurationMs(int32_t bpm) const {
  // Both ms values must already be filled in for this difference to mean anything; bpm is ignored
  // on this path.
  if (longEnd != nullptr) return Wrap32(int64_t{longEnd->ms} - ms);
  if (bpm <= 0) return 0;  // the compiler never lets a tempo of 0 through; no division by it
  // Multiplying before dividing, in 64 bits, loses only the final fraction of a millisecond.
  return Wrap32(int64_t{gate} * kMsPerTickBpm / bpm);
}

// packedSound holds velocityMinus1 in the upper 16 bits and channelMinus1 in the lower 16: 99 and
// 2 give 99 * 65536 + 2 = 6488066. The mask keeps the sign bits of a negative channel out of the
// velocity half.
AutoNoteEvent::AutoNoteEvent(int32_t eventTick, const NoteSpec& spec)
    : SongEvent(kEventAutoNote, eventTick),
      packedSound(static_cast<int32_t>((static_cast<uint32_t>(spec.velocityMinus1) << 16) |
                                       (static_cast<uint32_t>(spec.channelMinus1) & 0xFFFFu))),
      slot(spec.slot),
      gate(spec.gate) {}

KeyDefEvent::KeyDefEvent(int32_t eventTick, const KeyDefSpec& spec)
    : SongEvent(kEventKeyDef, eventTick),
      firstSlot(spec.firstSlot),
      lastSlotOrMask(spec.lastSlotOrMask),
      velocityMinus1(spec.velocityMinus1),
      shift(spec.shift),
      channelMinus1(spec.channelMinus1) {
  // The lists are created as a pair, even when only one has actions, so they are either both set
  // or both null after construction.
  if (!spec.pressList.Empty() || !spec.releaseList.Empty()) {
    pressList = std::make_unique<SeedActionList>(spec.pressList);
    releaseList = std::make_unique<SeedActionList>(spec.releaseList);
  }
}

void KeyDefEvent::ReleaseOwned() {
  pressList = nullptr;
  releaseList = nullptr;
}

// A negative count is stored as 0, and data is not read unless the count is positive.
LongMessageEvent::LongMessageEvent(int32_t eventTick, int32_t count, const uint8_t* data)
    : SongEvent(kEventLongMessage, eventTick), byteCount(count < 0 ? 0 : count) {
  if (byteCount > 0) bytes.assign(data, data + byteCount);
}

void LongMessageEvent::ReleaseOwned() {
  bytes.clear();
  // clear() alone would keep the capacity; this asks for the memory back as well.
  bytes.shrink_to_fit();
  byteCount = 0;
}

// ---- report texts -----------------------------------------------------------------------

int32_t LongChipEndEvent::Describe(char (&out)[kDescribeSize]) const {
  out[0] = '\0';
  return 0;
}

int32_t ChipEvent::Describe(char (&out)[kDescribeSize]) const {
  char slotText[16];
  FormatChipSlot(slotText, sizeof(slotText), slot);
  // Turns a length in ticks into a note denominator: a quarter of a measure prints 4. The division
  // drops fractions, so anything longer than a measure prints 0, as does length 0, which must not
  // reach the division.
  const int32_t denominator = length == 0 ? 0 : kTicksPerMeasure / length;
  std::snprintf(out, sizeof(out), "CHIP:%7s %s ,len:%2d(*%d)", ChipKindName(kind), slotText,
                denominator, gate);
  return 0;
}

int32_t AutoNoteEvent::Describe(char (&out)[kDescribeSize]) const {
  char pitch[32];
  // "%2s" pads natural notes on the left to line up with the sharps: slot 2 gives "0 d", slot 15
  // gives "1c+".
  std::snprintf(pitch, sizeof(pitch), "%1d%2s", slot / kSlotsPerOctave,
                kPitchNames[PositionIndex(slot)]);
  std::snprintf(out, sizeof(out), "AUTO: %s,(*%d)", pitch, gate);
  return 0;
}

int32_t TempoEvent::Describe(char (&out)[kDescribeSize]) const {
  std::snprintf(out, sizeof(out), "BPM:     %d", bpm);
  return 0;
}

int32_t KeyDefEvent::Describe(char (&out)[kDescribeSize]) const {
  char range[64] = "";
  // First slot 0 stands for the whole keyboard here, whatever lastSlotOrMask holds. The wheel form
  // matches neither branch and prints empty brackets, because lastSlotOrMask is then not used as a
  // slot.
  if (firstSlot == 0) {
    std::snprintf(range, sizeof(range), "all");
  } else if (firstSlot != kKeyDefWheelForm) {
    FormatKeyboardSlot(range, sizeof(range), firstSlot);
    // A range of one key prints that key once, without a dash.
    if (lastSlotOrMask != firstSlot) {
      char last[24];
      FormatKeyboardSlot(last, sizeof(last), lastSlotOrMask);
      const size_t used = std::strlen(range);
      std::snprintf(range + used, sizeof(range) - used, "-%s", last);
    }
  }
  std::snprintf(out, sizeof(out), "KEYDEF:  [%s]", range);
  if (shift != kNotGiven) AppendF(out, " shift:%d", shift);
  // Stored one lower than written in the script, so 1 is added back for the report; the 64-bit sum
  // wraps at the top of the range and does not overflow.
  if (velocityMinus1 != kNotGiven) AppendF(out, " vel:%d", Wrap32(int64_t{velocityMinus1} + 1));
  if (channelMinus1 != kNotGiven) AppendF(out, " channel:%d", Wrap32(int64_t{channelMinus1} + 1));
  return 0;
}

int32_t LongMessageEvent::Describe(char (&out)[kDescribeSize]) const {
  std::snprintf(out, sizeof(out), "LongMessage: ");
  size_t used = std::strlen(out);
  // Two hex digits per byte while they fit; a long body is cut at the buffer's end.
  for (uint8_t b : bytes) {
    // Both digits and the terminator must fit, so a byte is never cut to a single digit.
    if (used + 2 >= sizeof(out)) break;
    std::snprintf(out + used, sizeof(out) - used, "%02x", b);
    used += 2;
  }
  return 0;
}

int32_t ShortMessageEvent::Describe(char (&out)[kDescribeSize]) const {
  std::snprintf(out, sizeof(out), "ShortMessage: %x", message);
  return 0;
}

int32_t WaveEvent::Describe(char (&out)[kDescribeSize]) const {
  // The number is printed in hexadecimal without padding: wave 26 shows as "1a".
  std::snprintf(out, sizeof(out), "Wave: %x", static_cast<unsigned>(waveNumber));
  return 0;
}

int32_t WordEvent::Describe(char (&out)[kDescribeSize]) const {
  out[0] = '\0';
  return 0;
}

}  // namespace koravi
