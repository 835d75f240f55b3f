// Standard MIDI Files as songs of the list: a .mid or .midi file is converted in memory by
// the importer each time it is needed (the list's header fields, the song menu's compile),
// never written anywhere unless the player saves the script.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "import/midi_import.h"
#include "settings/settings.h"
#include "songs/song_table.h"

namespace koravi {

// "*.mid" and "*.midi" in any letter case, with a name before the extension.
bool IsMidiSongName(const std::string& fileName);

// What the player plays of a MIDI song: an index into the file's part choices (0 is the
// default) and the hand.
struct MidiSongChoice {
  int32_t part = 0;
  midiimport::Hand hand = midiimport::Hand::kBoth;
  bool IsWholeSong() const { return part == 0 && hand == midiimport::Hand::kBoth; }
  bool operator==(const MidiSongChoice& o) const { return part == o.part && hand == o.hand; }
};

struct MidiSong {
  bool ok = false;
  std::string error;  // why the file gave no song: the reader's or the importer's message
  std::vector<midiimport::PartChoice> choices;
  midiimport::ImportResult result;  // the script and what it holds
};

// Reads the file at a game path and converts it with `choice`; a part index the file does not
// offer falls back to the default. `fileName` gives the title of a file that names none.
MidiSong ConvertMidiSong(const std::string& path, const MidiSongChoice& choice);

// The koravi.ini name a MIDI song's remembered choice goes under: the file name with every
// byte the file cannot hold as '_', and a hash of the real name so that two names that read
// alike stay apart ("F__r_Elise.mid-1a2b3c4d").
std::string MidiSongSettingName(const std::string& fileName);
// The choice last made for the song (the default when none was).
MidiSongChoice RememberedChoice(const Settings& s, const std::string& fileName);
void RememberChoice(Settings* s, const std::string& fileName, const MidiSongChoice& choice);

// The file name the clear records keep a song under: its own for a script and for the whole
// of a MIDI song; one part or one hand of a MIDI song is another chart and is kept apart, as
// "song.mid|part 2|right".
std::string SongRecordFileName(const std::string& fileName, const MidiSongChoice& choice);
// The same for the choice the settings remember for the entry.
std::string SongRecordFileName(const SongEntry& entry, const Settings& s);

// "2:05" for a length in milliseconds (minutes may pass 59).
std::string FormatSongLength(double ms);

// The PART item's text of a choice: "Piano (tracks 2+3)", "track 4 Strings (ch 5)".
std::string PartChoiceLabel(const midiimport::PartChoice& choice);

}  // namespace koravi
