// The Standard MIDI File reader: what it reads from well-formed files, and that damaged or
// hostile files are refused with a message and the offset where they went wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi_corpus.h"
#include "import/midi_file.h"

namespace koravi::midifile {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds the 14-byte header chunk: the tag, the length 6, then three 16-bit fields with the high
// byte first, so a division of 480 (0x01E0) becomes 0x01, 0xE0. The length's low byte sits at
// index 7 and the division at 12 and 13. The arguments go in unchecked, which lets the refusal
// tests ask for format 2, no tracks or a zero division.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
  return {'M',
          'T',
          'h',
          'd',
          0,
          0,
          0,
          6,
          static_cast<uint8_t>(format >> 8),
          static_cast<uint8_t>(format),
          static_cast<uint8_t>(tracks >> 8),
          static_cast<uint8_t>(tracks),
          static_cast<uint8_t>(division >> 8),
          static_cast<uint8_t>(division)};
}

// The length is taken from the body, so it is right by construction. A test that needs a wrong
// length has to spell out the chunk itself, as the "chunk length past the end" case does.
Bytes TrackChunk(const Bytes& body) {
  Bytes out = {'M', 'T', 'r', 'k'};
  const uint32_t n = static_cast<uint32_t>(body.size());
  // Writes the length high byte first: 300 (0x12C) gives 0, 0, 1, 0x2C. The counter must be
  // signed, because the loop ends when it drops from 0 to -8.
  for (int32_t s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(n >> s));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// `a` is taken by value and serves as the result, so calls can nest without changing the caller's
// vectors.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A format 0 file with one track body.
Bytes File0(const Bytes& body, uint16_t division = 96) {
  // The body goes in as given and no end-of-track event is added. A test that wants one puts 00 FF
  // 2F 00 in its body.
  return Cat(Header(0, 1, division), TrackChunk(body));
}

// For an empty vector data() may be null, so the "empty file" case relies on the reader looking at
// the size before it touches the bytes.
bool Read(const Bytes& bytes, MidiFile* file, ReadError* error) {
  return ReadMidiFile(bytes.data(), bytes.size(), file, error);
}

// Deltas are variable-length numbers with seven bits to a byte, and the top bit says that another
// byte follows: 0x81 0x40 is 1 * 128 + 64 = 192. Running status must hold for notes with two data
// bytes and for program changes with one, so the 7 after delta 0x10 is a second program change.
TEST(MidiFileReader, ReadsRunningStatusAndZeroVelocityNoteOffs) {
  // note on 60, then running status: note 60 velocity 0, note 64, note 64 velocity 0
  const Bytes body = {0x00, 0x90, 60,   100,  0x60, 60,   0, 0x00, 64,   90,   0x81, 0x40,
                      64,   0,    0x00, 0xC3, 5,    0x10, 7, 0x00, 0xFF, 0x2F, 0x00};
  MidiFile f;
  ReadError e;
  ASSERT_TRUE(Read(File0(body), &f, &e)) << DescribeError(e);
  ASSERT_EQ(f.tracks.size(), 1u);
  const std::vector<Event>& ev = f.tracks[0].events;
  // Four note-ons and two program changes. The end-of-track event closes the track but is not
  // stored.
  ASSERT_EQ(ev.size(), 6u);
  struct Want {
    int64_t tick;
    EventKind kind;
    int32_t channel, d1, d2;
  };
  // Ticks are running sums of the deltas: 0, then 96, then 96 + 192 = 288, then 288 + 16 = 304. A
  // note-on with velocity 0 stays a kNoteOn with data2 0; the reader does not turn it into another
  // kind.
  const Want want[] = {{0, EventKind::kNoteOn, 0, 60, 100}, {96, EventKind::kNoteOn, 0, 60, 0},
                       {96, EventKind::kNoteOn, 0, 64, 90}, {288, EventKind::kNoteOn, 0, 64, 0},
                       {288, EventKind::kProgram, 3, 5, 0}, {304, EventKind::kProgram, 3, 7, 0}};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ev[i].tick, want[i].tick);
    EXPECT_EQ(ev[i].kind, want[i].kind);
    EXPECT_EQ(ev[i].channel, want[i].channel);
    EXPECT_EQ(ev[i].data1, want[i].d1);
    EXPECT_EQ(ev[i].data2, want[i].d2);
  }
}

// System-exclusive packets and meta events of no use are skipped by their lengths (even
// when their data looks like status bytes); tempo and texts are kept; sysex and meta end
// running status.
TEST(MidiFileReader, SkipsSysExAndForeignMetaKeepsTempoAndTexts) {
  // The sysex length 5 covers 7E 90 FF 09 F7, so a reader that looked for status bytes instead of
  // counting would start a false event at 0x90. The tempo bytes 07 A1 20 are 7 * 65536 + 161 * 256
  // + 32 = 500000 microseconds per beat.
  const Bytes body = {0x00, 0xF0, 0x05, 0x7E, 0x90, 0xFF, 0x09, 0xF7,  // sysex with status bytes
                      0x00, 0xF7, 0x02, 0x90, 0x40,                    // escape packet
                      0x00, 0xFF, 0x7F, 0x03, 0x90, 0x3C, 0x7F,        // sequencer-specific
                      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // tempo 500000
                      0x00, 0xFF, 0x05, 0x02, 'l',  'a',               // lyric
                      0x00, 0xFF, 0x03, 0x04, 'L',  'e',  'a',  'd',   // track name
                      0x00, 0xFF, 0x01, 0x00,                          // empty text
                      0x00, 0x91, 0x40, 0x50,                          // note on channel 2
                      0x00, 0xFF, 0x2F, 0x00};
  MidiFile f;
  ReadError e;
  ASSERT_TRUE(Read(File0(body), &f, &e)) << DescribeError(e);
  const std::vector<Event>& ev = f.tracks[0].events;
  // Kept are tempo, lyric, track name, the empty text and the note. A text of length 0 still
  // counts as an event, so it must not be dropped with the skipped ones.
  ASSERT_EQ(ev.size(), 5u);
  EXPECT_EQ(ev[0].kind, EventKind::kTempo);
  EXPECT_EQ(ev[0].tempo, 500000u);
  EXPECT_EQ(ev[1].kind, EventKind::kLyric);
  EXPECT_EQ(ev[1].text, "la");
  EXPECT_EQ(ev[2].kind, EventKind::kTrackName);
  EXPECT_EQ(ev[2].text, "Lead");
  EXPECT_EQ(ev[3].kind, EventKind::kText);
  EXPECT_EQ(ev[4].kind, EventKind::kNoteOn);
  EXPECT_EQ(ev[4].channel, 1);
}

// Delta times add up in 64 bits: a thousand of the largest delta passes 2^31 ticks.
TEST(MidiFileReader, AbsoluteTicksDoNotOverflow) {
  Bytes body;
  // FF FF FF 7F is the largest four-byte delta, 0x0FFFFFFF = 268435455. Eight of them still fit
  // below 2^31 and the ninth goes past it. The program change is there to give every delta an
  // event that carries the tick.
  for (int32_t i = 0; i < 1000; ++i) body.insert(body.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 1});
  MidiFile f;
  ReadError e;
  ASSERT_TRUE(Read(File0(body), &f, &e)) << DescribeError(e);
  ASSERT_EQ(f.tracks[0].events.size(), 1000u);
  EXPECT_EQ(f.tracks[0].events.back().tick, int64_t{1000} * 0x0FFFFFFF);
}

TEST(MidiFileReader, ReadsEveryTicksPerBeatAndSkipsForeignChunks) {
  // 0x7FFF is the largest value possible here, since a set top bit marks an SMPTE division.
  for (uint16_t division : {1, 96, 480, 19200, 0x7FFF}) {
    SCOPED_TRACE(division);
    const Bytes alien = {'X', 'F', 'I', 'H', 0, 0, 0, 3, 1, 2, 3};
    // The header promises two tracks and the foreign chunk stands between them. It must be stepped
    // over by its length of 3 and must not count as a track, or the second MTrk would be missed.
    const Bytes file =
        Cat(Cat(Cat(Header(1, 2, division), TrackChunk({0x00, 0xFF, 0x2F, 0x00})), alien),
            TrackChunk({0x00, 0x99, 36, 100}));
    MidiFile f;
    ReadError e;
    ASSERT_TRUE(Read(file, &f, &e)) << DescribeError(e);
    EXPECT_EQ(f.ticksPerBeat, division);
    ASSERT_EQ(f.tracks.size(), 2u);
    EXPECT_EQ(f.tracks[1].events.size(), 1u);  // a track may end without end-of-track
  }
}

// Whatever the writer writes, the reader reads back, with and without running status.
TEST(MidiFileReader, ReadsWhatTheWriterWrites) {
  for (const importtest::CorpusFile& c : importtest::Corpus()) {
    for (bool running : {true, false}) {
      SCOPED_TRACE(c.name + (running ? " running status" : " full status"));
      const Bytes bytes = WriteMidiFile(c.file, {running});
      MidiFile f;
      ReadError e;
      ASSERT_TRUE(Read(bytes, &f, &e)) << DescribeError(e);
      EXPECT_EQ(f.format, c.file.format);
      EXPECT_EQ(f.ticksPerBeat, c.file.ticksPerBeat);
      ASSERT_EQ(f.tracks.size(), c.file.tracks.size());
      for (size_t t = 0; t < f.tracks.size(); ++t) {
        // Everything but sysex and foreign meta events comes back, in order.
        std::vector<const Event*> kept;
        // Drops the kinds that the reader skips, so that the indexes of both lists line up. The
        // pointers refer to events of the corpus file, which stays alive through the loop.
        for (const Event& ev : c.file.tracks[t].events)
          if (ev.kind != EventKind::kSysEx && ev.kind != EventKind::kOtherMeta) kept.push_back(&ev);
        ASSERT_EQ(f.tracks[t].events.size(), kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
          const Event& a = f.tracks[t].events[i];
          const Event& b = *kept[i];
          // All fields go into one assertion, so the first difference ends the test instead of
          // every later event being reported as well.
          ASSERT_TRUE(a.tick == b.tick && a.kind == b.kind && a.channel == b.channel &&
                      a.data1 == b.data1 && a.data2 == b.data2 && a.tempo == b.tempo &&
                      a.text == b.text)
              << "track " << t << " event " << i;
        }
      }
    }
  }
}

// One broken file and the words its refusal must contain. Matching a part leaves the rest of the
// message free to carry numbers or change its wording.
struct Damaged {
  const char* name;
  Bytes bytes;
  const char* message;  // a part of the error message
};

TEST(MidiFileReader, RefusesDamagedFiles) {
  const Bytes eot = {0x00, 0xFF, 0x2F, 0x00};
  Bytes longHeader = Header(0, 1, 96);
  longHeader[7] = 8;  // a header of 8 bytes, but the file ends after 6
  // Where a case is about a later stage, what comes before it is well formed, so that an earlier
  // check does not refuse the file first. In 0xE728 the top bit marks SMPTE time. The cut chunk
  // claims 0x100 = 256 bytes and has one. In the case after sysex, a whole note sets running
  // status first, so 0x41 fails because the sysex ended it.
  const Damaged cases[] = {
      {"empty file", {}, "no MThd"},
      {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 6}, "no MThd"},
      {"header cut", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0}, "ends inside the header"},
      {"header too short", {'M', 'T', 'h', 'd', 0, 0, 0, 5, 0, 0, 0, 1, 0}, "shorter than 6"},
      {"header length past the end", Cat(longHeader, {}), "ends inside the header"},
      {"format 2", Cat(Header(2, 1, 96), TrackChunk(eot)), "format 2"},
      {"SMPTE division", Cat(Header(0, 1, 0xE728), TrackChunk(eot)), "SMPTE"},
      {"zero division", Cat(Header(0, 1, 0), TrackChunk(eot)), "0 ticks per beat"},
      {"no tracks", Header(1, 0, 96), "no tracks"},
      {"format 0 with two tracks", Cat(Header(0, 2, 96), Cat(TrackChunk(eot), TrackChunk(eot))),
       "format 0"},
      {"missing track", Cat(Header(1, 2, 96), TrackChunk(eot)), "1 of 2 tracks"},
      {"chunk length past the end", Cat(Header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 1, 0, 0}),
       "runs past the end of the file"},
      {"five-byte delta", File0({0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 0}), "longer than four"},
      {"delta cut", File0({0x81}), "delta time"},
      {"data without status", File0({0x00, 0x40, 0x40}), "without a status"},
      {"status inside data", File0({0x00, 0x90, 0x40, 0x90}), "status byte where a data"},
      {"channel message cut", File0({0x00, 0x90, 0x40}), "channel message"},
      {"running status after sysex",
       File0({0x00, 0x90, 0x40, 0x40, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0x41, 0x40}),
       "without a status"},
      {"system common status", File0({0x00, 0xF2, 0x00, 0x00}), "0xF2"},
      {"sysex past the track", File0({0x00, 0xF0, 0x10, 0x7E}), "system-exclusive"},
      {"meta past the track", File0({0x00, 0xFF, 0x01, 0x05, 'a'}), "meta event runs past"},
      {"meta length cut", File0({0x00, 0xFF, 0x01, 0x80}), "meta event length"},
      {"meta type cut", File0({0x00, 0xFF}), "meta event"},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    MidiFile f;
    ReadError e;
    EXPECT_FALSE(Read(c.bytes, &f, &e));
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    // The offset may equal the size, which is where a file that ends too early goes wrong. For the
    // empty file that leaves 0 as the one allowed value.
    EXPECT_LE(e.offset, c.bytes.size());
  }
}

// Any file cut short anywhere is refused: every chunk says how long it is.
TEST(MidiFileReader, RefusesEveryTruncationOfACorpusFile) {
  const importtest::CorpusFile c = importtest::Corpus()[0];
  const Bytes bytes = WriteMidiFile(c.file);
  // Runs from the empty file to one byte short of the whole; the full length is left out because
  // that file is valid.
  for (size_t n = 0; n < bytes.size(); ++n) {
    MidiFile f;
    ReadError e;
    const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(Read(cut, &f, &e)) << "cut at " << n;
  }
}

TEST(MidiFileReader, RefusesFilesOverTheSizeLimit) {
  // One byte over the limit. Zeros would be refused for the missing MThd in any case, so it is the
  // check of the message that shows the size was the reason.
  const Bytes big(kMaxFileBytes + 1, 0);
  MidiFile f;
  ReadError e;
  EXPECT_FALSE(Read(big, &f, &e));
  EXPECT_NE(e.message.find("larger"), std::string::npos);
}

}  // namespace
}  // namespace koravi::midifile
