// Internal interfaces between the compiler's parts: the body loop's running state and the
// readers of notes, sound seeds, key definitions, '$' commands and the header.
#pragma once
#include <cstdint>
#include <string>

#include "script/compiled_song.h"
#include "script/compiler.h"
#include "script/script_reader.h"

namespace koravi {

// The body's running state; copied by value into a sound seed.
struct ScriptState {
  int32_t octave = 3;
  int32_t tick = 0;
  int32_t defaultLength = 48;
  int32_t velocityMinus1 = -1;
  int32_t channelMinus1 = -1;
  int32_t chipKind = kChipNormal;
  int32_t lastSlot = 0;
  int32_t gatePercent = 100;
};

// Reports a fatal message that has one printf argument.
void ReportFormatted(ScriptErrors& errors, const char* format, int value);
void ReportUnknownSymbol(ScriptErrors& errors, char ch);

// "!" kind names; -1 (with its message) when the name is not one of them.
int32_t ReadChipKind(ScriptReader& reader);
// Letter -> position in the octave (a 10, b 12, c 0, ...); -1 for other characters.
int32_t LetterPosition(char ch);
// gate percent * length / 100, computed wide and kept to 32 bits.
int32_t GateOf(int32_t gatePercent, int32_t length);

// What "l" leaves as the default length when no length can be read after it: the body falls
// back to 48, a sound seed keeps the unread value.
enum class UnreadDefaultLength { kFallBackTo48, kKeep };
// The commands that change only the reader's state, read alike in the body and in a sound
// seed: o < > (octave), @ (channel), v (velocity), r (rest), p (rewind), l (default length).
// Each reads its argument and reports a bad value. False, with nothing read, when `ch` is
// none of them.
bool ReadStateCommand(char ch, ScriptReader& reader, ScriptState& state,
                      UnreadDefaultLength unreadLength);

// Reads one "{...}" (the "{" already consumed) into the two lists, starting from `caller`.
void ReadSoundSeed(ScriptReader& reader, const ScriptState& caller, SeedActionList& press,
                   SeedActionList& release);

// After "$" in the body / in a sound seed.
void ExtendedCommand(ScriptReader& reader, ScriptState& state, CompiledSong& song);
void SeedExtendedCommand(ScriptReader& reader, ScriptState& seedState, SeedActionList& target);

void CompileBody(ScriptReader& reader, CompiledSong& song);

// Header readers; `songFolder` carries its trailing separator.
void ReadSongHeader(ScriptReader& reader, const std::string& songFolder, CompileContext& ctx);
void ReadWaveTable(ScriptReader& reader, const std::string& songFolder, CompileContext& ctx);
// atoi-style: leading blanks, an optional sign, the decimal digits after it; 0 when none.
int32_t HeaderInteger(const std::string& value);

}  // namespace koravi
