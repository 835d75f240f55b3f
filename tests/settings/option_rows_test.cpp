// The option pages: their order, rows and choice lists, and what a fresh installation shows.
#include "settings/option_rows.h"
#include "settings/settings_ini.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace koravi {
namespace {

// What the options screen of a fresh installation shows, page by page.
const std::vector<std::vector<std::string>> kFreshChoices = {
    {"FullScreen", "16bit", "On", "Boot Folder", "On", "Off", "2", "1"},
    {"On", "On", "On", "Intact", "Line", "Off", "Off", "On"},
    {"Normal", "Off", "On", "Off", "Normal", "Normal"},
    {"Off", "Off", "Off", "On", "Off", "All", "On", "1P", "2P"},
    {"22kHz", "Stereo", "16Bit", "100%", "100%", "On"},
};

TEST(OptionRows, PagesAndRowsInOrder) {
  const char* names[] = {"System", "Draw", "Play", "Input", "Sound"};
  const std::vector<std::vector<std::string>> labels = {
      {"Displaymode", "Color", "MIDI Output", "Default Folder", "Score Save", "Debug Report",
       "MIDI Delay", "Sleep"},
      {"MusicTitle", "Word", "BGA", "LongChip", "Flash", "Guide", "Translucent", "Key Names"},
      {"Difficult", "Force Terminate", "Fast Miss", "Tight Judge", "Good Volume", "Miss Volume"},
      {"Auto Shift", "Auto Wheel", "Auto Hold", "MIDI Input", "MIDI Velocity", "MIDI Bender",
       "KM Controller", "Primal Wheel", "Second Wheel"},
      {"Sample Rate", "Channel", "Resolution", "Music Volume", "Wave Volume", "Music Preview"},
  };
  for (int32_t p = 0; p < kOptionPageCount; ++p) {
    const OptionPage& page = GetOptionPage(p);
    EXPECT_STREQ(page.name, names[p]);
    std::vector<std::string> got;
    for (int32_t r = 0; r < page.rowCount; ++r) got.push_back(page.rows[r].label);
    EXPECT_EQ(got, labels[p]) << names[p];
  }
  EXPECT_EQ(GetOptionPage(5).rowCount, 0);
  EXPECT_EQ(GetOptionPage(-1).rowCount, 0);
}

// Follows the way from stored value to shown text: SetDefaultSettings fills the record and
// CurrentChoice turns each row's field into its word. The three Sound fields default to 1, for
// instance, and must read 22kHz, Stereo and 16Bit.
TEST(OptionRows, FreshInstallationShowsTheDefaultChoices) {
  Settings s;
  SetDefaultSettings(&s);
  for (int32_t p = 0; p < kOptionPageCount; ++p) {
    const OptionPage& page = GetOptionPage(p);
    std::vector<std::string> shown;
    for (int32_t r = 0; r < page.rowCount; ++r) shown.push_back(CurrentChoice(page.rows[r], s));
    EXPECT_EQ(shown, kFreshChoices[p]) << page.name;
  }
}

// Every option field appears on exactly one row, and each row writes its own field: one
// field of option.dat, or (a setting option.dat has no room for) one line of koravi.ini.
TEST(OptionRows, EachRowOwnsItsField) {
  std::set<size_t> offsets;
  std::set<std::string> iniLines;
  int32_t rows = 0;
  const std::string noRecord = EncodeOptionFile(Settings{});
  const std::string defaultIni = WriteIniText(Settings{}, SettingsIniFields());
  for (int32_t p = 0; p < kOptionPageCount; ++p) {
    const OptionPage& page = GetOptionPage(p);
    for (int32_t r = 0; r < page.rowCount; ++r) {
      Settings s{};
      // A value other than the default-made one (koravi.ini's switches default to On).
      page.rows[r].set(&s, page.rows[r].get(s) == 1 ? 0 : 1);
      const std::string file = EncodeOptionFile(s);
      if (file == noRecord) {
        const std::string ini = WriteIniText(s, SettingsIniFields());
        EXPECT_NE(ini, defaultIni) << page.rows[r].label;
        iniLines.insert(ini);
        continue;
      }
      const auto* bytes = reinterpret_cast<const unsigned char*>(file.data() + 4);
      size_t offset = 0;
      while (offset < file.size() - 4 && bytes[offset] == 0) ++offset;
      offsets.insert(offset);
      ++rows;
      EXPECT_GE(offset, 512u) << page.rows[r].label;  // never the key assignment table
    }
  }
  EXPECT_EQ(rows, 33);
  EXPECT_EQ(offsets.size(), 33u);
  // Key Names, Music Volume, Wave Volume, Music Preview: a line each
  EXPECT_EQ(iniLines.size(), 4u);
}

// A colon ends each choice rather than separating two, so "Off:On:" counts 2 and an empty list
// counts 0.
TEST(OptionRows, ChoiceListsCountColons) {
  struct Case {
    const char* list;
    int32_t count;
    std::vector<std::string> choices;
  };
  const Case cases[] = {
      {"Off:On:", 2, {"Off", "On"}},
      {"Very Easy:Easy:Normal:Hard:Very Hard:SuddenDeath:",
       6,
       {"Very Easy", "Easy", "Normal", "Hard", "Very Hard", "SuddenDeath"}},
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(ChoiceCount(c.list), c.count);
    for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(ChoiceText(c.list, i), c.choices[i]);
    EXPECT_EQ(ChoiceText(c.list, c.count), "");  // past the list
    EXPECT_EQ(ChoiceText(c.list, -1), "");
  }
}

}  // namespace
}  // namespace koravi
