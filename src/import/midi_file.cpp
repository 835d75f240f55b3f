// Standard MIDI File reader and writer. The reader works on a cursor over the file's bytes;
// every read goes through `Need`, which fails with the offset before a byte beyond the
// current chunk is touched.
#include "import/midi_file.h"

#include <cstdio>

namespace koravi::midifile {
namespace {

constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;

// Data bytes of a channel message by its status high nibble (0x8 .. 0xE).
int32_t ChannelDataLength(uint8_t status) {
  // Only 0xC and 0xD carry one data byte: 0xC3 gives 1, 0x93 gives 2. Both the reader and the
  // writer rely on this, and both pass only statuses 0x80 to 0xEF.
  const uint8_t high = status >> 4;
  return high == 0xC || high == 0xD ? 1 : 2;
}

// `data` stays the start of the whole file, and `pos` and `end` are offsets from it, so an error
// offset is a file offset even from a cursor limited to one track. `pos` must never pass `end`:
// the checks subtract them as unsigned values, and a negative difference would wrap to a huge one.
struct Cursor {
  const uint8_t* data;
  size_t pos;
  size_t end;  // one past the last byte this cursor may read
  ReadError* error;

  // The result is false on every call, so a caller can record the error and leave in one `return
  // c.Fail(...)`.
  bool Fail(const std::string& message, size_t at) {
    error->message = message;
    error->offset = at;
    return false;
  }
  bool Need(size_t n, const char* what) {
    // Comparing the remaining count with `n`, instead of adding `n` to `pos`, cannot overflow.
    if (end - pos >= n) return true;
    return Fail(std::string("file ends inside ") + what, end);
  }
  // `Byte` and `Big` check nothing themselves; the caller must first have established that the
  // bytes are there.
  uint8_t Byte() { return data[pos++]; }
  uint32_t Big(int32_t n) {
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i) v = v << 8 | data[pos++];
    return v;
  }
  // A variable-length number: at most four bytes of seven bits (0 .. 0x0FFFFFFF).
  bool Vlq(uint32_t* value, const char* what) {
    const size_t start = pos;
    uint32_t v = 0;
    for (int32_t i = 0; i < 4; ++i) {
      if (!Need(1, what)) return false;
      const uint8_t b = Byte();
      // Each byte adds seven bits, high group first: 0x81 0x48 gives 1, then 1 << 7 | 0x48 = 200.
      v = v << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) {
        *value = v;
        return true;
      }
    }
    // Reached when the fourth byte still has its continuation bit set. The offset is that of the
    // number's first byte, not of the place where reading stopped.
    return Fail(std::string("variable-length number longer than four bytes in ") + what, start);
  }
};

struct HeaderInfo {
  int32_t format = 0;
  int32_t trackCount = 0;
};

bool ReadHeader(Cursor& c, HeaderInfo* info, MidiFile* out) {
  // The size test comes first so that the four signature bytes are looked at only when they exist.
  if (c.end - c.pos < 4 || c.data[0] != 'M' || c.data[1] != 'T' || c.data[2] != 'h' ||
      c.data[3] != 'd')
    return c.Fail("not a Standard MIDI File (no MThd header)", 0);
  c.pos = 4;
  if (!c.Need(4, "the header")) return false;
  const uint32_t length = c.Big(4);
  if (length < 6) return c.Fail("header chunk shorter than 6 bytes", 4);
  // With `length` at least 6 and inside the file, the three two-byte reads below need no checks of
  // their own.
  if (c.end - c.pos < length) return c.Fail("file ends inside the header", c.end);
  // Taken before the fields are read, because `Big` moves `pos`.
  const size_t next = c.pos + length;
  info->format = static_cast<int32_t>(c.Big(2));
  info->trackCount = static_cast<int32_t>(c.Big(2));
  const uint32_t division = c.Big(2);
  // The fixed offsets in these errors are where the fields lie in the file: format at 8, track
  // count at 10, division at 12.
  if (info->format > 1) {
    return c.Fail("format " + std::to_string(info->format) +
                      " is not supported (only formats 0 and 1: one song in one or parallel "
                      "tracks)",
                  8);
  }
  if (division & 0x8000)
    return c.Fail("SMPTE time division (frames per second) is not supported; only ticks per beat",
                  12);
  if (division == 0) return c.Fail("time division of 0 ticks per beat", 12);
  if (info->trackCount == 0) return c.Fail("the file declares no tracks", 10);
  if (info->format == 0 && info->trackCount != 1)
    return c.Fail("format 0 file declares " + std::to_string(info->trackCount) + " tracks", 10);
  out->format = info->format;
  // The two checks above leave a division of 1 to 0x7FFF here.
  out->ticksPerBeat = static_cast<int32_t>(division);
  c.pos = next;  // a longer header carries fields this reader does not know
  return true;
}

// One meta event after its 0xFF; `done` is set by end-of-track.
bool ReadMeta(Cursor& c, int64_t tick, Track* track, bool* done) {
  if (!c.Need(1, "a meta event")) return false;
  const uint8_t type = c.Byte();
  uint32_t length = 0;
  if (!c.Vlq(&length, "a meta event length")) return false;
  if (c.end - c.pos < length) return c.Fail("meta event runs past the end of its track", c.pos);
  const size_t start = c.pos;
  // The cursor steps over the data before the type is examined, so each return below, including
  // those that skip the event, leaves it at the next delta time.
  c.pos += length;
  Event e;
  e.tick = tick;
  switch (type) {
    case kMetaEndOfTrack: *done = true; return true;
    case kMetaTempo:
      if (length < 3) return true;  // unusable; the tempo in force stays
      e.kind = EventKind::kTempo;
      // Three bytes, high byte first: 07 A1 20 is 500000 microseconds per beat, or 120 beats per
      // minute. Any bytes after the third are ignored.
      e.tempo =
          uint32_t{c.data[start]} << 16 | uint32_t{c.data[start + 1]} << 8 | c.data[start + 2];
      // A zero tempo is dropped like a short one, which keeps stored tempos within 1..0xFFFFFF.
      if (e.tempo == 0) return true;
      track->events.push_back(e);
      return true;
    case 0x01: e.kind = EventKind::kText; break;
    case 0x02: e.kind = EventKind::kCopyright; break;
    case 0x03: e.kind = EventKind::kTrackName; break;
    case 0x05: e.kind = EventKind::kLyric; break;
    default: return true;  // sequence numbers, key signatures, markers ...: skipped
  }
  e.text.assign(reinterpret_cast<const char*>(c.data + start), length);
  track->events.push_back(std::move(e));
  return true;
}

bool ReadChannelMessage(Cursor& c, uint8_t status, int64_t tick, Track* track) {
  const int32_t n = ChannelDataLength(status);
  if (!c.Need(static_cast<size_t>(n), "a channel message")) return false;
  Event e;
  e.tick = tick;
  e.channel = status & 0x0F;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t b = c.Byte();
    // `Byte` has already moved past the offending byte, hence `pos - 1`.
    if (b & 0x80) return c.Fail("status byte where a data byte belongs", c.pos - 1);
    (i == 0 ? e.data1 : e.data2) = b;
  }
  // The order must match both the status nibbles and the first seven values of EventKind, since
  // PutEvent turns a kind back into a status by adding 8. The assertion below checks only the
  // count.
  static constexpr EventKind kKinds[] = {EventKind::kNoteOff,      EventKind::kNoteOn,
                                         EventKind::kPolyPressure, EventKind::kControl,
                                         EventKind::kProgram,      EventKind::kChannelPressure,
                                         EventKind::kPitchBend};
  static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == 7, "one kind per status 0x8 .. 0xE");
  e.kind = kKinds[(status >> 4) - 8];
  track->events.push_back(e);
  return true;
}

// The events of one MTrk chunk whose data is c.pos .. c.end.
bool ReadTrackEvents(Cursor& c, Track* track) {
  int64_t tick = 0;
  uint8_t running = 0;  // 0: no running status
  bool done = false;
  // A track ends at its end-of-track event or when its chunk runs out, so a missing end-of-track
  // is accepted.
  while (!done && c.pos < c.end) {
    uint32_t delta = 0;
    if (!c.Vlq(&delta, "a delta time")) return false;
    tick += delta;
    if (!c.Need(1, "an event")) return false;
    const size_t at = c.pos;
    // Only peeked at: under running status this byte is data, and `pos` must stay on it for
    // ReadChannelMessage. After 90 3C 64, the bytes 00 3E 64 are a delta of 0 and another note-on,
    // for key 0x3E.
    uint8_t status = c.data[c.pos];
    if (status & 0x80) {
      ++c.pos;
    } else if (running != 0) {
      status = running;  // running status: this byte is the first data byte
    } else {
      return c.Fail("data byte without a status byte (no running status in force)", at);
    }
    if (status < 0xF0) {
      running = status;
      if (!ReadChannelMessage(c, status, tick, track)) return false;
    } else if (status == 0xF0 || status == 0xF7) {
      running = 0;  // system-exclusive data cancels running status
      uint32_t length = 0;
      if (!c.Vlq(&length, "a system-exclusive length")) return false;
      if (c.end - c.pos < length)
        return c.Fail("system-exclusive data runs past the end of its track", c.pos);
      c.pos += length;
    } else if (status == 0xFF) {
      running = 0;
      if (!ReadMeta(c, tick, track, &done)) return false;
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "status byte 0x%02X is not allowed in a file", status);
      return c.Fail(text, at);
    }
  }
  return true;
}

// Reads chunks until `info.trackCount` MTrk chunks have been read; other chunk types are
// skipped by their lengths.
bool ReadTracks(Cursor& c, const HeaderInfo& info, MidiFile* out) {
  const size_t fileEnd = c.end;
  out->tracks.reserve(static_cast<size_t>(info.trackCount));
  while (static_cast<int32_t>(out->tracks.size()) < info.trackCount) {
    // Eight bytes are the chunk's type and length, so both can be read below without further
    // checks.
    if (fileEnd - c.pos < 8) {
      return c.Fail("file ends after " + std::to_string(out->tracks.size()) + " of " +
                        std::to_string(info.trackCount) + " tracks",
                    fileEnd);
    }
    const size_t chunkStart = c.pos;
    const bool isTrack = c.data[c.pos] == 'M' && c.data[c.pos + 1] == 'T' &&
                         c.data[c.pos + 2] == 'r' && c.data[c.pos + 3] == 'k';
    c.pos += 4;
    const uint32_t length = c.Big(4);
    if (fileEnd - c.pos < length) {
      return c.Fail("chunk of " + std::to_string(length) + " bytes runs past the end of the file",
                    chunkStart);
    }
    if (!isTrack) {
      c.pos += length;
      continue;
    }
    // The track gets its own cursor ending at its chunk, so a damaged event cannot read on into
    // the next chunk. It shares `data` and `error` with the outer cursor.
    Cursor track{c.data, c.pos, c.pos + length, c.error};
    // Added before parsing, so the size is already this track's 1-based number if an error has to
    // name it.
    out->tracks.emplace_back();
    if (!ReadTrackEvents(track, &out->tracks.back())) {
      c.error->message = "track " + std::to_string(out->tracks.size()) + ": " + c.error->message;
      return false;
    }
    // The outer cursor moves by the declared length, wherever the track's cursor stopped; bytes
    // after an end-of-track event are passed over.
    c.pos += length;
  }
  return true;
}

}  // namespace

bool ReadMidiFile(const uint8_t* data, size_t size, MidiFile* out, ReadError* error) {
  *out = MidiFile{};
  if (size > kMaxFileBytes) {
    error->message = "file larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
    error->offset = 0;
    return false;
  }
  Cursor c{data, 0, size, error};
  HeaderInfo info;
  // The header must come first: it fills `info` and leaves the cursor at the first chunk after it.
  // If it fails, no track is read.
  return ReadHeader(c, &info, out) && ReadTracks(c, info, out);
}

std::string DescribeError(const ReadError& error) {
  return error.message + " (at byte " + std::to_string(error.offset) + ")";
}

// ---- writer ---------------------------------------------------------------------------------

namespace {

void PutBig(std::vector<uint8_t>& out, uint32_t v, int32_t n) {
  // High byte first, the inverse of `Cursor::Big`: 480 in two bytes is 01 E0. Bits above the
  // lowest `n` bytes are dropped.
  for (int32_t i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
  // A 32-bit value needs at most five groups of seven bits.
  uint8_t bytes[5];
  int32_t n = 0;
  // The lowest group is stored first, without a continuation bit, and the groups are then output
  // in reverse: 200 is stored as 48 81 and written as 81 48. Zero still yields one byte.
  bytes[n++] = v & 0x7F;
  while ((v >>= 7) != 0) bytes[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n > 0) out.push_back(bytes[--n]);
}

void PutMeta(std::vector<uint8_t>& out, uint8_t type, const std::string& bytes) {
  out.push_back(0xFF);
  out.push_back(type);
  PutVlq(out, static_cast<uint32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

uint8_t MetaType(const Event& e) {
  switch (e.kind) {
    case EventKind::kText: return 0x01;
    case EventKind::kCopyright: return 0x02;
    case EventKind::kTrackName: return 0x03;
    case EventKind::kLyric: return 0x05;
    default: return e.data1;
  }
}

void PutEvent(std::vector<uint8_t>& out, const Event& e, const WriteOptions& options,
              uint8_t* running) {
  if (e.kind == EventKind::kTempo) {
    // The braces make a string of exactly three bytes, so a zero byte within the tempo is kept.
    const std::string t{static_cast<char>(e.tempo >> 16), static_cast<char>(e.tempo >> 8),
                        static_cast<char>(e.tempo)};
    PutMeta(out, kMetaTempo, t);
    *running = 0;
    return;
  }
  // Must be tested before the `>= kText` comparison below, which kSysEx would also satisfy and so
  // be written as a meta event.
  if (e.kind == EventKind::kSysEx) {
    out.push_back(0xF0);
    PutVlq(out, static_cast<uint32_t>(e.text.size()));
    out.insert(out.end(), e.text.begin(), e.text.end());
    *running = 0;
    return;
  }
  if (e.kind >= EventKind::kText) {
    PutMeta(out, MetaType(e), e.text);
    *running = 0;
    return;
  }
  // kNoteOn is 1, so on channel 2 it becomes (1 + 8) << 4 | 2 = 0x92.
  const uint8_t status =
      static_cast<uint8_t>(((static_cast<int32_t>(e.kind) + 8) << 4) | (e.channel & 0x0F));
  // `*running` is 0 at the start of a track and after a meta or system-exclusive event. No channel
  // status equals 0, so the next message writes its status in full, as ReadTrackEvents requires.
  if (!options.runningStatus || status != *running) out.push_back(status);
  *running = status;
  // The mask keeps the top bit clear; a reader would otherwise take the byte for a status.
  out.push_back(e.data1 & 0x7F);
  if (ChannelDataLength(status) == 2) out.push_back(e.data2 & 0x7F);
}

}  // namespace

std::vector<uint8_t> WriteMidiFile(const MidiFile& file, const WriteOptions& options) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
  PutBig(out, 6, 4);
  PutBig(out, static_cast<uint32_t>(file.format), 2);
  PutBig(out, static_cast<uint32_t>(file.tracks.size()), 2);
  PutBig(out, static_cast<uint32_t>(file.ticksPerBeat), 2);
  for (const Track& track : file.tracks) {
    // The events go into a separate buffer because the chunk's length is written ahead of them.
    std::vector<uint8_t> body;
    int64_t tick = 0;
    uint8_t running = 0;
    for (const Event& e : track.events) {
      // Deltas are unsigned, so an event earlier than its predecessor would wrap to a huge one;
      // hence the need for tick order.
      PutVlq(body, static_cast<uint32_t>(e.tick - tick));
      tick = e.tick;
      PutEvent(body, e, options, &running);
    }
    PutVlq(body, 0);
    PutMeta(body, kMetaEndOfTrack, "");
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBig(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

}  // namespace koravi::midifile
