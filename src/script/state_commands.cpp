// The one-letter commands that change only the reader's own state (octave, channel, velocity,
// the tick and the default length). The body and the sound seeds read them alike, so both
// take them from this one table.
#include "script/compiler_internal.h"
#include "script/int_math.h"
#include "script/messages.h"

namespace koravi {
namespace {

// One argument for all the handlers, so that they fit the single function pointer type of the
// table; it holds references and lives for one command.
struct StateCommandRead {
  ScriptReader& reader;
  ScriptErrors& errors;
  ScriptState& state;
  UnreadDefaultLength unreadLength;
};

// A ReadLength result of -1 stands for the default length here; other values pass through
// unchanged.
int32_t LengthOrDefault(StateCommandRead& c) {
  const int32_t len = c.reader.ReadLength();
  return len == -1 ? c.state.defaultLength : len;
}

void SetOctave(StateCommandRead& c) {
  // The number is stored before the check, so an octave out of range stays in the state after the
  // error.
  c.state.octave = c.reader.ReadNumber();
  if (c.state.octave < 0 || c.state.octave > 6) c.errors.Report(msg::kMsgBadOctave, true);
}

void StepOctave(StateCommandRead& c, int32_t step) {
  // Only the limit in the direction of the step is tested: at 6 a step up is reported and the
  // octave stays 6.
  const bool canMove = step < 0 ? c.state.octave > 0 : c.state.octave < 6;
  if (canMove) {
    c.state.octave += step;
  } else {
    c.errors.Report(msg::kMsgBadOctave, true);
  }
}
void OctaveDown(StateCommandRead& c) { StepOctave(c, -1); }
void OctaveUp(StateCommandRead& c) { StepOctave(c, +1); }

void SetChannel(StateCommandRead& c) {
  // Stored one lower: @1 gives 0 and @0 gives -1, the lowest value accepted. The 64-bit
  // subtraction keeps the smallest int32 from overflowing.
  c.state.channelMinus1 = Wrap32(int64_t{c.reader.ReadNumber()} - 1);
  if (c.state.channelMinus1 < -1 || c.state.channelMinus1 > 15)
    c.errors.Report(msg::kMsgBadChannel, true);
}

void SetVelocity(StateCommandRead& c) {
  c.state.velocityMinus1 = Wrap32(int64_t{c.reader.ReadNumber()} - 1);
  if (c.state.velocityMinus1 < -1 || c.state.velocityMinus1 > 127)
    c.errors.Report(msg::kMsgBadVelocity, true);
}

void Rest(StateCommandRead& c) {
  const int32_t len = LengthOrDefault(c);
  // A negative tick is the m0 region. The rest is reported but still moves the tick: -1 plus 48
  // gives 47.
  if (c.state.tick < 0) c.errors.Report(msg::kMsgRestInM0, true);
  c.state.tick = Wrap32(int64_t{c.state.tick} + len);
}

void Rewind(StateCommandRead& c) {
  const int32_t len = LengthOrDefault(c);
  // Tested before subtracting: at tick 48 a length of 48 reaches 0, while 49 is reported and
  // leaves the tick alone.
  if (c.state.tick < len) {
    c.errors.Report(msg::kMsgRewindPastStart, true);
  } else {
    c.state.tick = Wrap32(int64_t{c.state.tick} - len);
  }
}

void SetDefaultLength(StateCommandRead& c) {
  int32_t len = c.reader.ReadLength();
  if (len < 0) {
    c.errors.Report(msg::kMsgBadLength, true);
    // The error is reported in either mode; only -1 is replaced, and only when the caller asked
    // for it.
    if (len == -1 && c.unreadLength == UnreadDefaultLength::kFallBackTo48) len = 48;
  }
  c.state.defaultLength = len;
}

struct StateCommand {
  char symbol;
  void (*read)(StateCommandRead&);
};
constexpr StateCommand kStateCommands[] = {
    {'o', SetOctave},   {'<', OctaveDown}, {'>', OctaveUp}, {'@', SetChannel},
    {'v', SetVelocity}, {'r', Rest},       {'p', Rewind},   {'l', SetDefaultLength},
};

}  // namespace

bool ReadStateCommand(char ch, ScriptReader& reader, ScriptState& state,
                      UnreadDefaultLength unreadLength) {
  for (const StateCommand& command : kStateCommands) {
    if (command.symbol != ch) continue;
    StateCommandRead read{reader, reader.Errors(), state, unreadLength};
    command.read(read);
    return true;
  }
  // Nothing has been read or changed here, so the caller can still treat the symbol as its own or
  // report it.
  return false;
}

}  // namespace koravi
