// What the song menu holds for a MIDI song: the choice of part and hand (remembered per song
// in the settings), the song converted with it, and SAVE AS SCRIPT.
//
// The conversion is made again at every change of the choice, in memory; a choice the file
// no longer offers (the file changed since) falls back to the default.
#pragma once
#include <cstdint>
#include <string>

#include "script/compiled_song.h"
#include "script/compiler.h"
#include "settings/settings.h"
#include "songs/midi_song.h"
#include "songs/song_table.h"

namespace koravi {

class MidiSongSession {
 public:
  MidiSongSession(const SongEntry& entry, Settings& settings);

  // Converts the file with the current choice and compiles the script into the new, empty
  // `song` (the header prepared as the song menu prepares it). A file that gives no song
  // leaves one fatal message, the importer's, in the compile's errors.
  void Compile(CompiledSong* song, CompileContext& compile);
  bool Converted() const { return song_.ok; }

  // Steps the part or the hand (by +1 or -1, wrapping) and remembers the choice.
  void StepPart(int32_t step);
  void StepHand(int32_t step);
  const MidiSongChoice& Choice() const { return choice_; }
  int32_t PartCount() const { return static_cast<int32_t>(song_.choices.size()); }
  // "PART  1/3  Piano (tracks 2+3)" and "HANDS  both"; empty before a conversion.
  std::string PartLine() const;
  std::string HandsLine() const;
  // The file name the records keep this choice's plays under.
  std::string RecordFileName() const { return SongRecordFileName(entry_.fileName, choice_); }

  enum class SaveOutcome { kSaved, kExists, kFailed };
  // Writes the converted script beside the file, named as the file with ".pms" for its
  // extension. An existing file is replaced only when `replace`; otherwise kExists.
  SaveOutcome SaveScript(bool replace, std::string* why);
  // The saved script's name within the song's folder.
  std::string ScriptName() const;

 private:
  void Remember();

  const SongEntry& entry_;
  Settings& settings_;
  MidiSongChoice choice_;
  MidiSong song_;
};

}  // namespace koravi
