// CompileSong: document lookup, header, body, sort, the timing pass and the gauge values; and
// CompileScriptFile, the song menu's whole compile of one script file.
#include <iterator>
#include <string>

#include "platform/files.h"
#include "script/compiler_internal.h"
#include "script/int_math.h"
#include "script/messages.h"

namespace koravi {
namespace {

// Gauge loss of a miss by the Difficult setting (Very Easy .. SuddenDeath).
constexpr int32_t kMissLoss[] = {1000, 2000, 3000, 4000, 5000, 200000};
constexpr int32_t kDifficultNormal = 2;

// The folder part of a path, with its trailing separator ("\" or "/"); empty for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

void FindDocumentBeside(const std::string& scriptPath, SongHeader& header) {
  if (scriptPath.size() < 3) return;
  const std::string document = scriptPath.substr(0, scriptPath.size() - 3) + "txt";
  if (!platform::GameFileExists(document)) return;
  header.documentPresent = 1;
  SetHeaderText(header.documentPath, document.c_str());
}

// Gives every event its ms time (tempo changes take effect after their own time) and collects
// the octave and wheel summary; the chip chain is linked already (IndexEvents).
void TimingPass(CompiledSong& song, SongHeader& header) {
  int32_t tempo = header.bpm;
  int32_t lastTick = 0;
  int32_t lastMs = 0;
  int32_t ms = 0;
  int32_t tick = 0;
  for (EventNode* n = song.firstNode; n != nullptr; n = n->next) {
    SongEvent& e = *n->event;
    tick = e.tick;
    ms = Wrap32((int64_t{tick} - lastTick) * kMsPerTickBpm / tempo + lastMs);
    if (e.type == kEventTempo) {
      tempo = e.Value();
      lastTick = tick;
      lastMs = ms;
    }
    e.ms = tick == kM0Tick ? kM0Ms : ms;
    if (e.type == kEventWave) header.waveUsed = true;
    if (e.type != kEventChip) continue;
    const int32_t slot = static_cast<const ChipEvent&>(e).slot;
    if (slot < kWheelSlotBase) {
      const int32_t octave = slot / kSlotsPerOctave;
      if (octave < header.lowestOctave) header.lowestOctave = octave;
      if (octave > header.highestOctave) header.highestOctave = octave;
    } else if (slot >= kLeftWheelDown && slot <= kLeftWheelUp) {
      header.leftWheelUsed = true;
    } else if (slot >= kRightWheelDown && slot <= kRightWheelUp) {
      header.rightWheelUsed = true;
    }
  }
  song.endTick = Wrap32(int64_t{tick} + 2 * kTicksPerMeasure);
  song.musicTimeMs = Wrap32(int64_t{ms} + 2 * (240000 / tempo));
}

void SetGauge(CompiledSong& song, CompileContext& ctx) {
  SongHeader& h = ctx.header;
  h.chipCount = song.chipCount == 0 ? 1 : song.chipCount;
  h.greatGain = 60000 / h.chipCount + 300;
  h.goodGain = h.greatGain / 4;
  const int32_t difficult =
      ctx.difficult >= 0 && ctx.difficult < static_cast<int32_t>(std::size(kMissLoss))
          ? ctx.difficult
          : kDifficultNormal;
  h.missLoss = kMissLoss[difficult];
}

// Everything after the body: sort, timing pass, the last guard, the summary and the gauge.
void FinishCompile(CompiledSong& song, CompileContext& ctx) {
  song.SortByTick();
  song.IndexEvents();
  TimingPass(song, ctx.header);
  ctx.errors.Finish();
  ctx.header.hasErrors = ctx.errors.hasErrors;
  SetGauge(song, ctx);
  ctx.header.eventCount = song.eventCount;
}

}  // namespace

int32_t CompileScriptText(std::string_view content, const std::string& songFolder,
                          CompiledSong* song, CompileContext& ctx) {
  ctx.errors.Reset();
  ctx.waveBytes = 0;  // the song's own waves replace whatever the slots held
  ScriptReader reader(content, ctx.errors);
  ReadSongHeader(reader, songFolder, ctx);
  CompileBody(reader, *song);
  FinishCompile(*song, ctx);
  return 0;
}

namespace {

// CompileSong's work; false when the script could not be opened.
bool CompileFile(const std::string& scriptPath, CompiledSong* song, CompileContext& ctx) {
  FindDocumentBeside(scriptPath, ctx.header);
  // The folder comes from the path itself (songFolder + scriptFile by precondition), so a
  // folder longer than the header's text field still finds its waves and documents.
  const std::string folder = FolderOf(scriptPath);
  std::string content;
  if (!platform::ReadGameFile(scriptPath, &content, true)) {
    // An empty song with one fatal message (no header or body is read, so no message about
    // a missing end); the summary values are those of an empty song.
    ctx.errors.Reset();
    ctx.errors.Report(msg::kMsgScriptUnopenable, true);
    FinishCompile(*song, ctx);
    return false;
  }
  CompileScriptText(content, folder, song, ctx);
  return true;
}

}  // namespace

int32_t CompileSong(const std::string& scriptPath, CompiledSong* song, CompileContext& ctx) {
  CompileFile(scriptPath, song, ctx);
  return 0;
}

CompileOutcome CompileScriptFile(const std::string& scriptPath, int32_t midiDelay,
                                 CompiledSong* song, CompileContext& ctx) {
  if (ctx.sound != nullptr) ctx.sound->ReleaseAll();
  ResetSongHeader(&ctx.header);
  const std::string folder = FolderOf(scriptPath);
  SongListInfo info;
  ReadSongListInfo(scriptPath, &info);
  SetHeaderText(ctx.header.songFolder, folder.c_str());
  SetHeaderText(ctx.header.title, info.title.c_str());
  SetHeaderText(ctx.header.scriptFile, scriptPath.substr(folder.size()).c_str());
  const bool opened = CompileFile(scriptPath, song, ctx);
  song->SpaceMidiMessages(midiDelay);
  if (!opened) return kScriptUnopenable;
  return ctx.header.hasErrors ? kCompileFailed : kCompileOk;
}

}  // namespace koravi
