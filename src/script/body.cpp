// The note-line body: the main loop over one-letter commands, notes with their accidentals,
// lengths and attachment lists, chords, measures and the m0 region, and key definitions.
// Sound seeds are in seed.cpp, '$' commands in commands.cpp.
//
// Every construct reads exactly the characters it needs and pushes back the first one it does
// not want; errors are reported and the loop goes on with the next character.
#include <algorithm>
#include <cstdio>
#include <string>

#include "script/compiler_internal.h"
#include "script/int_math.h"
#include "script/messages.h"

namespace koravi {

void ReportFormatted(ScriptErrors& errors, const char* format, int value) {
  char text[160];
  const int n = std::snprintf(text, sizeof(text), format, value);
  // The formatted length, not the first NUL: "%c" of a NUL byte in the script would
  // otherwise cut the message before its own line end and run the log's lines together.
  const size_t size = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof(text) - 1);
  errors.Report(std::string(text, size), true);
}

void ReportUnknownSymbol(ScriptErrors& errors, char ch) {
  ReportFormatted(errors, msg::kMsgUnknownSymbol, static_cast<unsigned char>(ch));
}

int32_t LetterPosition(char ch) {
  static constexpr int32_t kPositions[] = {10, 12, 0, 2, 4, 6, 8};  // a..g
  return ch >= 'a' && ch <= 'g' ? kPositions[ch - 'a'] : -1;
}

int32_t GateOf(int32_t gatePercent, int32_t length) {
  return Wrap32(int64_t{gatePercent} * length / 100);
}

int32_t ReadChipKind(ScriptReader& reader) {
  struct KindName {
    const char* longName;
    const char* shortName;
    int32_t kind;
  };
  static constexpr KindName kNames[] = {{"normal", "n", kChipNormal},
                                        {"long", "l", kChipLong},
                                        {"ilong", "i", kChipIlong},
                                        {"secret", "s", kChipSecret},
                                        {"auto", "a", kChipAuto}};
  const std::string name = reader.ReadName();
  for (const KindName& k : kNames)
    if (name == k.longName || name == k.shortName) return k.kind;
  reader.Errors().Report(msg::kMsgBadChipKind, true);
  return -1;
}

namespace {

class BodyCompiler {
 public:
  BodyCompiler(ScriptReader& reader, CompiledSong& song)
      : r_(reader), errors_(reader.Errors()), song_(song) {}
  void Run();

 private:
  void Dispatch(char ch);
  int32_t LengthOrDefault() {
    const int32_t len = r_.ReadLength();
    return len == -1 ? state_.defaultLength : len;
  }
  void Advance(int32_t len) { state_.tick = Wrap32(int64_t{state_.tick} + len); }
  void Move();
  void Bar();
  void ChordEnd();
  void Tempo();
  void ChipKindCommand();

  void Note();
  bool ReadRelativeNote(NoteSpec* spec);
  void ReadLetterNote(char ch, NoteSpec* spec);
  void ReadAccidental(NoteSpec* spec);
  void ReadAttachmentList(NoteSpec* spec);
  void CreateNote(NoteSpec spec);

  void KeyDefinition();
  bool ReadRangeText(std::string* text);
  bool ParseRange(const std::string& text, KeyDefSpec* spec);
  void ReadKeyDefOptions(KeyDefSpec* spec);

  ScriptReader& r_;
  ScriptErrors& errors_;
  CompiledSong& song_;
  ScriptState state_;
  bool inChord_ = false;
  bool done_ = false;
  bool endCharRead_ = false;  // the loop itself read the end of the file
  SeedActionList press_;
  SeedActionList release_;
};

void BodyCompiler::Run() {
  while (!done_ && !r_.AtEnd()) {
    const char ch = r_.ReadChar();
    endCharRead_ = r_.AtEnd();
    Dispatch(ch);
  }
  // A body that stops at the end of the file instead of at "#" always ends with the message
  // for the end character: also when a construct read that end itself (a note on a last line
  // without a line end) or the header already ran to the end (no "#start"); otherwise a script
  // without "#start" would compile as a success with no body at all.
  if (!done_ && !endCharRead_) ReportUnknownSymbol(errors_, kEndChar);
}

void BodyCompiler::Dispatch(char ch) {
  switch (ch) {
    case ' ':
    case '\t': return;
    case '\n':
      errors_.DropReady();
      if (inChord_) {
        errors_.Report(msg::kMsgChordNewline, true);
        inChord_ = false;
      }
      return;
    case ';': r_.SkipTo("\n"); return;
    case '#': done_ = true; return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'g':
    case 'w':
    case '&':
      r_.UnreadChar(ch);
      Note();
      return;
    case '!': ChipKindCommand(); return;
    case 't': Tempo(); return;
    case 'm': Move(); return;
    case '|': Bar(); return;
    case '(':
      if (inChord_) {
        errors_.Report(msg::kMsgNestedChord, true);
      } else {
        inChord_ = true;
      }
      return;
    case ')': ChordEnd(); return;
    case '"': KeyDefinition(); return;
    case '$': ExtendedCommand(r_, state_, song_); return;
    default:
      if (!ReadStateCommand(ch, r_, state_, UnreadDefaultLength::kFallBackTo48))
        ReportUnknownSymbol(errors_, ch);
      return;
  }
}

void BodyCompiler::Move() {
  const int32_t n = r_.ReadNumber();
  if (n == 0) {
    state_.tick = kM0Tick;
  } else {
    state_.tick = Wrap32((int64_t{n} - 1) * kTicksPerMeasure);
    const char ch = r_.ReadChar();
    if (ch == ':') {
      Advance(r_.ReadNumber());
    } else {
      r_.UnreadChar(ch);
    }
  }
  if (inChord_) errors_.Report(msg::kMsgMoveInChord, true);
}

void BodyCompiler::Bar() {
  state_.tick = Wrap32((int64_t{state_.tick} / kTicksPerMeasure + 1) * kTicksPerMeasure);
  if (inChord_) errors_.Report(msg::kMsgMoveInChord, true);
}

void BodyCompiler::ChordEnd() {
  if (!inChord_) {
    errors_.Report(msg::kMsgUnpairedChordEnd, true);
    return;
  }
  inChord_ = false;
  Advance(LengthOrDefault());
}

// A tempo of 0 or below would be divided by in the timing pass: it is refused here.
void BodyCompiler::Tempo() {
  const int32_t bpm = r_.ReadNumber();
  if (bpm <= 0) {
    errors_.Report(msg::kMsgBadTempo, true);
    return;
  }
  song_.AddTempo(state_.tick, bpm);
}

void BodyCompiler::ChipKindCommand() {
  const int32_t kind = ReadChipKind(r_);
  if (kind >= 0) state_.chipKind = kind;
}

// ---- notes ------------------------------------------------------------------------------

void BodyCompiler::Note() {
  errors_.Arm(msg::kMsgNoteNewline);
  press_.Clear();
  release_.Clear();
  NoteSpec spec;
  const char ch = r_.ReadChar();
  bool complete = true;
  if (ch == '&') {
    complete = ReadRelativeNote(&spec);
  } else {
    ReadLetterNote(ch, &spec);
  }
  if (complete) {
    spec.length = LengthOrDefault();
    spec.gate = GateOf(state_.gatePercent, spec.length);
    spec.kind = state_.chipKind;
  }
  state_.lastSlot = spec.slot;
  const int32_t step = spec.length;

  r_.SkipBlanks();
  for (;;) {
    const char next = r_.ReadChar();
    if (next == '[') {
      ReadAttachmentList(&spec);
    } else if (next == '{') {
      ReadSoundSeed(r_, state_, press_, release_);
    } else {
      r_.UnreadChar(next);
      break;
    }
    r_.SkipBlanks();
  }
  errors_.Disarm();

  CreateNote(spec);
  if (state_.tick < 0) errors_.Report(msg::kMsgChipInM0, true);
  if (!inChord_) Advance(step);
}

// "&(n)": n semitones from the last slot. False when the parentheses are missing: the note
// then stays as started (normal, slot 0, length 0).
bool BodyCompiler::ReadRelativeNote(NoteSpec* spec) {
  if (r_.ReadChar() != '(') {
    errors_.Report(msg::kMsgRelativeNeedsParens, true);
    errors_.Disarm();
    return false;
  }
  const int64_t semitone = int64_t{SlotToSemitone(state_.lastSlot)} + r_.ReadNumber();
  if (r_.ReadChar() != ')') {
    errors_.Report(msg::kMsgRelativeNeedsParens, true);
    errors_.Disarm();
    return false;
  }
  const int64_t q = semitone / 12;
  const int64_t rem = semitone % 12;
  const int64_t slot = rem + (rem >= 5 ? 1 : 0) + kSlotsPerOctave * q;
  if (slot < 0 || slot >= kKeyboardSlotCount) {
    errors_.Report(msg::kMsgRelativeOutOfRange, true);
    spec->slot = 0;
  } else {
    spec->slot = static_cast<int32_t>(slot);
  }
  return true;
}

void BodyCompiler::ReadLetterNote(char ch, NoteSpec* spec) {
  if (ch == 'w') {
    const char side = r_.ReadChar();
    if (side == 'r') {
      spec->slot = kRightWheel;
    } else {
      if (side != 'l') r_.UnreadChar(side);
      spec->slot = kLeftWheel;
    }
  } else {
    spec->slot = Wrap32(LetterPosition(ch) + int64_t{kSlotsPerOctave} * state_.octave);
  }
  ReadAccidental(spec);
  // A note outside the keyboard and the wheels (c- in octave 0, b+ in octave 6, an octave left
  // out of range) would index the play's lane tables out of bounds: refused, stored as slot 0.
  if (!IsPlayableSlot(spec->slot)) {
    errors_.Report(msg::kMsgNoteOutOfRange, true);
    spec->slot = 0;
  }
}

// "+" / "-" move one slot, skipping the gap positions 5 and 13 on the keyboard.
void BodyCompiler::ReadAccidental(NoteSpec* spec) {
  const char ch = r_.ReadChar();
  if (ch != '+' && ch != '-') {
    r_.UnreadChar(ch);
    return;
  }
  const int32_t step = ch == '+' ? 1 : -1;
  spec->slot = Wrap32(int64_t{spec->slot} + step);
  const int32_t position = spec->slot % kSlotsPerOctave;
  if (spec->slot < kWheelSlotBase && (position == 5 || position == 13))
    spec->slot = Wrap32(int64_t{spec->slot} + step);
}

// "[...]" after a note; changes only this note. Ends at "]", a newline or the end (consumed).
void BodyCompiler::ReadAttachmentList(NoteSpec* spec) {
  for (;;) {
    const char ch = r_.ReadChar();
    if (r_.AtEnd() || ch == ']' || ch == '\n') return;
    if (ch == '!') {
      spec->kind = ReadChipKind(r_);
    } else if (ch == 'v') {
      spec->velocityMinus1 = Wrap32(int64_t{r_.ReadNumber()} - 1);
    } else if (ch == 'a') {
      const char next = r_.ReadChar();
      if (next == 'v') {
        spec->velocityMinus1 = Wrap32(int64_t{r_.ReadNumber()} - 1);
        continue;
      }
      if (next != 'l') r_.UnreadChar(next);
      spec->gate = r_.ReadLength();
    } else if (ch == 'l') {
      spec->length = r_.ReadLength();
    }
  }
}

void BodyCompiler::CreateNote(NoteSpec spec) {
  if (spec.kind == kChipAuto) {
    if (spec.velocityMinus1 == -1) spec.velocityMinus1 = state_.velocityMinus1;
    if (spec.channelMinus1 == -2) spec.channelMinus1 = state_.channelMinus1;
    song_.AddChip(state_.tick, spec);
    return;
  }
  spec.channelMinus1 = -1;
  if (!press_.Empty() || !release_.Empty()) {
    song_.AddChipWithSeed(state_.tick, spec, press_, release_);
  } else {
    song_.AddChip(state_.tick, spec);
  }
}

// ---- key definitions --------------------------------------------------------------------

constexpr size_t kRangeTextLimit = 128;

void BodyCompiler::KeyDefinition() {
  errors_.Arm(msg::kMsgKeyDefNewline);
  KeyDefSpec spec;
  std::string text;
  if (ReadRangeText(&text)) {
    const bool valid = ParseRange(text, &spec);
    ReadKeyDefOptions(&spec);
    const char ch = r_.ReadChar();
    if (ch == '{') {
      spec.pressList.Clear();
      spec.releaseList.Clear();
      ReadSoundSeed(r_, state_, spec.pressList, spec.releaseList);
      if (spec.shift == kNotGiven) spec.shift = 0;
    } else {
      r_.UnreadChar(ch);
    }
    if (valid) song_.AddKeyDef(state_.tick, spec);
  }
  errors_.Disarm();
}

// The text up to the closing double quote; false (no event) at a newline, the end, or after
// 128 characters without the quote.
bool BodyCompiler::ReadRangeText(std::string* text) {
  for (;;) {
    const char ch = r_.ReadChar();
    if (r_.AtEnd() || ch == '\n') return false;
    if (ch == '"') return true;
    *text += ch;
    if (text->size() >= kRangeTextLimit) {
      errors_.Report(msg::kMsgKeyDefTooLong, true);
      return false;
    }
  }
}

// Keyboard ranges ("all", "key", "3c-4b", ...) or the wheel form ("w", "wl+", ...). False
// after a second "-".
bool BodyCompiler::ParseRange(const std::string& text, KeyDefSpec* spec) {
  int32_t bounds[2] = {0, 0};
  int which = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = std::string_view(text).substr(i);
    if (rest.substr(0, 3) == "all" || rest.substr(0, 3) == "key") {
      spec->firstSlot = 0;
      spec->lastSlotOrMask = rest[0] == 'a' ? 127 : 99;
      return true;
    }
    const char ch = text[i];
    if (ch == 'w') {
      int32_t mask = kMaskLeftDown | kMaskLeftUp | kMaskRightDown | kMaskRightUp;
      for (char c : text.substr(i + 1)) {
        if (c == 'l') mask &= kMaskLeftDown | kMaskLeftUp;
        if (c == 'r') mask &= kMaskRightDown | kMaskRightUp;
        if (c == '+') mask &= kMaskLeftUp | kMaskRightUp;
        if (c == '-') mask &= kMaskLeftDown | kMaskRightDown;
      }
      spec->firstSlot = kKeyDefWheelForm;
      spec->lastSlotOrMask = mask;
      return true;
    }
    if (ch >= '0' && ch <= '6') {
      bounds[which] = (ch - '0') * kSlotsPerOctave;
    } else if (LetterPosition(ch) >= 0) {
      bounds[which] += LetterPosition(ch);
    } else if (ch == '+') {
      bounds[which] += 1;
    } else if (ch == '-') {
      if (which == 1) {
        errors_.Report(msg::kMsgKeyDefTwoDashes, true);
        return false;
      }
      which = 1;
    }
  }
  spec->firstSlot = bounds[0];
  spec->lastSlotOrMask = bounds[1] == 0 ? bounds[0] : bounds[1];
  return true;
}

// "[@n sn vn]" after the range; anything else inside is reported and skipped.
void BodyCompiler::ReadKeyDefOptions(KeyDefSpec* spec) {
  char ch = r_.ReadChar();
  if (ch != '[') {
    r_.UnreadChar(ch);
    return;
  }
  for (;;) {
    ch = r_.ReadChar();
    if (r_.AtEnd() || ch == ']') return;
    if (ch == ' ') continue;
    if (ch == '@') {
      spec->channelMinus1 = Wrap32(int64_t{r_.ReadNumber()} - 1);
    } else if (ch == 's') {
      spec->shift = r_.ReadNumber();
    } else if (ch == 'v') {
      const int32_t v = r_.ReadNumber();
      spec->velocityMinus1 = v == 0 ? 100 : Wrap32(int64_t{v} - 1);
    } else {
      ReportUnknownSymbol(errors_, ch);
    }
  }
}

}  // namespace

void CompileBody(ScriptReader& reader, CompiledSong& song) {
  BodyCompiler compiler(reader, song);
  compiler.Run();
}

}  // namespace koravi
