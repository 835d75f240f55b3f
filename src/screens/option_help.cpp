/*
 * Looks up the foot line of an option row in a fixed table, by the text of the row's label. The
 * label is the sole link between a row and its line, so a label changed on one side alone loses
 * its help without any error at compile time. The two key lines depend on no row and are returned
 * as they are. What comes back points at string literals, which live as long as the program, so a
 * caller may keep the pointer and must not free it.
 */
#include "screens/option_help.h"

#include <iterator>

namespace koravi {
namespace {

struct RowHelp {
  const char* label;
  const char* line;
};

// The order and the group headings serve the reader; the search ignores them. The Timing page's
// rows are absent because the options screen keeps their lines in a table of its own, indexed by
// row number.
constexpr RowHelp kRowHelp[] = {
    // System
    {"Displaymode", "Window or full screen from the next start; F4 switches for now."},
    {"Color", "Colour depth asked of the display at the next start."},
    {"MIDI Output", "On: the music sounds through the device chosen in MIDI DEVICE."},
    {"Default Folder", "Songs at start: the boot folder, path.txt's first, or a choice."},
    {"Score Save", "Off: no play is stored; best scores and ranking stay as they are."},
    {"Debug Report", "On: the song menu offers REPORT, the song's compile report."},
    {"MIDI Delay", "Spaces the song's MIDI messages out, for slow MIDI devices."},
    {"Sleep", "Milliseconds of rest after each frame: less load, less smooth."},
    // Draw
    {"MusicTitle", "The song's title and its lyrics on the play screen."},
    {"Word", "Kept in option.dat for other versions; lyrics follow MusicTitle."},
    {"BGA", "Kept in option.dat for other versions; this one shows no BGA."},
    {"LongChip", "Intact: long chips at full length; Extend: one beat until pressed."},
    {"Flash", "Line: hit flashes on the judge line; Chip: where the chip was."},
    {"Guide", "On: the keys of the next chord are marked on the keyboard."},
    {"Translucent", "On: judgment flashes are blended over the picture."},
    {"Key Names", "On: each key of the keyboard shows the PC key that plays it."},
    // Play
    {"Difficult", "How much a MISS empties the gauge; a clear needs 70 % at the end."},
    {"Force Terminate", "On: the play ends as soon as the gauge is empty."},
    {"Fast Miss", "On: a press far too early is a MISS at once."},
    {"Tight Judge", "On: a press with no chip to take it counts as a MISS."},
    {"Good Volume", "The volume of a note played GOOD: Normal, Small or Mute."},
    {"Miss Volume", "The volume of a note played MISS: Normal, Small or Mute."},
    // Input
    {"Auto Shift", "On: a key plays its note in whichever octave a chip waits."},
    {"Auto Wheel", "The wheels the game turns for you: Off, Left, Right or All."},
    {"Auto Hold", "On: a long chip, once hit, is held for you to its end."},
    {"MIDI Input", "On: a MIDI keyboard plays (choose it: Shift + MIDI DEVICE)."},
    {"MIDI Velocity", "On: notes from a MIDI keyboard sound as hard as they are hit."},
    {"MIDI Bender", "The wheels the MIDI keyboard's pitch bender turns."},
    {"KM Controller", "On: KM Controllers play; T on the main menu checks them."},
    {"Primal Wheel", "The wheels that KM Controller 1's wheel turns."},
    {"Second Wheel", "The wheels that KM Controller 2's wheel turns."},
    // Sound
    {"Sample Rate", "The sound device's rate, set again when you leave the options."},
    {"Channel", "Mono or stereo sound, set again when you leave the options."},
    {"Resolution", "8 or 16 bits per sample, set again when you leave the options."},
    {"Music Volume", "The loudness of the music from the built-in synthesizer."},
    {"Wave Volume", "The loudness of the songs' wave sounds and key sounds."},
    {"Music Preview", "On: the music select plays a part of the song under the cursor."},
};

}  // namespace

// Compares whole labels, byte for byte: "Sleep" finds its line, while "sleep" or "Sleep " finds
// none. The first match wins, so a second entry with the same label would never be reached.
const char* OptionRowHelp(std::string_view label) {
  for (const RowHelp& row : kRowHelp) {
    if (label == row.label) return row.line;
  }
  // The options screen's foot tests for this null and then draws the keys line alone, so a row may
  // go without an entry.
  return nullptr;
}

// Used while no row is under the cursor, when there is no label to look up.
const char* OptionPageListHelp() {
  return "Up/Down: page   Return/Right: open it   Escape: back to the menu";
}

const char* OptionRowKeysHelp() {
  return "Up/Down: row   Return/Right: next value   Escape/Left: pages";
}

}  // namespace koravi
