// The conversion from MIDI to script: part choice, chips and their folding, chords,
// accompaniment, the tempo map, lyrics, the header fields, and what the tool drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "import_test_support.h"
#include "midi_corpus.h"

namespace koravi::importtest {
namespace {

using midifile::EventKind;
using midifile::MidiFile;
using midiimport::ImportOptions;
using midiimport::ImportResult;

MidiFile Format1(int32_t ppq, std::vector<TrackBuilder> tracks) {
  MidiFile f;
  f.format = 1;
  f.ticksPerBeat = ppq;
  for (const TrackBuilder& t : tracks) f.tracks.push_back(t.Finish());
  return f;
}

// Notes per channel (0-based) in the compiled song: chips by their key definition's channel
// are not counted here, only auto notes.
std::map<int32_t, int32_t> AutoNotesByChannel(const Compiled& c) {
  std::map<int32_t, int32_t> counts;
  for (const EventNode* n = c.song.firstNode; n != nullptr; n = n->next)
    if (n->event->type == kEventAutoNote)
      ++counts[static_cast<const AutoNoteEvent&>(*n->event).ChannelMinus1()];
  return counts;
}

TEST(ImportPart, DefaultIsTheBusiestMelodicPartNotTheDrums) {
  TrackBuilder drums, bass, lead;
  for (int32_t i = 0; i < 40; ++i) drums.Note(i * 48, 20, 9, 36);
  for (int32_t i = 0; i < 8; ++i) bass.Note(i * 192, 180, 1, 40);
  for (int32_t i = 0; i < 16; ++i) lead.Note(i * 96, 90, 2, 64 + i % 5);
  const ImportResult r = Import(Format1(96, {drums, bass, lead}));
  EXPECT_EQ(r.part.track, 3);
  EXPECT_EQ(r.part.channel, 3);
  EXPECT_EQ(r.chips, 16);
  EXPECT_EQ(r.autoNotes, 48);
  Compiled c;
  CompileText(r.script, &c);
  EXPECT_EQ(c.errors.text, "");
  EXPECT_EQ(c.song.chipCount, 16);
  const std::map<int32_t, int32_t> autos = AutoNotesByChannel(c);
  EXPECT_EQ(autos.at(9), 40);  // drums stay on channel 10
  EXPECT_EQ(autos.at(1), 8);
  EXPECT_EQ(autos.count(2), 0u);
}

TEST(ImportPart, TrackAndChannelOptionsChooseThePart) {
  TrackBuilder a, b;
  for (int32_t i = 0; i < 10; ++i) a.Note(i * 96, 90, 0, 60 + i);
  for (int32_t i = 0; i < 4; ++i) a.Note(i * 96, 90, 4, 50 + i);  // a second channel in a
  for (int32_t i = 0; i < 6; ++i) b.Note(i * 96, 90, 4, 70 + i);
  const MidiFile f = Format1(96, {a, b});
  struct Case {
    int32_t track, channel;
    int32_t wantTrack, wantChannel, wantChips;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 10},  // busiest pair
      {2, 0, 2, 5, 6},   // a track: its busiest channel
      {0, 5, 0, 5, 10},  // a channel: its notes from every track
      {1, 5, 1, 5, 4},   // both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.track) + "/" + std::to_string(c.channel));
    ImportOptions o;
    o.track = c.track;
    o.channel = c.channel;
    const ImportResult r = Import(f, o);
    EXPECT_EQ(r.part.track, c.wantTrack);
    EXPECT_EQ(r.part.channel, c.wantChannel);
    EXPECT_EQ(r.chips, c.wantChips);
  }
}

TEST(ImportPart, NamesNoPartWithoutNotes) {
  TrackBuilder a;
  a.Note(0, 90, 0, 60);
  const MidiFile f = Format1(96, {a, TrackBuilder()});
  struct Case {
    int32_t track, channel;
    const char* message;
  };
  const Case cases[] = {{3, 0, "track 3 does not exist (the file has 2)"},
                        {2, 0, "no notes in the chosen part (track 2)"},
                        {0, 7, "no notes in the chosen part (channel 7)"}};
  for (const Case& c : cases) {
    ImportOptions o;
    o.track = c.track;
    o.channel = c.channel;
    ImportResult r;
    std::string error;
    EXPECT_FALSE(midiimport::ImportMidi(f, o, &r, &error));
    EXPECT_EQ(error, c.message);
  }
  ImportResult r;
  std::string error;
  EXPECT_FALSE(midiimport::ImportMidi(Format1(96, {TrackBuilder().Name("x")}), {}, &r, &error));
  EXPECT_EQ(error, "the file has no notes");
}

// Chips stay on the octaves asked for; a folded chip sounds its own pitch through a sound
// seed; notes that fold onto one key at one time share one chip; chords stay chords.
TEST(ImportChips, FoldOntoTheChosenOctavesAndKeepChords) {
  TrackBuilder t;
  t.Note(0, 90, 0, 60).Note(0, 90, 0, 64).Note(0, 90, 0, 67);  // a triad in octave 3
  t.Note(96, 90, 0, 100);                                      // e of octave 6
  t.Note(192, 90, 0, 48).Note(192, 90, 0, 72);                 // c of octaves 2 and 4
  t.Note(288, 90, 0, 60).Note(288, 90, 0, 84);                 // c of octaves 3 and 5
  ImportOptions o;
  o.lowOctave = 3;
  o.highOctave = 4;
  const ImportResult r = Import(Format1(96, {t}), o);
  Compiled c;
  CompileText(r.script, &c);
  ASSERT_EQ(c.errors.text, "");
  EXPECT_EQ(c.header.lowestOctave, 3);
  EXPECT_EQ(c.header.highestOctave, 4);
  const std::vector<const ChipEvent*> chips = c.Chips();
  ASSERT_EQ(chips.size(), 8u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(chips[i]->tick, 0);  // the triad
  EXPECT_EQ(chips[3]->tick, 48);
  EXPECT_EQ(chips[3]->slot, 4 * 14 + 4);    // MIDI 100 shown as e of octave 4 ...
  ASSERT_NE(chips[3]->pressList, nullptr);  // ... and sounding two octaves higher
  EXPECT_EQ(r.foldedChips, 3);
  for (const char* seed : {"{&(24)?}", "{&(-12)?}", "{&(12)?}"})
    EXPECT_NE(r.script.find(seed), std::string::npos) << seed;
}

TEST(ImportChips, FoldedDuplicatesShareAChipAndSoundBothNotes) {
  TrackBuilder t;
  t.Note(0, 90, 0, 36).Note(0, 90, 0, 60);  // c1 and c3: on the two-octave skin both are c3
  ImportOptions o;
  o.lowOctave = 3;
  o.highOctave = 4;
  const ImportResult r = Import(Format1(96, {t}), o);
  EXPECT_EQ(r.chips, 1);
  EXPECT_NE(r.script.find("{&(-24)?&(0)?}"), std::string::npos) << r.script;
}

// Below MIDI 24 no note slot sounds a key (the seed offsets cannot reach below slot 0), so
// such notes of the part play themselves as raw MIDI on the part's channel.
TEST(ImportChips, PartNotesBelowTheLowestSlotPlayThemselves) {
  TrackBuilder t;
  t.Note(0, 90, 0, 60).Note(96, 90, 0, 21);
  const ImportResult r = Import(Format1(96, {t}));
  EXPECT_EQ(r.chips, 1);
  EXPECT_EQ(r.partNotesBelowKeyboard, 1);
  EXPECT_EQ(r.rawNotes, 1);
  EXPECT_NE(r.script.find("$midi(90 15 60)"), std::string::npos) << r.script;
}

// Every note start lands within half a tick of its real time (plus the compiler's whole
// milliseconds), however the tempo map runs: no tempo (120), a tempo no integer holds over
// a long stretch, and dozens of changes.
TEST(ImportTiming, NoteStartsStayWithinHalfATick) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, uint32_t>> tempos;  // (tick, microseconds per beat)
    double minBpm;
  };
  std::vector<std::pair<int64_t, uint32_t>> many;
  for (int32_t i = 0; i < 60; ++i) many.push_back({i * 100, 400000 + 7919u * i});
  const Case cases[] = {
      {"no tempo", {}, 120},
      {"123.45 BPM", {{0, 486027}}, 123},
      {"dozens of changes", many, 60000000.0 / (400000 + 7919 * 59)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackBuilder t;
    for (const auto& [tick, us] : c.tempos) t.Tempo(tick, us);
    for (int32_t i = 0; i < 400; ++i) t.Note(i * 37, 30, 0, 60 + i % 12);
    const ImportResult r = Import(Format1(96, {t}));
    EXPECT_LE(r.maxErrorMs, 1250.0 / c.minBpm / 2 + 1);
    EXPECT_GT(r.maxErrorMs, 0.0);  // 37 ticks of 96 do not fall on the grid of 48
    Compiled compiled;
    CompileText(r.script, &compiled);
    EXPECT_EQ(compiled.errors.text, "");
  }
}

TEST(ImportTiming, TempoChangesBecomeTCommandsAtTheirRealTime) {
  TrackBuilder t;
  t.Tempo(0, 600000).Tempo(480, 400000).Tempo(960, 400000).Tempo(1440, 500000);
  t.Note(0, 100, 0, 60).Note(1920, 100, 0, 62);
  const ImportResult r = Import(Format1(480, {t}));
  EXPECT_NE(r.script.find("#bpm 100\n"), std::string::npos);
  EXPECT_NE(r.script.find("m1:48 t150\n"), std::string::npos) << r.script;
  EXPECT_EQ(r.script.find("t150\nm1:96 t150"), std::string::npos);  // a repeated tempo is dropped
  EXPECT_NE(r.script.find("m1:144 t120\n"), std::string::npos);
  EXPECT_EQ(r.tempoChanges, 2);
  EXPECT_EQ(r.maxErrorMs, 0.0);
}

TEST(ImportTiming, NotesAfterTheLimitAreDroppedAndListed) {
  TrackBuilder t;
  t.Tempo(0, 1000000);  // 60 BPM: 3600 beats make an hour
  t.Note(0, 10, 0, 60).Note(96 * 3601, 10, 0, 62);
  const ImportResult r = Import(Format1(96, {t}));
  EXPECT_EQ(r.chips, 1);
  ASSERT_EQ(r.dropped.size(), 1u);
  EXPECT_EQ(r.dropped[0].key, 62);
  EXPECT_EQ(r.dropped[0].track, 1);
  EXPECT_DOUBLE_EQ(r.dropped[0].ms, 3601000.0);
}

// Lyrics become $word lines that grow syllable by syllable and start again at a line mark;
// ')' and '\' are escaped.
TEST(ImportText, LyricsBecomeGrowingWordLines) {
  TrackBuilder t;
  t.Note(0, 90, 0, 60);
  t.Meta(96, EventKind::kLyric, "Hel").Meta(192, EventKind::kLyric, "lo\r");
  t.Meta(288, EventKind::kLyric, "(a)\\b").Meta(384, EventKind::kLyric, "/new");
  const ImportResult r = Import(Format1(96, {t}));
  EXPECT_EQ(r.words, 4);
  for (const char* want : {"$word(Hel)", "$word(Hello)", "$word((a\\)\\\\b)", "$word(new)"})
    EXPECT_NE(r.script.find(want), std::string::npos) << want << "\n" << r.script;
  Compiled c;
  CompileText(r.script, &c);
  EXPECT_EQ(c.errors.text, "");
  std::vector<std::string> words;
  for (const EventNode* n = c.song.firstNode; n != nullptr; n = n->next)
    if (n->event->type == kEventWord)
      words.push_back(static_cast<const WordEvent&>(*n->event).text);
  EXPECT_EQ(words, (std::vector<std::string>{"Hel", "Hello", "(a)\\b", "new"}));
}

// Text events are sung only in a karaoke file; elsewhere they are notes and markers.
TEST(ImportText, TextEventsAreLyricsOnlyInKaraokeFiles) {
  for (bool karaoke : {true, false}) {
    SCOPED_TRACE(karaoke);
    TrackBuilder t;
    t.Note(0, 90, 0, 60);
    if (karaoke) t.Meta(0, EventKind::kText, "@KMIDI KARAOKE FILE");
    t.Meta(0, EventKind::kText, "@TSong title").Meta(96, EventKind::kText, "Sing");
    const ImportResult r = Import(Format1(96, {t}));
    EXPECT_EQ(r.words, karaoke ? 1 : 0);
    EXPECT_EQ(r.script.find("$word(Sing)") != std::string::npos, karaoke);
  }
}

TEST(ImportText, HeaderTitleFromTheFirstTrackNameOrTheFileName) {
  struct Case {
    const char* trackName;
    const char* fileTitle;
    const char* wantTitle;
  };
  const Case cases[] = {
      {"My Song", "file", "My Song"},
      {"", "file name", "file name"},
      {"C# Minor #start", "f", "C\x81\x94 Minor \x81\x94start"},  // '#' would open an entry
      {"\xE6\x97\xA5\xE6\x9C\xAC", "f", "\x93\xFA\x96\x7B"},      // UTF-8 to Shift-JIS
      {"\x93\xFA\x96\x7B", "f", "\x93\xFA\x96\x7B"},              // Shift-JIS stays
      {"line\nbreak", "f", "line break"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantTitle);
    TrackBuilder t;
    if (*c.trackName != 0) t.Name(c.trackName);
    t.Note(0, 90, 0, 60);
    ImportOptions o;
    o.fileTitle = c.fileTitle;
    const ImportResult r = Import(Format1(96, {t}), o);
    SongListInfo info;
    ReadSongListInfoText(r.script, &info);
    EXPECT_EQ(info.title, c.wantTitle);
    Compiled compiled;
    CompileText(r.script, &compiled);
    EXPECT_EQ(compiled.errors.text, "");
    EXPECT_EQ(compiled.header.resetKind, 2);  // #songfile GM
  }
}

TEST(ImportText, PlaylevelGrowsWithTheNoteDensity) {
  int32_t previous = 0;
  for (int32_t perBeat : {1, 2, 4, 8}) {
    TrackBuilder t;
    for (int32_t i = 0; i < 64 * perBeat; ++i) t.Note(i * 96 / perBeat, 10, 0, 60 + i % 7);
    const ImportResult r = Import(Format1(96, {t}));
    SongListInfo info;
    ReadSongListInfoText(r.script, &info);
    EXPECT_EQ(info.playlevel, r.playlevel);
    EXPECT_GT(r.playlevel, previous) << perBeat << " notes per beat";
    previous = r.playlevel;
  }
  EXPECT_GE(previous, 8);
}

// Controller streams are thinned to one value per controller every few milliseconds, keeping
// the last; a bank select stays before its program change.
TEST(ImportMessages, ControllersAreThinnedAndBankSelectsKeepTheirOrder) {
  TrackBuilder t;
  t.Note(0, 90, 0, 60);
  for (int32_t i = 0; i < 100; ++i) t.Bend(i, 1, 8192 + i);  // 100 bends in 1 s at 96 ppq/120
  t.Control(960, 1, 0, 1).Control(960, 1, 32, 2).Program(960, 1, 5);
  const ImportResult r = Import(Format1(96, {t}));
  EXPECT_GT(r.thinnedMessages, 50);
  // the last bend value (8291 = 0x63 low, 0x40 high) survives
  EXPECT_NE(r.script.find("$midi(e1 63 40)"), std::string::npos) << r.script;
  Compiled c;
  CompileText(r.script, &c);
  ASSERT_EQ(c.errors.text, "");
  int32_t bankTick = -2, programTick = -2;
  for (const EventNode* n = c.song.firstNode; n != nullptr; n = n->next) {
    if (n->event->type != kEventShortMessage) continue;
    const uint32_t m = static_cast<const ShortMessageEvent&>(*n->event).message;
    if (m == 0x0100B1) bankTick = n->event->tick;
    if (m == 0x05C1) programTick = n->event->tick;
  }
  EXPECT_LT(bankTick, programTick);
  EXPECT_GT(bankTick, 0);
}

}  // namespace
}  // namespace koravi::importtest
