// Standard MIDI Files as songs of the list: a .mid or .midi file is converted in memory by
// the importer each time it is needed (the list's header fields, the song menu's compile),
// never written anywhere unless the player saves the script.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "import/midi_import.h"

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

// "2:05" for a length in milliseconds (minutes may pass 59).
std::string FormatSongLength(double ms);

// The PART item's text of a choice: "Piano (tracks 2+3)", "track 4 Strings (ch 5)".
std::string PartChoiceLabel(const midiimport::PartChoice& choice);

}  // namespace koravi
