/*
 * Builds the input of a scripted play and reads back its outcome. A test wraps a song body with
 * Script, stores it with WriteScript, gets rig options for that path from Options, and queues
 * presses on them with Key, Tap or Midi. After the run, LogLines and FirstLogTime search the MIDI
 * log, while a TraceDrawer set as the drawer keeps one record per draw call.
 */
#include "play_fixture.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <unistd.h>

#include <gtest/gtest.h>

namespace koravi::playtest {

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    // mkdtemp writes the chosen name over the X characters in place, so the pattern must be a
    // writable string; if it fails, files go to the current folder.
    std::string pattern = ::testing::TempDir() + "koravi_play_XXXXXX";
    char* made = mkdtemp(pattern.data());
    return std::string(made != nullptr ? made : ".") + "/";
  }();
  return folder;
}

std::string WriteScript(const std::string& name, const std::string& text) {
  const std::string path = ScratchFolder() + name + ".pms";
  // The temporary stream closes at the end of this statement, so the text is flushed before the
  // path is returned. Reusing a name replaces the earlier file.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string Script(const std::string& headerLines, const std::string& body) {
  return "#title test\n" + headerLines + "#start\n" + body + "\n#\n";
}

playrig::RigOptions Options(const std::string& scriptPath, int32_t mode) {
  playrig::RigOptions o;
  SetDefaultSettings(&o.settings);
  o.settings.midiInput = 1;
  o.scriptPath = scriptPath;
  o.mode = mode;
  o.useSynth = false;
  return o;
}

void Key(playrig::RigOptions* o, int64_t ms, int32_t code, bool down) {
  playrig::InputEvent e;
  e.ms = ms;
  e.kind = playrig::InputEvent::Kind::kKey;
  e.a = code;
  e.down = down;
  // Events stay in call order, not sorted by time.
  o->input.push_back(e);
}

void Tap(playrig::RigOptions* o, int64_t ms, int32_t code, int64_t holdMs) {
  Key(o, ms, code, true);
  Key(o, ms + holdMs, code, false);
}

void Midi(playrig::RigOptions* o, int64_t ms, int32_t note, int32_t velocity) {
  playrig::InputEvent e;
  e.ms = ms;
  e.kind = playrig::InputEvent::Kind::kMidi;
  e.a = note;
  e.b = velocity;
  o->input.push_back(e);
}

std::vector<std::string> LogLines(const playrig::RigResult& r, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : r.midiLog) {
    // Skips the time, whatever its length: in "2000 90 3c 64" the comparison starts at index 5.
    const size_t space = line.find(' ');
    if (space != std::string::npos && line.compare(space + 1, prefix.size(), prefix) == 0)
      out.push_back(line);
  }
  return out;
}

int64_t FirstLogTime(const playrig::RigResult& r, const std::string& prefix) {
  const std::vector<std::string> lines = LogLines(r, prefix);
  if (lines.empty()) return std::numeric_limits<int64_t>::min();
  return std::strtoll(lines.front().c_str(), nullptr, 10);
}

TraceDrawer::TraceDrawer() {
  frames.reserve(1 << 16);
  for (int32_t k = 0; k < 12; ++k) {
    times_.greatFlash[k] = 200;
    times_.goodFlash[k] = 150;
  }
  for (int32_t g = 0; g < kJudgeLightCount; ++g) times_.lightTime[g] = 300;
  times_.wheelGreatFlash[0] = times_.wheelGreatFlash[1] = 200;
  times_.wheelGoodFlash[0] = times_.wheelGoodFlash[1] = 150;
  times_.wheelLightGroup[0] = 2;
  times_.wheelLightGroup[1] = 4;
}

void TraceDrawer::DrawPlayScreen(const CompiledSong&, const PlayState& s, const ChipStates&,
                                 int32_t*, int32_t tick) {
  // Values are matched to DrawnFrame by position, so both orders must change together.
  frames.push_back({tick, s.greatCount, s.goodCount, s.missCount, s.gauge, s.judgedCount,
                    s.lanes[42].flashTimer, s.lanes[42].flashKind, s.judgeLights[3].timer,
                    s.judgeLights[3].kind, s.judgeLights[2].timer, s.lanes[101].flashTimer,
                    s.lanes[42].guide, s.lanes[44].guide, s.lanes[46].guide,
                    s.judgeLights[3].timing});
}

}  // namespace koravi::playtest
