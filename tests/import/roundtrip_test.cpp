// The corpus end to end: each file is written, imported, compiled as the song menu compiles
// it and played in AUTO PLAY on the play rig; every note of the file must come out of the
// MIDI log as a note-on with its channel and pitch, at its time within the timing error the
// importer reported.
#include <gtest/gtest.h>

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
};

// Note-ons (velocity above 0) of the song, from the log lines "MS 9c kk vv".
std::vector<LoggedNote> NoteOns(const std::vector<std::string>& log) {
  std::vector<LoggedNote> notes;
  for (const std::string& line : log) {
    long long ms = 0;
    unsigned status = 0, key = 0, velocity = 0;
    if (std::sscanf(line.c_str(), "%lld %x %x %x", &ms, &status, &key, &velocity) != 4) continue;
    if ((status & 0xF0) != 0x90 || velocity == 0 || ms < 0) continue;
    notes.push_back({static_cast<int32_t>(status & 0x0F), static_cast<int32_t>(key), ms});
  }
  return notes;
}

// Pairs each source note with a logged note-on of the same channel and key, in time order,
// and returns the descriptions of the source notes that found none within `tolerance`.
std::vector<std::string> Unmatched(const std::vector<SourceNote>& source,
                                   std::vector<LoggedNote> logged, double tolerance) {
  std::map<std::pair<int32_t, int32_t>, std::vector<int64_t>> times;
  for (const LoggedNote& n : logged) times[{n.channel, n.key}].push_back(n.ms);
  std::map<std::pair<int32_t, int32_t>, size_t> used;
  std::vector<std::string> missing;
  for (const SourceNote& s : source) {
    const auto key = std::make_pair(s.channel, s.key);
    const std::vector<int64_t>& t = times[key];
    size_t& next = used[key];
    if (next < t.size() && std::fabs(static_cast<double>(t[next]) - s.ms) <= tolerance) {
      ++next;
      continue;
    }
    std::ostringstream d;
    d << "channel " << s.channel + 1 << " key " << s.key << " at " << s.ms << " ms";
    if (next < t.size()) d << " (next logged at " << t[next] << " ms)";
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
