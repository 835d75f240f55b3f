/*
 * Turns a MIDI file into a game script in memory, compiles it, and can write that script beside
 * the file. The remembered part and hand are read at construction. A step changes and stores the
 * choice but converts nothing, so SaveScript writes the earlier script until Compile has run
 * again. A failed conversion leaves the two menu lines empty and makes a save fail.
 */
#include "screens/midi_song_session.h"

#include "platform/files.h"

namespace koravi {
namespace {

int32_t Wrap(int32_t value, int32_t count) {
  if (count <= 0) return 0;
  // C++'s remainder takes the dividend's sign: a step back from 0 of 3 gives -1, and adding the
  // count makes it 2.
  return ((value % count) + count) % count;
}

}  // namespace

MidiSongSession::MidiSongSession(const SongEntry& entry, Settings& settings)
    : entry_(entry), settings_(settings), choice_(RememberedChoice(settings, entry.fileName)) {}

void MidiSongSession::Compile(CompiledSong* song, CompileContext& compile) {
  song_ = ConvertMidiSong(entry_.folder + entry_.fileName, choice_);
  // Looked at after a successful conversion, since PartCount comes from its result; PartLine
  // indexes the choices with this part unchecked.
  if (song_.ok && (choice_.part < 0 || choice_.part >= PartCount())) {
    choice_.part = 0;  // the file no longer offers it
    Remember();
  }
  if (!song_.ok) {
    compile.errors.Reset();
    compile.errors.text = song_.error + "\n";
    compile.errors.hasErrors = true;
    compile.header.hasErrors = true;
    return;
  }
  CompileScriptText(song_.result.script, entry_.folder, song, compile);
}

void MidiSongSession::StepPart(int32_t step) {
  choice_.part = Wrap(choice_.part + step, PartCount());
  Remember();
}

void MidiSongSession::StepHand(int32_t step) {
  choice_.hand = static_cast<midiimport::Hand>(
      Wrap(static_cast<int32_t>(choice_.hand) + step, midiimport::kHandCount));
  Remember();
}

void MidiSongSession::Remember() { RememberChoice(&settings_, entry_.fileName, choice_); }

std::string MidiSongSession::PartLine() const {
  if (!song_.ok || song_.choices.empty()) return "";
  return "PART  " + std::to_string(choice_.part + 1) + "/" + std::to_string(PartCount()) + "  " +
         PartChoiceLabel(song_.choices[static_cast<size_t>(choice_.part)]);
}

std::string MidiSongSession::HandsLine() const {
  if (!song_.ok) return "";
  return std::string("HANDS  ") + midiimport::HandName(choice_.hand);
}

std::string MidiSongSession::ScriptName() const {
  std::string name = entry_.fileName;
  const size_t dot = name.find_last_of('.');
  // A name whose one dot comes first, as ".mid", stays whole and becomes ".mid.pms".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name + ".pms";
}

MidiSongSession::SaveOutcome MidiSongSession::SaveScript(bool replace, std::string* why) {
  if (!song_.ok) {
    *why = song_.error;
    return SaveOutcome::kFailed;
  }
  const std::string path = entry_.folder + ScriptName();
  if (!replace && platform::GameFileExists(path)) return SaveOutcome::kExists;
  const std::string& text = song_.result.script;
  if (!platform::SaveFileReplacing(platform::ResolveGamePath(path), text.data(), text.size(), why))
    return SaveOutcome::kFailed;
  return SaveOutcome::kSaved;
}

}  // namespace koravi
