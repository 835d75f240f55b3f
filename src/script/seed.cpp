// Sound seeds ("{...}"): what a chip or a key definition sounds when its key is pressed and,
// after "/", when it is released. A seed works on its own copy of the caller's state; nothing
// it changes reaches the caller.
#include "script/compiler_internal.h"
#include "script/int_math.h"
#include "script/messages.h"

namespace koravi {
namespace {

// Turns the seed text into actions in one pass: Run hands each character to Dispatch, which
// changes state_ or has Note append to the list target_ points at. Time is kept in state_.tick,
// counted from the press until Slash restarts it for the release.
class SeedReader {
 public:
  SeedReader(ScriptReader& reader, const ScriptState& caller, SeedActionList& press,
             SeedActionList& release)
      : r_(reader), errors_(reader.Errors()), state_(caller), release_(release), target_(&press) {
    // Octave, default length and gate percentage carry over from the caller; only these three
    // start afresh.
    state_.tick = 0;
    state_.velocityMinus1 = 0;  // the caller's velocity
    state_.channelMinus1 = -1;  // the caller's channel
  }
  void Run();

 private:
  bool Dispatch(char ch);  // false at the end of the seed
  // A -1 from ReadLength selects the default length; other results pass through as read.
  int32_t LengthOrDefault() {
    const int32_t len = r_.ReadLength();
    return len == -1 ? state_.defaultLength : len;
  }
  void Advance(int32_t len) { state_.tick = Wrap32(int64_t{state_.tick} + len); }
  void Note(char ch);
  bool ReadRelativeOffset(int32_t* offset);
  void ChordEnd();
  void Slash();

  ScriptReader& r_;
  ScriptErrors& errors_;
  ScriptState state_;
  SeedActionList& release_;
  SeedActionList* target_;
  bool inChord_ = false;
};

void SeedReader::Run() {
  while (!r_.AtEnd()) {
    if (!Dispatch(r_.ReadChar())) return;
  }
}

bool SeedReader::Dispatch(char ch) {
  switch (ch) {
    case '}':
    case '\n': return false;
    case ' ': break;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'g':
    case '&': Note(ch); break;
    case '(':
      if (inChord_) {
        errors_.Report(msg::kMsgNestedChord, true);
      } else {
        inChord_ = true;
      }
      break;
    case ')': ChordEnd(); break;
    case '/': Slash(); break;
    case '$': SeedExtendedCommand(r_, state_, *target_); break;
    default:
      if (!ReadStateCommand(ch, r_, state_, UnreadDefaultLength::kKeep))
        ReportUnknownSymbol(errors_, ch);
      break;
  }
  return true;
}

// Notes inside a chord leave the tick alone, so the length after ")" is what moves time on.
// Without one the tick stays put, with no default length used, and the next note starts together
// with the chord.
void SeedReader::ChordEnd() {
  if (!inChord_) {
    errors_.Report(msg::kMsgUnpairedChordEnd, true);
    return;
  }
  inChord_ = false;
  const int32_t len = r_.ReadLength();
  if (len != -1) Advance(len);
}

// target_ doubles as the record that a slash was seen, so the press and release lists must be two
// different objects.
void SeedReader::Slash() {
  if (target_ == &release_) {
    errors_.Report(msg::kMsgTwoSlashes, true);
    return;
  }
  target_ = &release_;
  state_.tick = 0;
}

bool SeedReader::ReadRelativeOffset(int32_t* offset) {
  if (r_.ReadChar() != '(') {
    errors_.Report(msg::kMsgRelativeNeedsParens, true);
    return false;
  }
  const int64_t n = r_.ReadNumber();
  if (r_.ReadChar() != ')') {
    errors_.Report(msg::kMsgRelativeNeedsParens, true);
    return false;
  }
  // Converts semitones to slots: each octave has an unused slot after its fifth note, so
  // remainders from 5 up move one further. 4 stays 4, 7 becomes 8, and 12 becomes exactly
  // kSlotsPerOctave.
  const int64_t q = n / 12;
  const int64_t rem = n % 12;
  *offset = Wrap32(rem + (rem >= 5 ? 1 : 0) + kSlotsPerOctave * q);
  return true;
}

// A seed note: "&(n)" relative to the chip's slot, or a letter with an optional "+"/"-" that
// moves exactly one slot (no gap skipping). "?" makes it a hold note: it sounds while the key
// is held, its note-off going to the release list.
void SeedReader::Note(char ch) {
  int32_t action = kSeedAbsoluteNote;
  int32_t slot = 0;
  if (ch == '&') {
    if (!ReadRelativeOffset(&slot)) return;
    action = kSeedRelativeNote;
  } else {
    slot = Wrap32(LetterPosition(ch) + int64_t{kSlotsPerOctave} * state_.octave);
    const char sign = r_.ReadChar();
    if (sign == '+') {
      slot = Wrap32(int64_t{slot} + 1);
    } else if (sign == '-') {
      slot = Wrap32(int64_t{slot} - 1);
    } else {
      // Not a sign, so it goes back: it may be the "?", a length digit or the next command.
      r_.UnreadChar(sign);
    }
  }
  const char next = r_.ReadChar();
  const bool hold = next == '?';
  int32_t length = 0;
  int32_t gate = 0;
  if (hold) {
    if (state_.tick != 0) errors_.Report(msg::kMsgHoldNotFirst, true);
  } else {
    r_.UnreadChar(next);
    length = LengthOrDefault();
    // The gate sets when the note-off falls, while the full length moves the tick. At tick 96 with
    // length 48 and a gate of 40, the note ends at 136 and the next starts at 144.
    gate = GateOf(state_.gatePercent, length);
  }
  target_->Append({state_.tick, action, state_.channelMinus1, state_.velocityMinus1, slot});
  SeedActionList& offList = hold ? release_ : *target_;
  // Each note-off directly follows its note-on unless a hold sends it to the release list, so
  // items are not in time order when chords overlap. A hold has gate 0, which puts its note-off at
  // the current tick.
  offList.Append(
      {Wrap32(int64_t{state_.tick} + gate), action, state_.channelMinus1, kSeedNoteOff, slot});
  if (!inChord_) Advance(length);
}

}  // namespace

// The reader must already be past the opening brace. Actions are added behind whatever the lists
// hold, since neither list is cleared here.
void ReadSoundSeed(ScriptReader& reader, const ScriptState& caller, SeedActionList& press,
                   SeedActionList& release) {
  SeedReader seed(reader, caller, press, release);
  seed.Run();
}

}  // namespace koravi
