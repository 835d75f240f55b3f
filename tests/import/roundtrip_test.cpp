// The corpus end to end: each file is written, imported, compiled as the song menu compiles
// it and played in AUTO PLAY on the play rig; every note of the file must come out of the
// MIDI log as a note-on with its channel and pitch, at its time within the timing error the
// importer reported, with the program the file had set on its channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "import_test_support.h"
#include "midi_corpus.h"
#include "play_rig.h"

namespace koravi::importtest {
namespace {

struct LoggedNote {
  int32_t channel;
  int32_t key;
  int64_t ms;
  int32_t program;  // the last program change sent on the channel before the note, or -1
};

// Note-ons (velocity above 0) of the song, from the log lines "MS 9c kk vv", with the
// programs that the lines "MS Cc pp" set.
std::vector<LoggedNote> NoteOns(const std::vector<std::string>& log) {
  std::vector<LoggedNote> notes;
  int32_t program[16];
  std::fill(program, program + 16, -1);
  for (const std::string& line : log) {
    long long ms = 0;
    unsigned status = 0, data1 = 0, data2 = 0;
    const int n = std::sscanf(line.c_str(), "%lld %x %x %x", &ms, &status, &data1, &data2);
    if (n >= 3 && (status & 0xF0) == 0xC0) program[status & 0x0F] = static_cast<int32_t>(data1);
    if (n != 4 || (status & 0xF0) != 0x90 || data2 == 0 || ms < 0) continue;
    notes.push_back({static_cast<int32_t>(status & 0x0F), static_cast<int32_t>(data1), ms,
                     program[status & 0x0F]});
  }
  return notes;
}

// Pairs each source note with a logged note-on of the same channel and key, in time order,
// and returns the descriptions of the source notes that found none within `tolerance` or
// that sounded with another program than the file's.
std::vector<std::string> Unmatched(const std::vector<SourceNote>& source,
                                   const std::vector<LoggedNote>& logged, double tolerance) {
  std::map<std::pair<int32_t, int32_t>, std::vector<const LoggedNote*>> byKey;
  for (const LoggedNote& n : logged) byKey[{n.channel, n.key}].push_back(&n);
  std::map<std::pair<int32_t, int32_t>, size_t> used;
  std::vector<std::string> missing;
  for (const SourceNote& s : source) {
    const auto key = std::make_pair(s.channel, s.key);
    const std::vector<const LoggedNote*>& t = byKey[key];
    size_t& next = used[key];
    std::ostringstream d;
    d << "channel " << s.channel + 1 << " key " << s.key << " at " << s.ms << " ms";
    if (next < t.size() && std::fabs(static_cast<double>(t[next]->ms) - s.ms) <= tolerance) {
      if (t[next]->program != s.program)
        missing.push_back(d.str() + " sounded with program " + std::to_string(t[next]->program) +
                          ", not " + std::to_string(s.program));
      ++next;
      continue;
    }
    if (next < t.size()) d << " (next logged at " << t[next]->ms << " ms)";
    missing.push_back(d.str());
  }
  return missing;
}

TEST(ImportRoundTrip, EveryCorpusFileCompilesAndPlaysItsNotes) {
  for (const CorpusFile& c : Corpus()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = midifile::WriteMidiFile(c.file, {c.runningStatus});
    const midiimport::ImportResult result = Import(c.file, c.options, c.runningStatus);
    ASSERT_FALSE(result.script.empty());
    EXPECT_TRUE(result.dropped.empty());
    // The grid of 48 ticks per beat leaves at most half a tick, plus the compiler's whole
    // milliseconds; these songs stay above 90 BPM (a tick of at most 13.9 ms).
    EXPECT_LE(result.maxErrorMs, 1250.0 / 90 / 2 + 1);

    playrig::RigOptions o;
    SetDefaultSettings(&o.settings);
    o.settings.midiDelay = 0;  // no spacing of simultaneous messages: times stay comparable
    o.scriptPath = WriteFile(c.name + ".pms", result.script);
    o.mode = kModeAutoPlay;
    o.useSynth = false;
    const playrig::RigResult play = playrig::RunPlay(o);
    ASSERT_EQ(play.compileOutcome, 0) << play.compileErrors;
    EXPECT_EQ(play.compileErrors, "");
    EXPECT_EQ(play.ended, "song");
    EXPECT_EQ(play.chips, result.chips);
    EXPECT_EQ(play.state.score, 1000000);

    const std::vector<SourceNote> source = SourceNotes(bytes);
    const std::vector<LoggedNote> logged = NoteOns(play.midiLog);
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(logged.size(), source.size());
    // One frame of the virtual clock on top of the placement error.
    const std::vector<std::string> missing = Unmatched(source, logged, result.maxErrorMs + 1.5);
    EXPECT_TRUE(missing.empty()) << missing.size() << " notes missing, first: " << missing[0];
  }
}

}  // namespace
}  // namespace koravi::importtest
