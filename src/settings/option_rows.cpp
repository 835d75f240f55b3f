/*
 * Builds the constant tables behind the options screen and turns a setting's current value into
 * the text to show. A row pairs a choice list with two function pointers, made from templates for
 * one settings member, so a caller can read and change a setting by index without knowing its
 * type. GetOptionPage hands out a page of such rows; CurrentChoice calls the row's getter and has
 * ChoiceText cut that choice out of the list. The tables are never modified, so the references and
 * pointers handed out stay valid.
 */
#include "settings/option_rows.h"

#include <iterator>

#include "settings/field_access.h"

namespace koravi {
namespace {

template <auto kMember>
constexpr OptionRow Row(const char* label, const char* choices) {
  // FieldSet casts the index without a check, so the choices must stand in the numeric order of
  // the member's values, starting at 0.
  return {label, choices, &FieldGet<kMember>, &FieldSet<kMember>};
}

// A per-cent member shown in steps of 10 %: choice i is i * 10 %. A value between two steps
// (written by hand into koravi.ini) shows as the nearest step and is kept until stepped.
template <auto kMember>
int32_t TenthGet(const Settings& s) {
  // Adding 5 before the division rounds to the nearest step: 74 gives 7 and 75 gives 8.
  return (s.*kMember + 5) / 10;
}
template <auto kMember>
void TenthSet(Settings* s, int32_t index) {
  // Writes an exact multiple of 10, so a value of 75 is lost once this runs, even with the index 8
  // that TenthGet returned.
  s->*kMember = index * 10;
}
template <auto kMember>
constexpr OptionRow PercentRow(const char* label) {
  // Eleven choices, for the indices 0 to 10 that members from 0 to 100 give.
  return {label, "0%:10%:20%:30%:40%:50%:60%:70%:80%:90%:100%:", &TenthGet<kMember>,
          &TenthSet<kMember>};
}

constexpr OptionRow kSystemRows[] = {
    Row<&Settings::displaymode>("Displaymode", "Window:FullScreen:"),
    Row<&Settings::color>("Color", "16bit:24bit:32bit:"),
    Row<&Settings::midiOutput>("MIDI Output", "Off:On:"),
    Row<&Settings::defaultFolder>("Default Folder", "Boot Folder:Top of path:Select:"),
    Row<&Settings::scoreSave>("Score Save", "Off:On:"),
    Row<&Settings::debugReport>("Debug Report", "Off:On:"),
    Row<&Settings::midiDelay>("MIDI Delay", "0:1:2:3:4:5:"),
    Row<&Settings::sleep>("Sleep", "0:1:2:3:4:5:"),
};
constexpr OptionRow kDrawRows[] = {
    Row<&Settings::musicTitle>("MusicTitle", "Off:On:"),
    Row<&Settings::word>("Word", "Off:On:"),
    Row<&Settings::bga>("BGA", "Off:On:"),
    Row<&Settings::longChip>("LongChip", "Intact:Extend:"),
    Row<&Settings::flash>("Flash", "Line:Chip:"),
    Row<&Settings::guide>("Guide", "Off:On:"),
    Row<&Settings::translucent>("Translucent", "Off:On:"),
    Row<&Settings::keyNamesOnKeyboard>("Key Names", "Off:On:"),
};
constexpr OptionRow kPlayRows[] = {
    Row<&Settings::difficult>("Difficult", "Very Easy:Easy:Normal:Hard:Very Hard:SuddenDeath:"),
    Row<&Settings::forceTerminate>("Force Terminate", "Off:On:"),
    Row<&Settings::fastMiss>("Fast Miss", "Off:On:"),
    Row<&Settings::tightJudge>("Tight Judge", "Off:On:"),
    Row<&Settings::goodVolume>("Good Volume", "Normal:Small:Mute:"),
    Row<&Settings::missVolume>("Miss Volume", "Normal:Small:Mute:"),
};
// The four-way wheel lists follow the bits of WheelLanes: 1 is left or 1P, 2 is right or 2P, and
// 3, both bits, is All.
constexpr OptionRow kInputRows[] = {
    Row<&Settings::autoShift>("Auto Shift", "Off:On:"),
    Row<&Settings::autoWheel>("Auto Wheel", "Off:Left:Right:All:"),
    Row<&Settings::autoHold>("Auto Hold", "Off:On:"),
    Row<&Settings::midiInput>("MIDI Input", "Off:On:"),
    Row<&Settings::midiVelocity>("MIDI Velocity", "Off:On:"),
    Row<&Settings::midiBender>("MIDI Bender", "Off:Left:Right:All:"),
    Row<&Settings::kmController>("KM Controller", "Off:On:"),
    Row<&Settings::primalWheel>("Primal Wheel", "Off:1P:2P:All:"),
    Row<&Settings::secondWheel>("Second Wheel", "Off:1P:2P:All:"),
};
constexpr OptionRow kSoundRows[] = {
    Row<&Settings::sampleRate>("Sample Rate", "11kHz:22kHz:44kHz:"),
    Row<&Settings::channel>("Channel", "Mono:Stereo:"),
    Row<&Settings::resolution>("Resolution", "8Bit:16Bit:"),
    PercentRow<&Settings::musicVolume>("Music Volume"),
    PercentRow<&Settings::waveVolume>("Wave Volume"),
    Row<&Settings::musicPreview>("Music Preview", "Off:On:"),
};

template <size_t N>
constexpr OptionPage Page(const char* name, const OptionRow (&rows)[N]) {
  // N is deduced from the array, so the row count follows when a row is added. Only a pointer is
  // kept, so the array must outlive the page.
  return OptionPage{name, rows, static_cast<int32_t>(N)};
}

const OptionPage kPages[] = {
    Page("System", kSystemRows), Page("Draw", kDrawRows),   Page("Play", kPlayRows),
    Page("Input", kInputRows),   Page("Sound", kSoundRows),
};
// GetOptionPage checks its argument against this constant, so a shorter table would be read past
// its end.
static_assert(std::size(kPages) == kOptionPageCount, "one entry per option page");

// With a row count of 0, a loop over the rows never touches the null pointer.
const OptionPage kNoPage = {"", nullptr, 0};

}  // namespace

const OptionPage& GetOptionPage(int32_t page) {
  return page >= 0 && page < kOptionPageCount ? kPages[page] : kNoPage;
}

int32_t ChoiceCount(std::string_view choices) {
  int32_t n = 0;
  // Colons are counted, not the texts between them, so a last choice without its colon would not
  // count.
  for (char c : choices) n += c == ':';
  return n;
}

// Skips one colon per preceding choice, then cuts up to the next. In "Off:On:" index 1 starts at 4
// and ends at 6, giving "On"; index 2 starts at 7, finds no colon and gives "".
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
  return ChoiceText(row.choices, row.get(s));
}

}  // namespace koravi
