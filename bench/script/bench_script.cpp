// Compile speed on a generated script of 100,000 notes (chords, accidentals, lengths,
// attachment lists, sound seeds, tempo changes and MIDI commands mixed in), reported as
// bytes per second and as milliseconds per megabyte of script.
#include <benchmark/benchmark.h>

#include <string>

#include "script/compiler.h"

namespace {

std::string GenerateScript(int notes) {
  static const char* const kPhrases[] = {
      "c8 d e f g4 a b >c<",            // 8 notes
      "(ceg)4 (dfa)8 e+ f- g%",         // 8 notes
      "c[!l al2] d[v90] e{c e/g?} f.",  // 4 notes
      "&(4) &(3) &(-7) wl+ wr-",        // 5 notes
  };
  static const int kNotesPerPhrase[] = {8, 8, 4, 5};
  std::string s = "#title bench\n#bpm 140\n#start\n\"all\"[@1 v100]\n@2 $program(1)\n";
  int written = 0;
  for (int i = 0; written < notes; ++i) {
    const int p = i % 4;
    s += kPhrases[p];
    s += (i % 16 == 15) ? " t150 $midi(b0 07 64) |\n" : " ";
    written += kNotesPerPhrase[p];
  }
  s += "\n#\n";
  return s;
}

void BM_CompileScript(benchmark::State& state) {
  const std::string script = GenerateScript(static_cast<int>(state.range(0)));
  int32_t events = 0;
  for (auto _ : state) {
    koravi::SongHeader header;
    koravi::ResetSongHeader(&header);
    koravi::ScriptErrors errors;
    koravi::CompileContext ctx{header, errors, 2, nullptr};
    koravi::CompiledSong song;
    koravi::CompileScriptText(script, "", &song, ctx);
    song.SpaceMidiMessages(2);
    events = song.eventCount;
    benchmark::DoNotOptimize(song.musicTimeMs);
    if (errors.hasErrors) state.SkipWithError("generated script has errors");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(script.size()));
  state.counters["events"] = events;
  state.counters["script_MB"] = static_cast<double>(script.size()) / (1024.0 * 1024.0);
  // Time per megabyte of script (an inverted rate of megabytes, shown with its time unit).
  state.counters["time_per_MB"] =
      benchmark::Counter(static_cast<double>(script.size()) / (1024.0 * 1024.0) *
                             static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompileScript)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CompileReport(benchmark::State& state) {
  const std::string script = GenerateScript(100000);
  koravi::SongHeader header;
  koravi::ResetSongHeader(&header);
  koravi::ScriptErrors errors;
  koravi::CompileContext ctx{header, errors, 2, nullptr};
  koravi::CompiledSong song;
  koravi::CompileScriptText(script, "", &song, ctx);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string report = koravi::FormatCompileReport(song, header, errors);
    bytes = report.size();
    benchmark::DoNotOptimize(report.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CompileReport)->Unit(benchmark::kMillisecond);

}  // namespace
