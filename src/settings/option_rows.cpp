/*
 * Holds the fixed tables behind the options screen and looks up texts in them. GetOptionPage
 * yields a page of rows; each row ties a choice list to a Settings member, and CurrentChoice reads
 * that member and passes it to ChoiceText as an index. The tables are constant, so the settings
 * record passed in is the only thing that varies.
 */
#include "settings/option_rows.h"

#include <iterator>

namespace koravi {
namespace {

// The position of a choice in its string is the number kept in the settings, so reordering choices
// changes the meaning of files already saved.
constexpr OptionRow kSystemRows[] = {
    {"Displaymode", "Window:FullScreen:", &Settings::displaymode},
    {"Color", "16bit:24bit:32bit:", &Settings::color},
    {"MIDI Output", "Off:On:", &Settings::midiOutput},
    {"Default Folder", "Boot Folder:Top of path:Select:", &Settings::defaultFolder},
    {"Score Save", "Off:On:", &Settings::scoreSave},
    {"Debug Report", "Off:On:", &Settings::debugReport},
    {"MIDI Delay", "0:1:2:3:4:5:", &Settings::midiDelay},
    {"Sleep", "0:1:2:3:4:5:", &Settings::sleep},
};
constexpr OptionRow kDrawRows[] = {
    {"MusicTitle", "Off:On:", &Settings::musicTitle},
    {"Word", "Off:On:", &Settings::word},
    {"BGA", "Off:On:", &Settings::bga},
    {"LongChip", "Intact:Extend:", &Settings::longChip},
    {"Flash", "Line:Chip:", &Settings::flash},
    {"Guide", "Off:On:", &Settings::guide},
    {"Translucent", "Off:On:", &Settings::translucent},
};
constexpr OptionRow kPlayRows[] = {
    {"Difficult", "Very Easy:Easy:Normal:Hard:Very Hard:SuddenDeath:", &Settings::difficult},
    {"Force Terminate", "Off:On:", &Settings::forceTerminate},
    {"Fast Miss", "Off:On:", &Settings::fastMiss},
    {"Tight Judge", "Off:On:", &Settings::tightJudge},
    {"Good Volume", "Normal:Small:Mute:", &Settings::goodVolume},
    {"Miss Volume", "Normal:Small:Mute:", &Settings::missVolume},
};
// In the four-choice wheel rows the index also works as a bit mask: 1 is the first side, 2 the
// second and 3 both, so their order must stay.
constexpr OptionRow kInputRows[] = {
    {"Auto Shift", "Off:On:", &Settings::autoShift},
    {"Auto Wheel", "Off:Left:Right:All:", &Settings::autoWheel},
    {"Auto Hold", "Off:On:", &Settings::autoHold},
    {"MIDI Input", "Off:On:", &Settings::midiInput},
    {"MIDI Velocity", "Off:On:", &Settings::midiVelocity},
    {"MIDI Bender", "Off:Left:Right:All:", &Settings::midiBender},
    {"KM Controller", "Off:On:", &Settings::kmController},
    {"Primal Wheel", "Off:1P:2P:All:", &Settings::primalWheel},
    {"Second Wheel", "Off:1P:2P:All:", &Settings::secondWheel},
};
constexpr OptionRow kSoundRows[] = {
    {"Sample Rate", "11kHz:22kHz:44kHz:", &Settings::sampleRate},
    {"Channel", "Mono:Stereo:", &Settings::channel},
    {"Resolution", "8Bit:16Bit:", &Settings::resolution},
};

// Takes the row count from the array type, so adding a row to a table needs no other change.
template <size_t N>
constexpr OptionPage Page(const char* name, const OptionRow (&rows)[N]) {
  return OptionPage{name, rows, static_cast<int32_t>(N)};
}

const OptionPage kPages[] = {
    Page("System", kSystemRows), Page("Draw", kDrawRows),   Page("Play", kPlayRows),
    Page("Input", kInputRows),   Page("Sound", kSoundRows),
};
static_assert(std::size(kPages) == kOptionPageCount, "one entry per option page");

// With a row count of 0, a loop over the rows never touches the null pointer.
const OptionPage kNoPage = {"", nullptr, 0};

}  // namespace

const OptionPage& GetOptionPage(int32_t page) {
  return page >= 0 && page < kOptionPageCount ? kPages[page] : kNoPage;
}

int32_t ChoiceCount(std::string_view choices) {
  int32_t n = 0;
  for (char c : choices) n += c == ':';
  return n;
}

// Skips `index` colons, then takes the text up to the next one. For "Off:On:" and index 1, start
// becomes 4, the next colon is at 6 and the result is "On"; index 2 finds no further colon and
// gives "".
std::string ChoiceText(std::string_view choices, int32_t index) {
  if (index < 0) return "";
  size_t start = 0;
  for (int32_t i = 0; i < index; ++i) {
    const size_t colon = choices.find(':', start);
    if (colon == std::string_view::npos) return "";
    start = colon + 1;
  }
  const size_t end = choices.find(':', start);
  if (end == std::string_view::npos) return "";
  return std::string(choices.substr(start, end - start));
}

std::string CurrentChoice(const OptionRow& row, const Settings& s) {
  return ChoiceText(row.choices, s.*row.field);
}

}  // namespace koravi
