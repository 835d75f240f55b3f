// Converts a Standard MIDI File into a music script: one part of the file becomes the
// player's chips, everything else plays itself as auto notes and MIDI messages.
//
// Time: every event is placed on the script's 48-ticks-per-beat line by its real time, not by
// its MIDI tick, under the script's own integer tempo map (the "t" commands). So a tempo that
// an integer cannot hold never makes the song drift; the error of each event is what the
// 48-tick grid and the compiler's millisecond rounding leave, and `maxErrorMs` reports the
// largest of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "import/midi_file.h"

namespace koravi::midiimport {

// Which hand of the chosen part the player plays; the other hand plays itself.
enum class Hand : int32_t { kBoth = 0, kRight = 1, kLeft = 2 };
constexpr int32_t kHandCount = 3;
// "both", "right", "left".
const char* HandName(Hand hand);
// The notes of one part are split between the hands here: this key and above is the right.
constexpr int32_t kMiddleC = 60;

struct ImportOptions {
  int32_t track = 0;    // 1-based track whose notes become chips; 0: not chosen
  int32_t channel = 0;  // 1..16: the chips' channel; 0: not chosen
  // An index into ListPartChoices, taking the place of track and channel; -1: not chosen.
  int32_t choice = -1;
  Hand hand = Hand::kBoth;
  // The keyboard octaves the chips may use (0..6; 3-4 is the two-octave skin). A note outside
  // them is folded by whole octaves onto them and still sounds at its own pitch.
  int32_t lowOctave = 0;
  int32_t highOctave = 6;
  std::string fileTitle;  // the title when the file names none (the file name, no extension)
};

// One (track, channel) pair that could become the chips.
struct PartInfo {
  int32_t track = 0;    // 1-based
  int32_t channel = 0;  // 1-based
  int32_t notes = 0;
  std::string name;  // the track's name, raw bytes
};

// One entry of the part choice: a single part, or a piano's two hands as two parts (found
// from hand names such as "RH"/"LH" or "Treble"/"Bass", or as the only two parts of a piano
// file). The hands of a single part are the notes from middle C up and those below it.
struct PartChoice {
  PartInfo right;  // the part; of a pair, the right hand
  PartInfo left;   // of a pair, the left hand; channel 0 otherwise
  bool IsPair() const { return left.channel != 0; }
  int32_t Notes() const { return right.notes + left.notes; }
};

struct DroppedNote {
  int32_t track = 0;        // 1-based
  int32_t channel = 0;      // 1-based
  int32_t key = 0;          // MIDI note number
  double ms = 0;            // source time
  const char* reason = "";  // a fixed text
};

struct ImportResult {
  std::string script;  // the whole .pms text (Shift-JIS where the file's texts allow)
  PartInfo part;       // the part that became the chips (of a pair, the right hand unless left)
  PartChoice choice;   // the part choice the chips were taken from
  Hand hand = Hand::kBoth;
  std::string title;    // the song's title as the script's header gives it
  double lengthMs = 0;  // from the start to the end of the last note
  int32_t chips = 0;
  int32_t foldedChips = 0;             // chips moved by octaves onto the keyboard range
  int32_t partNotesBelowKeyboard = 0;  // notes of the part below MIDI 24: accompaniment
  int32_t autoNotes = 0;
  int32_t rawNotes = 0;  // accompaniment notes below or above the note slots, sent as $midi
  int32_t tempoChanges = 0;
  int32_t words = 0;
  int32_t thinnedMessages = 0;  // controller values superseded within a few milliseconds
  int32_t strayNoteOffs = 0;    // note-offs without a sounding note (ignored)
  int32_t unendedNotes = 0;     // notes still sounding at the end of their track (ended there)
  int32_t playlevel = 1;
  double maxErrorMs = 0;  // largest |script time - file time| of any note start
  std::vector<DroppedNote> dropped;
};

// Songs are cut at this length; notes starting later are dropped and listed.
constexpr double kMaxSongMs = 60.0 * 60.0 * 1000.0;

// Every (track, channel) pair that has notes, in track then channel order.
std::vector<PartInfo> ListParts(const midifile::MidiFile& file);

// A one-line text for a header value: UTF-8 converted to Shift-JIS, control characters as
// blanks, '#' as the full-width sign (a '#' would start a header entry), cut to `maxBytes`
// without splitting a double-byte character.
std::string HeaderText(const std::string& raw, size_t maxBytes);

// What a player may choose to play: first the default (the piano's two hands when the file
// has them, else the busiest melodic part), then every other part in track and channel order.
// Drums (channel 10) are never offered. Empty when the file has no melodic notes.
std::vector<PartChoice> ListPartChoices(const midifile::MidiFile& file);

// False with `error` set when the options name no notes or the file has no notes at all.
bool ImportMidi(const midifile::MidiFile& file, const ImportOptions& options, ImportResult* result,
                std::string* error);

}  // namespace koravi::midiimport
