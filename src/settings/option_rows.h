// The options as the options screen shows them: five pages of rows, each row a label, its
// choice list and the typed settings member whose current choice it shows, reached as the
// choice's index. A choice list is one string with every choice followed by a colon
// ("Off:On:"), so the number of choices is the number of colons.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace koravi {

struct OptionRow {
  const char* label;
  const char* choices;
  int32_t (*get)(const Settings&);  // the index of the member's current choice
  void (*set)(Settings*, int32_t);  // an index inside the choice list
};

struct OptionPage {
  const char* name;
  const OptionRow* rows;
  int32_t rowCount;
};

constexpr int32_t kOptionPageCount = 5;         // System, Draw, Play, Input, Sound
const OptionPage& GetOptionPage(int32_t page);  // page outside 0..4: an empty page

int32_t ChoiceCount(std::string_view choices);
// Choice `index` of the list; "" outside it.
std::string ChoiceText(std::string_view choices, int32_t index);
// The text of the row's current choice in `s`.
std::string CurrentChoice(const OptionRow& row, const Settings& s);

}  // namespace koravi
