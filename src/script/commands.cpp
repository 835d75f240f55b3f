// '$' commands: MIDI program changes and raw messages, wave triggers, the gate percent, MIDI
// byte strings (short messages or system-exclusive data) and lyric lines.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "script/compiler_internal.h"
#include "script/int_math.h"
#include "script/messages.h"

namespace koravi {
namespace {

enum Command : int32_t {
  kCmdUnknown = -1,
  kCmdProgram = 0,
  kCmdShortMessage = 5,
  kCmdWave = 7,
  kCmdGateTime = 9,
  kCmdMidi = 10,
  kCmdWord = 11,
};

struct CommandName {
  const char* name;
  Command command;
};
constexpr CommandName kCommands[] = {
    {"program", kCmdProgram},   {"smsg", kCmdShortMessage}, {"wav", kCmdWave},  {"wave", kCmdWave},
    {"gatetime", kCmdGateTime}, {"gt", kCmdGateTime},       {"midi", kCmdMidi}, {"word", kCmdWord},
};

constexpr size_t kMidiByteLimit = 128;  // bytes kept from one "midi" parameter
constexpr size_t kWordTextLimit = 255;  // bytes kept from one "word" text

Command ReadCommand(ScriptReader& r) {
  const std::string name = r.ReadName();
  for (const CommandName& c : kCommands)
    if (name == c.name) return c.command;
  char text[400];
  std::snprintf(text, sizeof(text), msg::kMsgUnknownCommand, name.c_str());
  r.Errors().Report(text, true);
  return kCmdUnknown;
}

// "(n" then everything up to the closing ")". False (and nothing more read) without "(".
bool ReadNumericParameter(ScriptReader& r, int32_t* n) {
  if (r.ReadChar() != '(') {
    r.Errors().Report(msg::kMsgNoParameter, true);
    return false;
  }
  *n = r.ReadNumber();
  r.SkipTo(")");
  return true;
}

int HexDigit(char ch) {
  if (IsDigit(ch)) return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// "(90 3c 7f)": up to 4 bytes are one short message (first byte lowest), more are
// system-exclusive data. Digits past the byte limit are read but not kept.
void MidiCommand(ScriptReader& r, const ScriptState& state, CompiledSong& song) {
  ScriptErrors& errors = r.Errors();
  if (r.ReadChar() != '(') {
    errors.Report(msg::kMsgMidiNoParens, true);
    return;
  }
  std::vector<uint8_t> bytes;
  size_t digits = 0;
  int pending = 0;
  for (;;) {
    const char ch = r.ReadChar();
    if (ch == ')') break;
    if (ch == ' ' || (ch == 'x' && digits == 0)) continue;
    const int d = HexDigit(ch);
    if (d < 0) {
      errors.Report(msg::kMsgMidiBadChar, true);
      return;
    }
    if (digits % 2 == 0) {
      pending = d;
    } else if (bytes.size() < kMidiByteLimit) {
      bytes.push_back(static_cast<uint8_t>(pending * 16 + d));
    }
    ++digits;
  }
  if (digits == 0 || digits % 2 != 0) {
    errors.Report(msg::kMsgMidiOddOrEmpty, true);
    return;
  }
  if (bytes.size() <= 4) {
    uint32_t message = 0;
    for (size_t i = 0; i < bytes.size(); ++i) message |= uint32_t{bytes[i]} << (8 * i);
    song.AddShortMessage(state.tick, message);
  } else {
    song.AddLongMessage(state.tick, static_cast<int32_t>(bytes.size()), bytes.data());
  }
}

constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Raw bytes up to ")": case kept, a Shift-JIS character kept whole, "\" escapes the next
// byte. A newline or the end closes the text with a message; the event is still made.
void WordCommand(ScriptReader& r, const ScriptState& state, CompiledSong& song) {
  ScriptErrors& errors = r.Errors();
  if (r.ReadChar() != '(') {
    errors.Report(msg::kMsgWordNoParens, true);
    return;
  }
  auto next = [&r](char* ch) { return r.PopStacked(ch) || r.ReadRawByte(ch); };
  std::string text;
  char ch;
  for (;;) {
    if (!next(&ch)) {
      errors.Report(msg::kMsgWordUnclosed, true);
      break;
    }
    if (ch == ')') break;
    if (ch == '\n') {
      errors.Report(msg::kMsgWordUnclosed, true);
      errors.NewlineRead();
      break;
    }
    if (IsLeadByte(static_cast<unsigned char>(ch))) {
      char trail;
      if (!next(&trail)) continue;  // the end: reported on the next turn
      if (text.size() + 2 <= kWordTextLimit) {
        text += ch;
        text += trail;
      }
      continue;
    }
    if (ch == '\\' && !next(&ch)) continue;
    if (text.size() < kWordTextLimit) text += ch;
  }
  song.AddWord(state.tick, std::move(text));
}

}  // namespace

void ExtendedCommand(ScriptReader& r, ScriptState& state, CompiledSong& song) {
  ScriptErrors& errors = r.Errors();
  const Command command = ReadCommand(r);
  errors.Arm(msg::kMsgCommandNewline);
  if (command == kCmdMidi || command == kCmdWord) {
    if (command == kCmdMidi) {
      MidiCommand(r, state, song);
    } else {
      WordCommand(r, state, song);
    }
    errors.Disarm();
    return;
  }
  int32_t n = 0;
  if (!ReadNumericParameter(r, &n)) {
    errors.Disarm();
    return;
  }
  switch (command) {
    case kCmdProgram:
      if (n < 1 || n > 128) {
        errors.Report(msg::kMsgProgramRange, true);
      } else if (state.channelMinus1 != -1) {
        const uint32_t status = 0xC0u + static_cast<uint32_t>(state.channelMinus1);
        song.AddShortMessage(state.tick, (static_cast<uint32_t>(n - 1) << 8) | status);
      }
      break;
    case kCmdShortMessage: song.AddShortMessage(state.tick, static_cast<uint32_t>(n)); break;
    case kCmdWave:
      if (n >= 0 && n <= 255) {
        song.AddWave(state.tick, n);
      } else {
        errors.Report(msg::kMsgWaveRange, true);
      }
      break;
    case kCmdGateTime: state.gatePercent = n; break;
    default: break;
  }
  errors.Disarm();
}

void SeedExtendedCommand(ScriptReader& r, ScriptState& seedState, SeedActionList& target) {
  ScriptErrors& errors = r.Errors();
  const Command command = ReadCommand(r);
  errors.Arm(msg::kMsgCommandNewline);
  if (command != kCmdWave && command != kCmdGateTime) {
    errors.Report(msg::kMsgNotInSeed, true);
    errors.Disarm();
    return;
  }
  if (r.ReadChar() != '(') errors.Report(msg::kMsgNoParameter, true);
  const int32_t n = r.ReadNumber();
  r.SkipTo(")");
  if (command == kCmdWave) {
    if (n >= 0 && n <= 255) {
      target.Append({seedState.tick, n, 0, 0, 0});
    } else {
      errors.Report(msg::kMsgWaveRange, true);
    }
  } else {
    seedState.gatePercent = n;
  }
  // The guard stays armed: the note or key definition that owns the seed disarms it.
}

}  // namespace koravi
