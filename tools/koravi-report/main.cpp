// koravi-report SCRIPT.pms [--delay N] [-o FILE]
//
// Compiles one script exactly as the song menu does (song folder = the script's folder, MIDI
// spacing by the MIDI Delay setting) and writes the compile report to standard output or
// FILE. The delay defaults to option.dat's MIDI Delay in the working folder (2 without one).
// Exit 0: no fatal message; 1: the compile failed; 2: usage, or the script cannot be opened.
// On a terminal the report is shown in the terminal's encoding (UTF-8 where the locale names
// none or plain ASCII); into a file or a pipe it stays the Shift-JIS bytes the game writes.
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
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

// The terminal's character set from the locale; UTF-8 when the locale says nothing useful
// (the "C" locale's ASCII cannot show the report's Japanese at all).
std::string TerminalCharset() {
  std::setlocale(LC_CTYPE, "");
  const std::string codeset = nl_langinfo(CODESET);
  if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII") return "UTF-8";
  return codeset;
}

// Shift-JIS (CP932) text in `charset`; a byte that cannot be converted is shown as "?", so
// the report's layout stays and nothing raw reaches the terminal.
std::string ForTerminal(const std::string& sjis, const std::string& charset) {
  iconv_t cd = iconv_open(charset.c_str(), "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return sjis;
  std::string out(sjis.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(sjis.data());
  size_t srcLeft = sjis.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG || dstLeft == 0) break;
    *dst++ = '?';
    --dstLeft;
    ++src;
    --srcLeft;
  }
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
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
    std::string report = koravi::FormatCompileReport(song, header, errors);
    if (::isatty(STDOUT_FILENO)) report = ForTerminal(report, TerminalCharset());
    std::fwrite(report.data(), 1, report.size(), stdout);
  } else if (!koravi::WriteCompileReport(output, song, header, errors)) {
    std::fprintf(stderr, "koravi-report: cannot write %s\n", output.c_str());
    return 2;
  }
  return outcome == koravi::kCompileOk ? 0 : 1;
}
