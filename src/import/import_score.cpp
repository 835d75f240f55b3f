// The file's events as the importer needs them: notes paired from note-on and note-off, the
// other channel messages, tempo changes, texts. Pairing is per track, channel and key, first
// on first off, so overlapping notes of one pitch each keep their own length.
#include <algorithm>
#include <deque>
#include <map>
#include <tuple>

#include "import/import_internal.h"

namespace koravi::midiimport {
namespace {

using midifile::Event;
using midifile::EventKind;

struct Pairing {
  // Open notes by (channel, key): indexes into Score::notes, oldest first.
  std::map<std::pair<int32_t, int32_t>, std::deque<size_t>> open;
};

void NoteOn(Score& s, Pairing& p, int32_t track, const Event& e) {
  Note n;
  n.track = track;
  n.channel = e.channel;
  n.key = e.data1;
  n.velocity = e.data2;
  n.start = n.end = e.tick;
  p.open[{n.channel, n.key}].push_back(s.notes.size());
  s.notes.push_back(n);
}

void NoteOff(Score& s, Pairing& p, const Event& e) {
  auto it = p.open.find({e.channel, e.data1});
  if (it == p.open.end() || it->second.empty()) {
    ++s.strayNoteOffs;
    return;
  }
  s.notes[it->second.front()].end = e.tick;
  it->second.pop_front();
}

void CloseOpenNotes(Score& s, Pairing& p, int64_t trackEnd) {
  for (auto& [key, queue] : p.open) {
    for (size_t index : queue) {
      s.notes[index].end = trackEnd;
      ++s.unendedNotes;
    }
  }
}

Message ChannelMessage(int32_t track, const Event& e) {
  static constexpr uint8_t kStatus[] = {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0};
  Message m;
  m.track = track;
  m.tick = e.tick;
  m.status = static_cast<uint8_t>(kStatus[static_cast<int32_t>(e.kind)] | e.channel);
  m.data1 = e.data1;
  m.data2 = e.data2;
  return m;
}

void ReadTrack(Score& s, const midifile::Track& track, int32_t index, std::vector<Text>* texts) {
  Pairing pairing;
  int64_t end = 0;
  for (const Event& e : track.events) {
    end = e.tick;
    switch (e.kind) {
      case EventKind::kNoteOn:
        if (e.data2 == 0) {
          NoteOff(s, pairing, e);
        } else {
          NoteOn(s, pairing, index, e);
        }
        break;
      case EventKind::kNoteOff: NoteOff(s, pairing, e); break;
      case EventKind::kPolyPressure:
      case EventKind::kControl:
      case EventKind::kProgram:
      case EventKind::kChannelPressure:
      case EventKind::kPitchBend: s.messages.push_back(ChannelMessage(index, e)); break;
      case EventKind::kTempo: s.tempos.push_back({e.tick, e.tempo}); break;
      case EventKind::kText: texts->push_back({e.tick, e.text}); break;
      case EventKind::kCopyright:
        if (s.copyright.empty()) s.copyright = e.text;
        break;
      case EventKind::kTrackName:
        if (s.trackNames[index].empty()) s.trackNames[index] = e.text;
        break;
      case EventKind::kLyric: s.lyrics.push_back({e.tick, e.text}); break;
      case EventKind::kSysEx:
      case EventKind::kOtherMeta: break;
    }
  }
  CloseOpenNotes(s, pairing, end);
}

// Karaoke files (marked by a text event "@KMIDI KARAOKE FILE") carry their syllables as
// text events, with "@" lines as their own header. Other files use text events for notes
// and markers, which are not sung.
void LyricsFromTexts(Score& s, const std::vector<Text>& texts) {
  if (!s.lyrics.empty()) return;
  const bool karaoke = std::any_of(texts.begin(), texts.end(),
                                   [](const Text& t) { return t.bytes.rfind("@KMIDI", 0) == 0; });
  if (!karaoke) return;
  for (const Text& t : texts)
    if (!t.bytes.empty() && t.bytes[0] != '@') s.lyrics.push_back(t);
}

void SortByTime(Score& s) {
  std::stable_sort(s.notes.begin(), s.notes.end(),
                   [](const Note& a, const Note& b) { return a.start < b.start; });
  std::stable_sort(s.messages.begin(), s.messages.end(),
                   [](const Message& a, const Message& b) { return a.tick < b.tick; });
  std::stable_sort(s.lyrics.begin(), s.lyrics.end(),
                   [](const Text& a, const Text& b) { return a.tick < b.tick; });
  std::stable_sort(s.tempos.begin(), s.tempos.end(),
                   [](const TempoPoint& a, const TempoPoint& b) { return a.tick < b.tick; });
  // Of several tempos at one tick the last one read is the one in force.
  std::vector<TempoPoint> unique;
  for (const TempoPoint& t : s.tempos) {
    if (!unique.empty() && unique.back().tick == t.tick) {
      unique.back() = t;
    } else {
      unique.push_back(t);
    }
  }
  s.tempos.swap(unique);
}

}  // namespace

Score BuildScore(const midifile::MidiFile& file) {
  Score s;
  s.format = file.format;
  s.ticksPerBeat = file.ticksPerBeat;
  s.trackCount = static_cast<int32_t>(file.tracks.size());
  s.trackNames.resize(file.tracks.size());
  std::vector<Text> texts;
  for (size_t i = 0; i < file.tracks.size(); ++i)
    ReadTrack(s, file.tracks[i], static_cast<int32_t>(i), &texts);
  std::stable_sort(texts.begin(), texts.end(),
                   [](const Text& a, const Text& b) { return a.tick < b.tick; });
  LyricsFromTexts(s, texts);
  SortByTime(s);
  return s;
}

TempoMap::TempoMap(const Score& score) {
  const double ppq = score.ticksPerBeat;
  segments_.push_back({0, 0.0, 500000.0 / 1000.0 / ppq});
  for (const TempoPoint& t : score.tempos) {
    Segment& last = segments_.back();
    const double ms = last.ms + static_cast<double>(t.tick - last.tick) * last.msPerTick;
    const double msPerTick = t.microsPerBeat / 1000.0 / ppq;
    if (t.tick == last.tick) {
      last.msPerTick = msPerTick;
    } else {
      segments_.push_back({t.tick, ms, msPerTick});
    }
  }
}

double TempoMap::MsAt(int64_t tick) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                             [](int64_t t, const Segment& s) { return t < s.tick; });
  const Segment& s = *(it - 1);  // the first segment starts at tick 0, and ticks are >= 0
  return s.ms + static_cast<double>(tick - s.tick) * s.msPerTick;
}

}  // namespace koravi::midiimport
