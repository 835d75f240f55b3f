// One plain line per option row: what the row changes and, where it has one, its effect on
// the records. The options screen shows the line of the row under the cursor at its foot.
#pragma once
#include <string_view>

namespace koravi {

// The line of the row labelled `label`; null for a label with none.
const char* OptionRowHelp(std::string_view label);
// The line shown while the cursor is on the page list.
const char* OptionPageListHelp();
// The line of the keys, shown while a page is open.
const char* OptionRowKeysHelp();

}  // namespace koravi
