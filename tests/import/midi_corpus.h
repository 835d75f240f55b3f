// The importer's test corpus: MIDI files that this code composes and writes with the
// writer of src/import (nothing downloaded). Each entry exercises a part of the
// reader or the conversion: formats 0 and 1, running status, coarse and very fine tick
// resolutions, a dense tempo map, many tracks and all 16 channels, drums, controllers,
// lyrics, system-exclusive and foreign meta events, overlapping notes of one pitch.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "import/midi_file.h"
#include "import/midi_import.h"

namespace koravi::importtest {

// Builds one track; events may be added in any order, Finish sorts them by tick (note-offs
// before note-ons at one tick, as a sequencer writes them).
class TrackBuilder {
 public:
  TrackBuilder& Name(const std::string& name);
  TrackBuilder& Program(int64_t tick, int32_t channel, int32_t program);
  TrackBuilder& Control(int64_t tick, int32_t channel, int32_t controller, int32_t value);
  TrackBuilder& Bend(int64_t tick, int32_t channel, int32_t value);
  // A note; its end is written as note-on with velocity 0 unless `offEvent`.
  TrackBuilder& Note(int64_t tick, int64_t length, int32_t channel, int32_t key,
                     int32_t velocity = 96, bool offEvent = false);
  TrackBuilder& Tempo(int64_t tick, uint32_t microsPerBeat);
  TrackBuilder& Meta(int64_t tick, midifile::EventKind kind, const std::string& text,
                     uint8_t otherType = 0);
  TrackBuilder& SysEx(int64_t tick, const std::string& bytes);
  TrackBuilder& Raw(const midifile::Event& e);
  midifile::Track Finish() const;

 private:
  std::vector<midifile::Event> events_;
};

struct CorpusFile {
  std::string name;
  midifile::MidiFile file;
  bool runningStatus = true;
  midiimport::ImportOptions options;
};

std::vector<CorpusFile> Corpus();

// A note of the source as the play must sound it.
struct SourceNote {
  int32_t channel = 0;  // 0-based
  int32_t key = 0;
  double ms = 0;
  int32_t program = -1;  // the channel's program at the note (the last change at or before it)
};

// Every note of a file with its real time, in time order (read back through the reader, so
// the file's own bytes decide).
std::vector<SourceNote> SourceNotes(const std::vector<uint8_t>& bytes);

}  // namespace koravi::importtest
