// koravi-play [options] SCRIPT.pms: runs one play headless on a virtual clock and prints the
// outcome as name=value lines. Exit 0: the play ran; 1: the script did not compile; 2: usage,
// or a file that cannot be read or written.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/wave.h"
#include "settings/settings.h"
#include "play_rig.h"

namespace {

using koravi::playrig::RigOptions;

// Ten minutes of virtual time, used unless --limit replaces it. kUsage repeats the figure as text,
// so change both together.
constexpr int64_t kDefaultLimitMs = 600000;

// The ranges and defaults here are plain text, not taken from the code. A change to a bound in
// ParseArgs or to the default limit has to be copied here by hand.
constexpr const char* kUsage =
    "usage: koravi-play [--mode normal|auto|view|sparta|lesson] [--tempo P] [--frame MS]\n"
    "                   [--settings option.dat] [--input FILE] [--midi-log FILE] [--audio "
    "FILE.wav]\n"
    "                   [--shot MS:FILE.png]... [--shot result:FILE.png] [--game DIR]\n"
    "                   [--speed 0..4] [--hidden] [--text fonts|boxes] [--limit MS]\n"
    "                   [--soundfont FILE.sf2] [--input-offset MS] [--audio-offset MS]\n"
    "                   [--display-offset MS] SCRIPT.pms\n"
    "Times MS run from minus the song's lead-in (at tempo 100 % they equal the song time).\n"
    "--limit MS stops the run after MS of virtual time from its first frame, whatever the\n"
    "lead-in (default 600000). NORMAL and AUTO PLAY end with the song. VIEW MODE (stopped\n"
    "until Space), SPARTA (which restarts before every miss) and LESSON (which freezes while\n"
    "a chip is late) reach the song's end only with fitting --input; otherwise --limit ends\n"
    "them.\n"
    "A shot that cannot be written, or whose time the play never reached, is an error (2).\n"
    "Shots draw the play screen with the skins and the small font of the game folder DIR\n"
    "(skin\\, image\\; default: the current folder, as the game finds them); --speed is the\n"
    "scroll speed index (0..4 = x0.5, x1, x2, x3, x4; default 1), --hidden the hidden lane.\n"
    "--text: the shots' text in the game's IPA fonts (the default, where this build has\n"
    "SDL_ttf) or in plain box glyphs that look the same on every machine.\n"
    "--soundfont: the built-in synthesizer's SoundFont (default: the one the game finds).\n"
    "--shot result:FILE.png: after a NORMAL or AUTO PLAY play, the result screen once its\n"
    "count-up is done, with the result images of the same folder.\n"
    "Input lines: MS key CODE down|up, MS midi NOTE VELOCITY, MS bend VALUE, MS km 1|2 BUTTON "
    "down|up\n"
    "Output: ended=limit|song|abort|leave, great, good, miss, maxcombo, maxgreatcombo, score,\n"
    "gauge, chips, judged, cleared and history, then the presses' timing: hit_errors (how\n"
    "many presses were judged), hit_median and hit_spread (ms, press minus chip; spread is the\n"
    "median absolute deviation), early, late, fast and slow (GOODs early and late), one\n"
    "name=value per line.\n"
    "The offsets (ms, -300..300, over those of --settings' koravi.ini): --input-offset is\n"
    "added to every press's time before it is judged, --audio-offset sends the song's sound\n"
    "that much earlier, --display-offset draws the chips that much earlier.\n";

struct ModeName {
  const char* name;
  int32_t mode;
};
// ParseArgs searches these rows for the word after --mode. A new mode needs a row here and its
// word in kUsage.
constexpr ModeName kModes[] = {{"normal", koravi::kModeNormal},
                               {"auto", koravi::kModeAutoPlay},
                               {"view", koravi::kModeView},
                               {"sparta", koravi::kModeSparta},
                               {"lesson", koravi::kModeLesson}};

// The offset options, each the koravi.ini field it sets.
struct OffsetOption {
  const char* name;
  // A pointer to member names the field without an object, so ParseArgs can serve the three
  // offsets with one branch and store the value later through whichever Settings it holds.
  int32_t koravi::Settings::*field;
};
constexpr OffsetOption kOffsetOptions[] = {{"--input-offset", &koravi::Settings::inputOffset},
                                           {"--audio-offset", &koravi::Settings::audioOffset},
                                           {"--display-offset", &koravi::Settings::displayOffset}};

// Returns a row of the static table, or null for any other name. The null makes the condition in
// ParseArgs false, so its chain of options goes on to the next test.
const OffsetOption* FindOffsetOption(const std::string& name) {
  for (const OffsetOption& o : kOffsetOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// Accepts a decimal number only when it fills the whole string and lies within lo..hi, both
// included. On failure *out is left alone. With "12x" strtoll stops at the x, *end is not the
// terminator, and the result is false.
bool ReadNumber(const std::string& s, long long lo, long long hi, long long* out) {
  // strtoll sets errno on overflow but does not clear it on success, so a value left from an
  // earlier call would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  // The empty string needs its own test: strtoll gives 0 for it and leaves end on the terminator,
  // so it would otherwise pass as the number 0.
  if (s.empty() || errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Binary mode keeps the bytes as they are. An empty file counts as read and gives an empty text.
bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

// "--shot result:FILE.png" asks for the result screen; false for any other shot.
bool ParseResultShot(const std::string& value, RigOptions* o) {
  const std::string prefix = "result:";
  // A bare "result:" is refused here and falls to the MS:FILE branch of ParseArgs, where "result"
  // is not a number, so it ends as a usage error.
  if (value.rfind(prefix, 0) != 0 || value.size() == prefix.size()) return false;
  o->resultShot = value.substr(prefix.size());
  return true;
}

// Returns the exit code so that a caller can report and return in one statement. Unlike Usage it
// leaves out the help text, for failures that come after the arguments were accepted.
int Fail(const std::string& why) {
  std::cerr << "koravi-play: " << why << "\n";
  return 2;
}

int Usage(const std::string& why) {
  std::cerr << "koravi-play: " << why << "\n" << kUsage;
  return 2;
}

// The two paths stay outside RigOptions because main writes these files itself after the run. An
// empty path means the file was not asked for.
struct Args {
  RigOptions options;
  std::string midiLog, audio;
};

// Returns 0 when the arguments are usable, else the exit code.
int ParseArgs(int argc, char** argv, Args* args) {
  RigOptions& o = args->options;
  // Defaults go in before any option is read, so a run without --settings still has its settings
  // filled.
  koravi::SetDefaultSettings(&o.settings);
  o.text =
      koravi::playrig::FontTextAvailable() ? RigOptions::Text::kFonts : RigOptions::Text::kBoxes;
  // The run, not the song time, is bounded: a lead-in of any length cannot keep it going.
  o.limitMs = INT64_MAX;
  o.runLimitMs = kDefaultLimitMs;
  // Offsets wait here until the whole line is read. In "--input-offset 20 --settings F" the later
  // load could otherwise replace the 20. They are applied in order, so the last of a repeated
  // option wins.
  std::vector<std::pair<int32_t koravi::Settings::*, int32_t>> offsets;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string v = hasValue ? argv[i + 1] : "";
    long long n = 0;
    // Values never reach this test, because the loop steps over them below. That is why "-50"
    // after an offset option is not taken for a script.
    if (a.rfind("--", 0) != 0) {
      if (!o.scriptPath.empty()) return Usage("more than one script");
      o.scriptPath = a;
      continue;
    }
    // The one option without a value, so it is handled before the check for one and may stand last
    // on the line.
    if (a == "--hidden") {
      o.request.hidden = 1;
      continue;
    }
    if (!hasValue) return Usage(a + " needs a value");
    // Steps past the value whatever it looks like: "--midi-log --x" logs to a file named "--x".
    ++i;
    if (a == "--mode") {
      bool found = false;
      for (const ModeName& m : kModes)
        if (v == m.name) o.mode = m.mode, found = true;
      if (!found) return Usage("unknown mode " + v);
    } else if (a == "--tempo") {
      if (!ReadNumber(v, 1, 1000, &n)) return Usage("tempo percent must be 1..1000");
      o.tempoPercent = static_cast<int32_t>(n);
    } else if (a == "--frame") {
      if (!ReadNumber(v, 1, 1000, &n)) return Usage("frame length must be 1..1000 ms");
      o.frameMs = static_cast<int32_t>(n);
    } else if (const OffsetOption* offset = FindOffsetOption(a)) {
      if (!ReadNumber(v, -300, 300, &n)) return Usage(a + " must be -300..300 ms");
      offsets.push_back({offset->field, static_cast<int32_t>(n)});
    } else if (a == "--speed") {
      if (!ReadNumber(v, 0, 4, &n)) return Usage("speed index must be 0..4");
      o.request.speedIndex = static_cast<int32_t>(n);
    } else if (a == "--text") {
      if (v == "fonts")
        o.text = RigOptions::Text::kFonts;
      else if (v == "boxes")
        o.text = RigOptions::Text::kBoxes;
      else
        return Usage("--text takes fonts or boxes");
    } else if (a == "--soundfont") {
      o.soundFont = v;
    } else if (a == "--game") {
      o.gameFolder = v;
    } else if (a == "--limit") {
      if (!ReadNumber(v, 0, 2147483647LL, &n)) return Usage("bad limit " + v);
      o.runLimitMs = n;
    } else if (a == "--settings") {
      // The bytes are not used. Reading them turns an unreadable file into a usage error, and
      // LoadSettings is then given the path.
      std::string bytes;
      if (!ReadFile(v, &bytes)) return Usage("cannot read settings " + v);
      // Messages go to standard error, which keeps standard output to the name=value lines.
      koravi::LoadSettings(&o.settings, v, [](const std::string& line) {
        std::fprintf(stderr, "koravi-play: %s\n", line.c_str());
      });
    } else if (a == "--input") {
      std::string text, error;
      if (!ReadFile(v, &text)) return Usage("cannot read input " + v);
      if (!koravi::playrig::ParseInputScript(text, &o.input, &error))
        return Usage(v + ": " + error);
    } else if (a == "--midi-log") {
      args->midiLog = v;
    } else if (a == "--audio") {
      args->audio = v;
      o.renderAudio = true;
    } else if (a == "--shot" && ParseResultShot(v, &o)) {
      // The condition has already stored the path. This branch must stand before the plain --shot
      // one, which would refuse "result" as a time.
      continue;
    } else if (a == "--shot") {
      // Splits at the first colon, so the path may hold more of them: "-500:a:b.png" is time -500
      // and path "a:b.png". Negative times are allowed because the lead-in lies before 0.
      const size_t colon = v.find(':');
      if (colon == std::string::npos ||
          !ReadNumber(v.substr(0, colon), -2147483648LL, 2147483647LL, &n) || colon + 1 == v.size())
        return Usage("--shot needs MS:FILE.png");
      // The position in this list matters later: ReportShots pairs shot i with outcome i of the
      // result.
      o.shots.push_back({n, v.substr(colon + 1)});
    } else {
      return Usage("unknown option " + a);
    }
  }
  // Can only be tested after the loop, since the script may stand anywhere among the options.
  if (o.scriptPath.empty()) return Usage("no script given");
  // Over what --settings (and its koravi.ini) gave, wherever they stand on the line.
  for (const auto& [field, value] : offsets) o.settings.*field = value;
  // Only timed shots switch this on; a result shot alone leaves it off.
  o.drawScreen = !o.shots.empty();
  // A play is always started from the music select, which switches MIDI input on.
  o.settings.midiInput = true;
  return 0;
}

// Exit 2 when a result shot was asked for and not written.
int ReportResultShot(const RigOptions& o, const koravi::playrig::RigResult& result) {
  if (o.resultShot.empty()) return 0;
  // A missing image is reported but does not decide the exit code: if the shot was still saved,
  // the next line returns 0.
  if (!result.resultImageMissing.empty())
    std::cerr << "koravi-play: cannot read " << result.resultImageMissing << "\n";
  if (result.resultShotSaved) return 0;
  // The causes are tested from the particular to the general, so the write error at the end is
  // given only when neither the limit nor the mode explains the absent shot.
  if (result.ended == "limit") return Usage("the play reached --limit before its result screen");
  if (result.outcome.answer == koravi::AfterResult::kSongMenu &&
      result.outcome.mode != koravi::kModeNormal && result.outcome.mode != koravi::kModeAutoPlay)
    return Usage("the result screen follows only NORMAL and AUTO PLAY");
  return Fail("cannot write " + o.resultShot + ": " + result.resultShotError);
}

// Exit 2 when a shot of the play was not written: its folder is missing or cannot be written
// to, or the play had ended before the shot's time.
int ReportShots(const RigOptions& o, const koravi::playrig::RigResult& result) {
  using koravi::playrig::RigResult;
  // The loop does not stop at a failure, so each failed shot gets its own message while the code
  // stays 2.
  int code = 0;
  for (size_t i = 0; i < o.shots.size() && i < result.shotOutcomes.size(); ++i) {
    const koravi::playrig::Shot& shot = o.shots[i];
    const std::string what = "--shot " + std::to_string(shot.ms) + ":" + shot.path;
    if (result.shotOutcomes[i] == RigResult::kShotNotWritten)
      code = Fail(what + ": cannot write " + shot.path + ": " + result.shotErrors[i]);
    else if (result.shotOutcomes[i] == RigResult::kShotNotReached)
      code = Fail(what + ": the play ended at " + std::to_string(result.endMs) +
                  " (ended=" + result.ended + "), before the shot's time");
  }
  return code;
}

// Exit 2 when the MIDI log was asked for and not written.
int WriteMidiLog(const std::string& path, const koravi::playrig::RigResult& result) {
  if (path.empty()) return 0;
  std::string text, why;
  // Every line gets its own line end. A log without lines is still saved, as an empty file.
  for (const std::string& line : result.midiLog) text += line + '\n';
  if (koravi::platform::SaveOutputFile(path, text.data(), text.size(), &why)) return 0;
  return Fail("cannot write " + path + ": " + why);
}

// Exit 2 when the audio was asked for and not written.
int WriteAudio(const std::string& path, const koravi::playrig::RigResult& result) {
  std::string why;
  // An empty path ends the test before WriteWav is called, so nothing is written unless --audio
  // was given.
  if (path.empty() || koravi::platform::WriteWav(path, result.audio, 44100, 2, &why)) return 0;
  return Fail("cannot write " + path + ": " + why);
}

}  // namespace

// The kit's failure log (a skin or bitmap that cannot be read) goes to a scratch file that is
// copied to standard error afterwards: a second handle on standard error itself would
// overwrite standard output when both are redirected to one file.
class ErrorLogToStderr {
 public:
  // Changes the options it is given, so it must be constructed before RunPlay receives them.
  explicit ErrorLogToStderr(RigOptions* o) {
    std::string pattern = (std::filesystem::temp_directory_path() / "koravi-play-XXXXXX").string();
    // mkstemp replaces the XXXXXX in the string itself and creates the file. Only the name is
    // needed from then on, so the descriptor is closed.
    const int fd = ::mkstemp(pattern.data());
    // Without a scratch file path_ stays empty, errorLogPath keeps its value and the destructor
    // does nothing.
    if (fd < 0) return;
    ::close(fd);
    path_ = pattern;
    o->errorLogPath = path_;
  }
  ~ErrorLogToStderr() {
    if (path_.empty()) return;
    std::string text;
    if (ReadFile(path_, &text)) std::cerr << text;
    // Removed only after the copy above, and also when the file could not be read back.
    std::remove(path_.c_str());
  }

 private:
  std::string path_;
};

int main(int argc, char** argv) {
  Args args;
  if (const int code = ParseArgs(argc, argv, &args)) return code;
  koravi::playrig::RigResult result;
  {
    // The inner block ends this object's life right after the run, so the log reaches standard
    // error ahead of the messages below. It needs a name: an unnamed temporary would delete the
    // file before RunPlay started.
    const ErrorLogToStderr log(&args.options);
    result = koravi::playrig::RunPlay(args.options);
  }
  // Stops before any output file is written or result line printed. Outcome 2 is a script that
  // could not be opened and exits 2; any other nonzero outcome exits 1.
  if (result.compileOutcome != 0) {
    std::cerr << result.compileErrors;
    std::cerr << "koravi-play: "
              << (result.compileOutcome == 2 ? "cannot open " : "compile failed: ")
              << args.options.scriptPath << "\n";
    return result.compileOutcome == 2 ? 2 : 1;
  }
  // All four reports run even if an earlier one failed, and a later success does not clear the
  // code. The result lines are printed in either case, so exit 2 can come with a complete outcome.
  int code = WriteMidiLog(args.midiLog, result);
  if (const int audioCode = WriteAudio(args.audio, result)) code = audioCode;
  if (const int shotCode = ReportShots(args.options, result)) code = shotCode;
  if (const int shotCode = ReportResultShot(args.options, result)) code = shotCode;
  std::cout << koravi::playrig::FormatResult(result);
  return code;
}
