// The corpus files, composed here. Pitches and rhythms are simple patterns (scales, triads,
// a walking bass, a drum groove) so that a failure points at a plain place in the music.
#include "midi_corpus.h"

#include <algorithm>
#include <deque>
#include <map>

namespace koravi::importtest {

using midifile::Event;
using midifile::EventKind;
using midifile::MidiFile;
using midifile::Track;

namespace {

Event Channel(int64_t tick, EventKind kind, int32_t channel, int32_t d1, int32_t d2) {
  Event e;
  e.tick = tick;
  e.kind = kind;
  e.channel = static_cast<uint8_t>(channel);
  e.data1 = static_cast<uint8_t>(d1);
  e.data2 = static_cast<uint8_t>(d2);
  return e;
}

bool IsOff(const Event& e) {
  return e.kind == EventKind::kNoteOff || (e.kind == EventKind::kNoteOn && e.data2 == 0);
}

}  // namespace

TrackBuilder& TrackBuilder::Name(const std::string& name) {
  return Meta(0, EventKind::kTrackName, name);
}
TrackBuilder& TrackBuilder::Program(int64_t tick, int32_t channel, int32_t program) {
  return Raw(Channel(tick, EventKind::kProgram, channel, program, 0));
}
TrackBuilder& TrackBuilder::Control(int64_t tick, int32_t channel, int32_t controller,
                                    int32_t value) {
  return Raw(Channel(tick, EventKind::kControl, channel, controller, value));
}
TrackBuilder& TrackBuilder::Bend(int64_t tick, int32_t channel, int32_t value) {
  return Raw(Channel(tick, EventKind::kPitchBend, channel, value & 0x7F, value >> 7));
}
TrackBuilder& TrackBuilder::Note(int64_t tick, int64_t length, int32_t channel, int32_t key,
                                 int32_t velocity, bool offEvent) {
  Raw(Channel(tick, EventKind::kNoteOn, channel, key, velocity));
  return Raw(offEvent ? Channel(tick + length, EventKind::kNoteOff, channel, key, 64)
                      : Channel(tick + length, EventKind::kNoteOn, channel, key, 0));
}
TrackBuilder& TrackBuilder::Tempo(int64_t tick, uint32_t microsPerBeat) {
  Event e;
  e.tick = tick;
  e.kind = EventKind::kTempo;
  e.tempo = microsPerBeat;
  return Raw(e);
}
TrackBuilder& TrackBuilder::Meta(int64_t tick, EventKind kind, const std::string& text,
                                 uint8_t otherType) {
  Event e;
  e.tick = tick;
  e.kind = kind;
  e.data1 = otherType;
  e.text = text;
  return Raw(e);
}
TrackBuilder& TrackBuilder::SysEx(int64_t tick, const std::string& bytes) {
  return Meta(tick, EventKind::kSysEx, bytes);
}
TrackBuilder& TrackBuilder::Raw(const Event& e) {
  events_.push_back(e);
  return *this;
}

Track TrackBuilder::Finish() const {
  Track t;
  t.events = events_;
  std::stable_sort(t.events.begin(), t.events.end(), [](const Event& a, const Event& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    return IsOff(a) && !IsOff(b);
  });
  return t;
}

namespace {

constexpr int32_t kDrums = 9;

// A C major scale up and down with a rest in the middle; one note per beat at `ppq`.
CorpusFile Format0Melody() {
  CorpusFile c;
  c.name = "format0_melody";
  c.file.format = 0;
  c.file.ticksPerBeat = 96;
  TrackBuilder t;
  t.Name("Scale Song").Tempo(0, 500000).Program(0, 0, 73).Program(0, 1, 32);
  const int32_t scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60};
  int64_t tick = 0;
  for (int32_t i = 0; i < 15; ++i) {
    if (i == 8) tick += 96;  // a rest
    t.Note(tick, 80, 0, scale[i], 70 + i * 3);
    tick += 96;
  }
  for (int64_t bar = 0; bar < 4; ++bar) t.Note(bar * 384, 360, 1, bar % 2 ? 43 : 36, 80);
  c.file.tracks.push_back(t.Finish());
  return c;
}

// A band over a tempo map of dozens of changes, most of them tempos no integer holds.
CorpusFile BandTempoMap() {
  CorpusFile c;
  c.name = "band_tempo_map";
  c.file.format = 1;
  c.file.ticksPerBeat = 480;
  const int64_t beat = 480;
  const int32_t beats = 64;
  TrackBuilder conductor;
  conductor.Name("Tempo Map Band").Meta(0, EventKind::kCopyright, "Test Composer");
  conductor.Meta(0, EventKind::kOtherMeta, std::string("\x04\x02\x18\x08", 4), 0x58);
  for (int32_t i = 0; i < 40; ++i) {
    const double bpm = 96.0 + 3.37 * i + (i % 3) * 0.41;
    conductor.Tempo(i * beat * 3 / 2, static_cast<uint32_t>(60000000.0 / bpm));
  }
  c.file.tracks.push_back(conductor.Finish());

  TrackBuilder piano;  // triads on every beat and a melody above them
  piano.Name("Piano").Program(0, 0, 0);
  const int32_t roots[] = {60, 65, 67, 60, 57, 62, 67, 60};
  for (int32_t b = 0; b < beats; ++b) {
    const int32_t root = roots[(b / 4) % 8];
    for (int32_t k : {0, 4, 7}) piano.Note(b * beat, beat * 9 / 10, 0, root + k - 12, 70);
    piano.Note(b * beat, beat / 2, 0, root + 12 + (b % 4) * 2, 100);
    piano.Note(b * beat + beat / 2, beat / 2, 0, root + 14 + (b % 3), 90);
  }
  c.file.tracks.push_back(piano.Finish());

  TrackBuilder bass;  // a walking bass; the lowest note has no note slot
  bass.Name("Bass").Program(0, 1, 33).Control(0, 1, 7, 110);
  for (int32_t b = 0; b < beats; ++b)
    bass.Note(b * beat, beat - 20, 1, b % 8 == 7 ? 21 : 36 + b % 5);
  c.file.tracks.push_back(bass.Finish());

  TrackBuilder drums;  // kick, snare, hi-hat eighths
  drums.Name("Drums");
  for (int32_t e = 0; e < beats * 2; ++e) {
    drums.Note(e * beat / 2, 30, kDrums, 42, 70);
    if (e % 4 == 0) drums.Note(e * beat / 2, 30, kDrums, 36, 110);
    if (e % 4 == 2) drums.Note(e * beat / 2, 30, kDrums, 38, 100);
  }
  c.file.tracks.push_back(drums.Finish());

  TrackBuilder strings;  // long notes under a stream of bends and expression values
  strings.Name("Strings").Program(0, 2, 48).Control(0, 2, 0, 0).Control(0, 2, 32, 0);
  for (int32_t b = 0; b < beats; b += 4) strings.Note(b * beat, beat * 4, 2, 55 + (b / 4) % 5, 60);
  for (int64_t t = 0; t < beats * beat; t += 8) {
    strings.Bend(t, 2, 8192 + static_cast<int32_t>((t % 960) * 4));
    strings.Control(t, 2, 11, 64 + static_cast<int32_t>(t % 64));
  }
  strings.Control(beat * 16, 2, 64, 127).Control(beat * 20, 2, 64, 0);
  c.file.tracks.push_back(strings.Finish());

  TrackBuilder words;
  words.Name("Words");
  const char* syllables[] = {"Sing ",   "a ",    "song ", "of ",   "six",
                             "pence\r", "/pock", "et ",   "full ", "of (rye)"};
  for (int32_t i = 0; i < 10; ++i) words.Meta(beat * (4 + i), EventKind::kLyric, syllables[i]);
  words.SysEx(0, std::string("\x7e\x7f\x09\x01\xf7", 5));
  words.Meta(beat, EventKind::kOtherMeta, "vendor data", 0x7F);
  c.file.tracks.push_back(words.Finish());
  return c;
}

// 19200 ticks per beat, onsets on triplets, quintuplets and odd ticks; the melody runs far
// below and above the keyboard, so its chips are folded.
CorpusFile FineResolution(const std::string& name, int32_t lowOctave, int32_t highOctave) {
  CorpusFile c;
  c.name = name;
  c.file.format = 1;
  c.file.ticksPerBeat = 19200;
  c.options.lowOctave = lowOctave;
  c.options.highOctave = highOctave;
  TrackBuilder conductor;
  conductor.Tempo(0, 652173);  // 92.0000... BPM
  c.file.tracks.push_back(conductor.Finish());
  TrackBuilder lead;
  lead.Name("Lead").Program(0, 3, 80);
  int64_t tick = 0;
  for (int32_t i = 0; i < 48; ++i) {
    const int64_t step = i % 3 == 0 ? 6400 : i % 3 == 1 ? 3840 : 7777;
    const int32_t key = i % 6 == 0 ? 12 + i : i % 6 == 3 ? 110 + i % 5 : 48 + (i * 7) % 36;
    lead.Note(tick, step * 3 / 4, 3, key, 50 + i);
    if (i % 8 == 4) lead.Note(tick, step, 3, key + 24, 50);  // an octave chord: folds together
    tick += step;
  }
  c.file.tracks.push_back(lead.Finish());
  TrackBuilder pad;
  pad.Program(0, 4, 89);
  for (int64_t b = 0; b < 12; ++b) pad.Note(b * 19200 * 2, 19200 * 2 - 100, 4, 48 + b % 4, 40);
  c.file.tracks.push_back(pad.Finish());
  return c;
}

// Two hundred tracks over all sixteen channels, each with its own program and a few notes;
// the chips are chosen with --part.
CorpusFile ManyTracks() {
  CorpusFile c;
  c.name = "many_tracks";
  c.file.format = 1;
  c.file.ticksPerBeat = 240;
  c.options.track = 6;
  for (int32_t i = 0; i < 200; ++i) {
    TrackBuilder t;
    const int32_t channel = i % 16;
    t.Name("Part " + std::to_string(i + 1));
    if (channel != kDrums) t.Program(0, channel, (i * 7) % 128);
    for (int32_t n = 0; n < 4; ++n) {
      const int64_t tick = (i % 25) * 240 + n * 60 + (i / 25) * 6000;
      t.Note(tick, 50, channel, channel == kDrums ? 35 + n : 40 + (i + n * 5) % 48, 60 + n);
    }
    c.file.tracks.push_back(t.Finish());
  }
  return c;
}

// Notes that overlap on one pitch, note-offs as 0x80 and as velocity 0, a note-off without
// a note, a note that never ends, foreign chunks, system-exclusive packets and meta events
// the importer skips; the chips are chosen with --channel, and no tempo is ever set.
CorpusFile OverlapsAndJunk() {
  CorpusFile c;
  c.name = "overlaps_and_junk";
  c.file.format = 1;
  c.file.ticksPerBeat = 120;
  c.options.channel = 6;
  TrackBuilder a;
  a.Name("Overlaps").Program(0, 5, 11);
  a.Note(0, 240, 5, 60, 90, true).Note(60, 240, 5, 60, 80).Note(120, 60, 5, 60, 70, true);
  for (int32_t i = 0; i < 16; ++i) a.Note(480 + i * 60, 50, 5, 62 + (i % 5) * 2, 90, i % 2 == 0);
  a.Raw([] {
    Event e;
    e.tick = 1500;
    e.kind = EventKind::kNoteOff;
    e.channel = 5;
    e.data1 = 90;  // never sounded
    return e;
  }());
  a.Raw([] {
    Event e;  // never ends: closed at the end of the track
    e.tick = 1560;
    e.kind = EventKind::kNoteOn;
    e.channel = 5;
    e.data1 = 67;
    e.data2 = 100;
    return e;
  }());
  a.Note(1800, 120, 5, 72, 90);
  a.SysEx(240, std::string("\x41\x10\x42\x12\x40\x00\x7f\x00\x41\xf7", 10));
  a.Meta(300, EventKind::kOtherMeta, std::string("\x00\x00", 2), 0x59);
  a.Meta(310, EventKind::kOtherMeta, std::string("\x00", 1), 0x21);
  a.Meta(0, EventKind::kText, "@KMIDI KARAOKE FILE");  // a karaoke header line, not sung
  a.Meta(320, EventKind::kText, "La la");
  c.file.tracks.push_back(a.Finish());
  TrackBuilder b;
  b.Program(0, 0, 24);
  for (int32_t i = 0; i < 30; ++i) b.Note(i * 60, 55, 0, 48 + i % 12, 64);
  c.file.tracks.push_back(b.Finish());
  return c;
}

}  // namespace

std::vector<CorpusFile> Corpus() {
  std::vector<CorpusFile> corpus;
  corpus.push_back(Format0Melody());
  corpus.push_back(BandTempoMap());
  corpus.push_back(FineResolution("fine_resolution_wide", 0, 6));
  corpus.push_back(FineResolution("fine_resolution_two_octaves", 3, 4));
  corpus.back().runningStatus = false;
  corpus.push_back(ManyTracks());
  corpus.push_back(OverlapsAndJunk());
  return corpus;
}

std::vector<SourceNote> SourceNotes(const std::vector<uint8_t>& bytes) {
  MidiFile file;
  midifile::ReadError error;
  if (!midifile::ReadMidiFile(bytes.data(), bytes.size(), &file, &error)) return {};
  // Tempo map over every track, the last tempo at a tick winning.
  std::map<int64_t, uint32_t> tempo;
  for (const Track& t : file.tracks)
    for (const Event& e : t.events)
      if (e.kind == EventKind::kTempo) tempo[e.tick] = e.tempo;
  auto msAt = [&](int64_t tick) {
    double ms = 0;
    int64_t from = 0;
    uint32_t us = 500000;
    for (const auto& [t, value] : tempo) {
      if (t >= tick) break;
      ms += static_cast<double>(t - from) * us / 1000.0 / file.ticksPerBeat;
      from = t;
      us = value;
    }
    return ms + static_cast<double>(tick - from) * us / 1000.0 / file.ticksPerBeat;
  };
  // Program changes per channel by tick, in track order within a tick.
  std::map<int32_t, std::vector<std::pair<int64_t, int32_t>>> programs;
  for (const Track& t : file.tracks)
    for (const Event& e : t.events)
      if (e.kind == EventKind::kProgram) programs[e.channel].push_back({e.tick, e.data1});
  for (auto& [channel, list] : programs)
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  auto programAt = [&](int32_t channel, int64_t tick) {
    int32_t program = -1;
    for (const auto& [t, p] : programs[channel])
      if (t <= tick) program = p;
    return program;
  };
  std::vector<SourceNote> notes;
  for (const Track& t : file.tracks)
    for (const Event& e : t.events)
      if (e.kind == EventKind::kNoteOn && e.data2 > 0)
        notes.push_back({e.channel, e.data1, msAt(e.tick), programAt(e.channel, e.tick)});
  std::stable_sort(notes.begin(), notes.end(),
                   [](const SourceNote& a, const SourceNote& b) { return a.ms < b.ms; });
  return notes;
}

}  // namespace koravi::importtest
