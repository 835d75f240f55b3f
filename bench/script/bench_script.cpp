// Compile speed on a generated script of 100,000 notes (chords, accidentals, lengths,
// attachment lists, sound seeds, tempo changes and MIDI commands mixed in), reported as
// bytes per second and as milliseconds per megabyte of script, and held against reading the
// same bytes from the file: from memory, and from the file as the song menu compiles it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/ratio.h"
#include "platform/files.h"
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

// The generated script as a file (written once; the page cache holds it after the first read).
const std::string& ScriptFile() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / "koravi_bench_script.pms").string();
    std::ofstream(p, std::ios::binary) << GenerateScript(100000);
    return p;
  }();
  return path;
}

// What the compiler's own read does: the whole file, CR LF to LF.
void BM_ReadScriptFile(benchmark::State& state) {
  const std::string& path = ScriptFile();
  std::string content;
  for (auto _ : state) {
    if (!koravi::platform::ReadGameFile(path, &content, true)) {
      state.SkipWithError("the script file cannot be read");
      break;
    }
    benchmark::DoNotOptimize(content.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_ReadScriptFile)->Unit(benchmark::kMillisecond);

// Everything the song menu does with the file: list info, read, compile, MIDI spacing.
void BM_CompileScriptFile(benchmark::State& state) {
  const std::string& path = ScriptFile();
  for (auto _ : state) {
    koravi::SongHeader header;
    koravi::ScriptErrors errors;
    koravi::CompileContext ctx{header, errors, 2, nullptr};
    koravi::CompiledSong song;
    if (koravi::CompileScriptFile(path, 2, &song, ctx) != koravi::kCompileOk) {
      state.SkipWithError("the script file did not compile");
      break;
    }
    benchmark::DoNotOptimize(song.musicTimeMs);
  }
}
BENCHMARK(BM_CompileScriptFile)->Unit(benchmark::kMillisecond);

KORAVI_BENCH_RATIO("compile a script in memory / read its file", "BM_CompileScript/100000",
                   "BM_ReadScriptFile");
KORAVI_BENCH_RATIO("compile a script file as the song menu does / read the file",
                   "BM_CompileScriptFile", "BM_ReadScriptFile");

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
