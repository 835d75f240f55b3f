// The music-script compiler's entry points: compiling one script into a CompiledSong and its
// SongHeader, reading the song-list fields of a header, and the compile report.
//
// Nothing here is global: the header record and the message log of the last compile belong
// to the caller (the game context) and are passed in through CompileContext.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/audio.h"
#include "script/compiled_song.h"
#include "script/script_errors.h"
#include "script/song_header.h"

namespace koravi::platform {
class ErrorLog;
}

namespace koravi {

struct CompileContext {
  SongHeader& header;
  ScriptErrors& errors;
  int32_t difficult = 2;                   // Settings::difficult (0 Very Easy .. 5 SuddenDeath)
  platform::SoundDevice* sound = nullptr;  // wave table target; null: every wave fails to load
  // Where a wave refused for its size is said, one line per refusal; null: not said.
  platform::ErrorLog* log = nullptr;
  // The bytes of the waves loaded by this compile, against platform::kMaxSongWaveBytes.
  uint64_t waveBytes = 0;
};

// The song-list fields of a script header (what a SongEntry shows). Texts are Shift-JIS,
// cut to 127 bytes like the header's text fields.
struct SongListInfo {
  int32_t playlevel = 1;
  std::string title = "no title";
  std::string genre;
  std::string artist;
  std::string comment;
};

// Sets the defaults, then the fields the header gives; an unopenable script keeps defaults.
// Only the first kSongListHeadBytes of the file are read.
constexpr size_t kSongListHeadBytes = size_t{256} << 10;
void ReadSongListInfo(const std::string& scriptPath, SongListInfo* info);
// The same on a script already in memory.
void ReadSongListInfoText(std::string_view content, SongListInfo* info);

// Compiles `scriptPath` (songFolder + scriptFile) into the new, empty `song`. Precondition as
// the song menu sets it up: ResetSongHeader ran and songFolder, title and scriptFile are
// filled. Always returns 0; failure is ctx.header.hasErrors with the text in ctx.errors.
// An unopenable script gives one fatal message and an empty song.
int32_t CompileSong(const std::string& scriptPath, CompiledSong* song, CompileContext& ctx);

// CompileSong on a script already in memory (read as text mode reads it), with the folder
// its waves and documents are looked up in. For tests, tools and fuzzing; does not look for
// the document beside the script.
int32_t CompileScriptText(std::string_view content, const std::string& songFolder,
                          CompiledSong* song, CompileContext& ctx);

enum CompileOutcome : int32_t {
  kCompileOk = 0,         // no fatal message
  kCompileFailed = 1,     // fatal messages in ctx.errors; the song must not be played
  kScriptUnopenable = 2,  // the script could not be opened: one fatal message, an empty song
};

// Everything the song menu does to compile one script file: release the loaded sounds,
// ResetSongHeader, songFolder = the script's folder (with its trailing separator, "\" or
// "/" as the path has it), title from ReadSongListInfo, scriptFile = the file name,
// CompileSong, then SpaceMidiMessages with `midiDelay` (the MIDI Delay setting, 0..5).
// Used by koravi-report and koravi-play.
CompileOutcome CompileScriptFile(const std::string& scriptPath, int32_t midiDelay,
                                 CompiledSong* song, CompileContext& ctx);

// The report text of the last compile, byte for byte as WriteCompileReport writes it.
std::string FormatCompileReport(const CompiledSong& song, const SongHeader& header,
                                const ScriptErrors& errors);
// Where the song menu writes the report of the song in `header`: songFolder + scriptFile +
// ".txt" ("song.pms" gives "song.pms.txt" beside it).
std::string CompileReportPath(const SongHeader& header);
// Replaces the file at a game path with the report, through a temporary file and a rename;
// false when that fails (with `*error` saying which step and why), in which case the old
// file, if any, stays as it was.
bool WriteCompileReport(const std::string& reportPath, const CompiledSong& song,
                        const SongHeader& header, const ScriptErrors& errors,
                        std::string* error = nullptr);

}  // namespace koravi
