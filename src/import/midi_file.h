// Standard MIDI Files: a reader for formats 0 and 1 with ticks-per-beat timing, and a writer
// that the tests and the fuzz seeds use to make files of their own.
//
// The reader trusts nothing in the file: every chunk length, variable-length number, meta
// length and data byte is checked against the bytes that are really there before it is used,
// and an error names the byte offset where the file went wrong. Absolute ticks are 64-bit, so
// no sum of delta times can overflow. System-exclusive data and meta events that the importer
// has no use for are skipped by their lengths and not stored.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace koravi::midifile {

enum class EventKind : uint8_t {
  kNoteOff,          // data1 key, data2 velocity
  kNoteOn,           // data1 key, data2 velocity (0 is a note-off; the reader keeps it as sent)
  kPolyPressure,     // data1 key, data2 pressure
  kControl,          // data1 controller, data2 value
  kProgram,          // data1 program 0..127
  kChannelPressure,  // data1 pressure
  kPitchBend,        // data1 low 7 bits, data2 high 7 bits
  kTempo,            // tempo: microseconds per beat (1..0xFFFFFF)
  kText,             // meta 0x01
  kCopyright,        // meta 0x02
  kTrackName,        // meta 0x03
  kLyric,            // meta 0x05
  // Only written (by the writer), never stored by the reader, which skips them:
  kSysEx,      // text holds the bytes after 0xF0
  kOtherMeta,  // data1 the meta type, text the data
};

struct Event {
  int64_t tick = 0;  // absolute, from the start of the track
  EventKind kind = EventKind::kNoteOn;
  uint8_t channel = 0;  // 0..15 for channel messages
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  uint32_t tempo = 0;
  std::string text;  // raw bytes of text events
};

struct Track {
  std::vector<Event> events;  // in file order, ticks never decreasing
};

struct MidiFile {
  int32_t format = 1;
  int32_t ticksPerBeat = 480;
  std::vector<Track> tracks;
};

struct ReadError {
  std::string message;  // one line, no trailing newline
  size_t offset = 0;    // byte offset in the file where the problem was found
};

// Files larger than this are refused before anything is read from them.
constexpr size_t kMaxFileBytes = size_t{64} << 20;

// Parses a whole file. False with `error` set on anything that is not a well-formed format 0
// or 1 file with ticks-per-beat timing; `out` is then unspecified.
bool ReadMidiFile(const uint8_t* data, size_t size, MidiFile* out, ReadError* error);

// "message at byte N" for error reports.
std::string DescribeError(const ReadError& error);

struct WriteOptions {
  bool runningStatus = true;  // omit a status byte that repeats the previous one
};

// Writes `file` as an SMF. Events of a track must be in tick order. A track gets an end-of-track
// meta event after its last event.
std::vector<uint8_t> WriteMidiFile(const MidiFile& file, const WriteOptions& options = {});

}  // namespace koravi::midifile
