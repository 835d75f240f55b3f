// Internals of the MIDI importer, split by topic:
//   import_score.cpp  the file's events as notes, messages and texts; the file's tempo map
//   import_clock.cpp  the script's tempo map and the placement of real times on its ticks
//   import_text.cpp   texts for the script (Shift-JIS, escapes) and the note names
//   import_parts.cpp  the parts a player may choose and the two hands of a piano part
//   midi_import.cpp   chips, accompaniment and the script text
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "import/midi_file.h"
#include "import/midi_import.h"

namespace koravi::midiimport {

constexpr int32_t kTicksPerBeat = 48;  // the script's time unit
constexpr int32_t kTicksPerMeasure = 192;
constexpr int32_t kMsPerTickBpm = 1250;  // ms = ticks * 1250 / bpm, as the compiler computes
constexpr int32_t kMinBpm = 1;
constexpr int32_t kMaxBpm = 999;
constexpr int32_t kNoteBase = 24;  // MIDI note of note slot 0 (the game's default note base)
constexpr int32_t kDrumChannel = 9;

struct Note {
  int32_t track = 0;  // 0-based
  int32_t channel = 0;
  int32_t key = 0;
  int32_t velocity = 0;
  int64_t start = 0;  // MIDI ticks
  int64_t end = 0;
};

// A channel message other than a note: program change, controller, pressure or bend.
struct Message {
  int32_t track = 0;
  int64_t tick = 0;
  uint8_t status = 0;  // with the channel
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

struct Text {
  int64_t tick = 0;
  std::string bytes;
};

struct TempoPoint {
  int64_t tick = 0;
  uint32_t microsPerBeat = 500000;
};

struct Score {
  int32_t format = 1;
  int32_t ticksPerBeat = 480;
  int32_t trackCount = 0;
  std::vector<Note> notes;         // sorted by start tick (stable: file order within a tick)
  std::vector<Message> messages;   // sorted by tick, stable
  std::vector<TempoPoint> tempos;  // sorted by tick, one per tick (the last one at a tick)
  std::vector<Text> lyrics;        // lyric events, or text events of a karaoke file
  std::vector<std::string> trackNames;
  std::string copyright;
  int32_t strayNoteOffs = 0;
  int32_t unendedNotes = 0;
};

Score BuildScore(const midifile::MidiFile& file);

// The file's tempo map: real time in ms of a MIDI tick (120 BPM until the first tempo event).
class TempoMap {
 public:
  explicit TempoMap(const Score& score);
  double MsAt(int64_t tick) const;

 private:
  struct Segment {
    int64_t tick;
    double ms;
    double msPerTick;
  };
  std::vector<Segment> segments_;
};

// The script's tempo map: integer tempos at script ticks, and the ms the compiler computes
// for a tick under it. Built from the file's tempo changes, each placed at its real time.
class ScriptClock {
 public:
  struct Segment {
    int32_t tick;
    int64_t ms;  // the compiler's ms at `tick`
    int32_t bpm;
    double sourceMs;  // real time of the file's tempo change
  };
  ScriptClock(const Score& score, const TempoMap& map);

  int32_t StartBpm() const { return segments_.front().bpm; }
  // The tempo changes after the start (tick > 0), for "t" commands.
  const std::vector<Segment>& Segments() const { return segments_; }
  // The compiler's ms at a script tick.
  int64_t MsOf(int32_t tick) const;
  // The script tick whose ms is closest to a real time (ms >= 0).
  int32_t Place(double ms) const;

 private:
  int32_t PlaceInSegment(const Segment& s, double ms) const;
  std::vector<Segment> segments_;
};

// ---- parts ----

bool InPart(const PartInfo& part, const Note& n);
// Every (track, channel) pair with notes, in track then channel order.
std::vector<PartInfo> PartsOf(const Score& s);
// ListPartChoices on the score.
std::vector<PartChoice> ChoicesOf(const Score& s);
// The part of the track and channel options: the busiest (melodic before drums) among the
// notes they allow.
bool ChoosePart(const Score& s, const ImportOptions& o, PartInfo* part, std::string* error);
// The part choice of the options: the indexed choice; else the track and channel options
// (the whole piano when they name one of its hands); else the default choice.
bool ResolveChoice(const Score& s, const ImportOptions& o, PartChoice* choice, std::string* error);

// ---- texts ----

// The parameter of $word(...): as HeaderText, with ')' and '\' escaped.
std::string WordText(const std::string& raw, size_t maxBytes);
// The General MIDI name of a program 0..127 ("" for others).
const char* ProgramName(int32_t program);
// The note letter and accidental of a semitone 0..11 ("c", "c+", ...).
const char* NoteName(int32_t semitone);

}  // namespace koravi::midiimport
