// The script header: "#key value" lines up to "#start". ReadSongHeader takes the keys a
// compile needs, ReadSongListInfo the ones the song list shows, ReadWaveTable the wave files.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/error_log.h"
#include "platform/files.h"
#include "script/compiler_internal.h"
#include "script/int_math.h"
#include "script/messages.h"
#include "resources/resource_file.h"

namespace koravi {
namespace {

// Reads the '#' keys of a script header through one shared ScriptReader and stores the values in a
// SongHeader, a SongListInfo or the sound device. ReadSongHeader finds each '#', reads the key
// word and passes it to CompileKey, which takes one line as the value or hands the reader to
// ReadWaveTable. Keys arrive in lower case from ReadWord, while ReadLine keeps a value's case as
// the file has it. A missing skin, document or wave is recorded or logged without failing the
// compile.
bool FileExistsIn(const std::string& folder, const std::string& name) {
  return platform::GameFileExists(folder + name);
}

void LogWaveRefusal(CompileContext& ctx, int32_t number, const std::string& path,
                    const std::string& why) {
  if (ctx.log != nullptr) ctx.log->Write("wave " + std::to_string(number) + " " + path + " " + why);
}

// Through the resource reader (archive fallback, unscrambling), within the size one wave may
// have and what the song's waves together may take: a folder of slots all naming one huge
// (perhaps sparse) file must not take the machine's memory.
bool ReadAndLoadWave(int32_t number, const std::string& path, CompileContext& ctx) {
  if (ctx.sound == nullptr) return false;
  ResourceFile file;
  const ResourceFile::Result read = file.Read(path, platform::FileKind::kWave);
  if (read == ResourceFile::kAllocFailed) {
    LogWaveRefusal(ctx, number, path,
                   "is not loaded: it is larger than " +
                       std::to_string(platform::MaxFileBytes(platform::FileKind::kWave) >> 20) +
                       " MiB");
    return false;
  }
  if (read != ResourceFile::kOk) return false;
  if (ctx.waveBytes + file.GetSize() > platform::kMaxSongWaveBytes) {
    LogWaveRefusal(ctx, number, path,
                   "is not loaded: the song's waves would pass " +
                       std::to_string(platform::kMaxSongWaveBytes >> 20) + " MiB");
    return false;
  }
  if (!ctx.sound->Load(number, file.GetMemory(), file.GetSize())) return false;
  ctx.waveBytes += file.GetSize();
  return true;
}

void LoadWave(int32_t number, const std::string& path, CompileContext& ctx) {
  if (!ReadAndLoadWave(number, path, ctx)) {
    char text[160];
    std::snprintf(text, sizeof(text), msg::kMsgWaveLoadFailed, number);
    ctx.errors.Report(text, false);  // the one message that does not fail the compile
  }
}

void SetSongFile(const std::string& value, SongHeader& header) {
  struct ResetName {
    const char* name;
    HeaderResetKind kind;
  };
  static constexpr ResetName kResets[] = {{"GM", kHeaderResetGm},
                                          {"GM2", kHeaderResetGm2},
                                          {"GS", kHeaderResetGs},
                                          {"XG", kHeaderResetXg}};
  // The text is stored even when it is one of the reset names. A value that matches none leaves
  // resetKind as it was.
  SetHeaderText(header.songFile, value.c_str());
  // The match is exact and case-sensitive: "GM" selects a reset, "gm" is only a file name.
  for (const ResetName& r : kResets)
    if (value == r.name) header.resetKind = r.kind;
}

void SetSkinFile(const std::string& value, const std::string& songFolder, SongHeader& header) {
  // The song's own folder is tried first, so a skin beside the script wins over one of the same
  // name in the skin folder.
  if (FileExistsIn(songFolder, value)) {
    SetHeaderText(header.skinFile, value.c_str());
    header.skinLocation = kSkinInSongFolder;
  } else if (FileExistsIn("skin\\", value)) {
    SetHeaderText(header.skinFile, value.c_str());
    header.skinLocation = kSkinInSkinFolder;
  } else {
    // skinFile is not changed here, so skinLocation has to be checked before the name is used.
    header.skinLocation = kSkinNotFound;
  }
}

void SetDocument(const std::string& value, const std::string& songFolder, SongHeader& header) {
  if (FileExistsIn(songFolder, value)) {
    // The full path is stored, unlike the skin, which keeps a bare name and a location.
    SetHeaderText(header.documentPath, (songFolder + value).c_str());
    header.documentPresent = 1;
  } else {
    header.documentPresent = 0;
  }
}

// A starting tempo of 0 or below would be divided by in the timing pass: refused, and the
// default kept so that nothing later divides by it.
void SetBpm(int32_t bpm, CompileContext& ctx) {
  if (bpm <= 0) {
    // Values without digits end here too, because HeaderInteger turns them into 0. The message is
    // fatal, but the remaining keys are still read.
    ctx.errors.Report(msg::kMsgBadTempo, true);
    ctx.header.bpm = 120;
    return;
  }
  ctx.header.bpm = bpm;
}

// Handles one compile key; false at "start".
bool CompileKey(const std::string& key, ScriptReader& r, const std::string& songFolder,
                CompileContext& ctx) {
  SongHeader& h = ctx.header;
  // The reader stops right after the word, which is where the body begins.
  if (key == "start") return false;
  if (key == "wave") {
    // The table runs over the following lines, so it gets the reader itself instead of a one-line
    // value.
    ReadWaveTable(r, songFolder, ctx);
    return true;
  }
  static constexpr const char* kValueKeys[] = {"songfile",  "bpm",      "skinfile", "document",
                                               "greatrank", "goodrank", "gap",      "blank"};
  bool known = false;
  for (const char* k : kValueKeys) known = known || key == k;
  // No line is read for an unknown key; the caller's SkipTo passes over its value on the way to
  // the next '#'.
  if (!known) return true;
  const std::string value = r.ReadLine();
  if (key == "songfile") SetSongFile(value, h);
  if (key == "bpm") SetBpm(HeaderInteger(value), ctx);
  if (key == "skinfile") SetSkinFile(value, songFolder, h);
  if (key == "document") SetDocument(value, songFolder, h);
  if (key == "greatrank") h.greatWindow = HeaderInteger(value);
  if (key == "goodrank") h.goodWindow = HeaderInteger(value);
  if (key == "gap") h.gap = HeaderInteger(value);
  if (key == "blank") h.blank = HeaderInteger(value);
  return true;
}

std::string Cut(std::string text) {
  // One byte less than the field size, which leaves room for the terminator.
  if (text.size() > kHeaderTextSize - 1) text.resize(kHeaderTextSize - 1);
  return text;
}

}  // namespace

int32_t HeaderInteger(const std::string& value) {
  size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r'))) ++i;
  bool negative = false;
  // Exactly one sign is consumed, so "-+5" finds no digit and gives 0.
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  // Unsigned arithmetic wraps instead of overflowing: "4294967297" gives 1.
  uint32_t n = 0;
  for (; i < value.size() && IsDigit(value[i]); ++i)
    n = n * 10u + static_cast<uint32_t>(value[i] - '0');
  // The negation is done in 64 bits, so "-2147483648" comes out exactly.
  return negative ? Wrap32(-int64_t{n}) : Wrap32(n);
}

void ReadSongHeader(ScriptReader& r, const std::string& songFolder, CompileContext& ctx) {
  // Anything before the first '#' is ignored. Without a "#start" the loop runs to the end of the
  // script.
  r.SkipTo("#");
  while (!r.AtEnd()) {
    if (!CompileKey(r.ReadWord(), r, songFolder, ctx)) return;
    r.SkipTo("#");
  }
}

void ReadWaveTable(ScriptReader& r, const std::string& songFolder, CompileContext& ctx) {
  for (;;) {
    const char ch = r.ReadChar();
    // The end shows only after a read has failed, so this test must come after ReadChar and before
    // `ch` is used.
    if (r.AtEnd()) return;
    if (ch == '#') {
      // A '#' closes the table, and the rest of its line is dropped with it, so that line is not
      // read as a key.
      r.SkipTo("\n");
      return;
    }
    if (ch == '\n') continue;
    if (ch == ';') {
      r.SkipTo("\n");
      continue;
    }
    // Put back so that ReadNumber sees the whole number, including its first digit.
    r.UnreadChar(ch);
    const int32_t n = r.ReadNumber();
    // Text that is no number reads as 0 with a fatal message, and ReadChar then consumes the
    // offending character, so the loop still advances. An out-of-range number leaves its ':' for
    // the next turn.
    if (n < 0 || n > 255 || r.ReadChar() != ':') continue;
    // "3:kick.wav" loads kick.wav from the song folder as wave 3.
    LoadWave(n, songFolder + r.ReadLine(), ctx);
  }
}

void ReadSongListInfo(const std::string& scriptPath, SongListInfo* info) {
  *info = SongListInfo();
  std::string content;
  // Only the head is read: the song list needs the header, not a body of any length.
  if (platform::ReadGameFileHead(scriptPath, &content, true, kSongListHeadBytes)) {
    ReadSongListInfoText(content, info);
  }
}

void ReadSongListInfoText(std::string_view content, SongListInfo* info) {
  *info = SongListInfo();
  ScriptErrors unused;  // the reader counts lines; nothing here reports
  ScriptReader r(content, unused);
  r.SkipTo("#");
  while (!r.AtEnd()) {
    const std::string key = r.ReadWord();
    // Stopping here keeps '#' characters in the body from being taken for keys.
    if (key == "start") return;
    if (key == "title") info->title = Cut(r.ReadLine());
    if (key == "genre") info->genre = Cut(r.ReadLine());
    if (key == "artist") info->artist = Cut(r.ReadLine());
    if (key == "comment") info->comment = Cut(r.ReadLine());
    // A value without digits gives 0, not the default 1. When a key is repeated, the last one
    // counts.
    if (key == "playlevel") info->playlevel = HeaderInteger(r.ReadLine());
    r.SkipTo("#");
  }
}

}  // namespace koravi
