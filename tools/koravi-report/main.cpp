// koravi-report SCRIPT.pms [--delay N] [-o FILE]
//
// Compiles one script exactly as the song menu does (song folder = the script's folder, MIDI
// spacing by the MIDI Delay setting) and writes the compile report to standard output or
// FILE. The delay defaults to option.dat's MIDI Delay in the working folder (2 without one).
// Exit 0: no fatal message; 1: the compile failed; 2: usage, or the script cannot be opened.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/settings.h"
#include "platform/mixer.h"
#include "script/compiler.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: koravi-report SCRIPT.pms [--delay N] [-o FILE]\n");
  return 2;
}

bool ParseDelay(const char* text, int32_t* delay) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 1000) return false;
  *delay = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  koravi::Settings settings;
  koravi::LoadSettings(&settings, "option.dat", [](const std::string& line) {
    std::fprintf(stderr, "koravi-report: %s\n", line.c_str());
  });
  int32_t delay = settings.midiDelay;
  std::string script;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--delay" && i + 1 < argc) {
      if (!ParseDelay(argv[++i], &delay)) return Usage();
    } else if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
      script = arg;
    } else {
      return Usage();
    }
  }
  if (script.empty()) return Usage();

  // The waves load into a real (silent) sound device, so a wave the game could not decode
  // gives the same message here.
  koravi::platform::Mixer sound;
  koravi::SongHeader header;
  koravi::ScriptErrors errors;
  koravi::CompileContext ctx{header, errors, koravi::ChoiceIndex(settings.difficult), &sound};
  koravi::CompiledSong song;
  const koravi::CompileOutcome outcome = koravi::CompileScriptFile(script, delay, &song, ctx);
  if (outcome == koravi::kScriptUnopenable) {
    std::fprintf(stderr, "koravi-report: cannot open %s\n", script.c_str());
    return 2;
  }
  if (output.empty()) {
    const std::string report = koravi::FormatCompileReport(song, header, errors);
    std::fwrite(report.data(), 1, report.size(), stdout);
  } else if (!koravi::WriteCompileReport(output, song, header, errors)) {
    std::fprintf(stderr, "koravi-report: cannot write %s\n", output.c_str());
    return 2;
  }
  return outcome == koravi::kCompileOk ? 0 : 1;
}
