// option.dat as the codec types it: each kind of field far outside its range loads as a valid
// value with one log line, a save writes back the bytes of whatever did not change, and the
// option rows' choice lists and the codec's ranges agree.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "settings/option_file_bytes.h"
#include "settings/option_rows.h"
#include "settings/settings.h"
#include "settings/settings_ini.h"

namespace koravi {
namespace {

using testing::OptionFileWith;
using testing::PutRecordWord;

struct Decoded {
  Settings s;
  std::vector<std::string> log;
};

Decoded Decode(const std::string& file) {
  Decoded d;
  DecodeOptionFile(file, &d.s, [&d](const std::string& line) { d.log.push_back(line); });
  return d;
}

Settings Fresh() {
  Settings s;
  SetDefaultSettings(&s);
  return s;
}

TEST(OptionFileCodec, EachKindOfFieldFarOutOfRangeLoadsValidAndIsLoggedOnce) {
  struct Case {
    const char* what;
    size_t offset;  // in the record
    int32_t stored;
    std::function<bool(const Settings&)> loaded;
    const char* log;
  };
  const Case cases[] = {
      {"choice", 580, 99, [](const Settings& s) { return s.difficult == Difficulty::kNormal; },
       "option.dat: Difficult is 99, outside 0..5; 2 is used"},
      {"choice below 0", 516, -1, [](const Settings& s) { return s.color == ColorDepth::k16Bit; },
       "option.dat: Color is -1, outside 0..2; 0 is used"},
      {"wheel choice", 632, INT_MIN,
       [](const Settings& s) { return s.midiBender == WheelLanes::kBoth; },
       "option.dat: MIDI Bender is -2147483648, outside 0..3; 3 is used"},
      {"on/off", 616, 7, [](const Settings& s) { return s.midiOutput; },
       "option.dat: MIDI Output is 7, outside 0..1; 1 is used"},
      {"on/off below 0", 576, -3, [](const Settings& s) { return !s.guide; },
       "option.dat: Guide is -3, outside 0..1; 0 is used"},
      {"Sleep", 536, INT_MAX, [](const Settings& s) { return s.sleep == 1; },
       "option.dat: Sleep is 2147483647, outside 0..5; 1 is used"},
      {"MIDI Delay", 532, 1000000, [](const Settings& s) { return s.midiDelay == 2; },
       "option.dat: MIDI Delay is 1000000, outside 0..5; 2 is used"},
      {"note base", 596, 500, [](const Settings& s) { return s.midiNoteBase == 24; },
       "option.dat: midiNoteBase is 500, outside 0..127; 24 is used"},
      {"key code", 4 * 42, 300, [](const Settings& s) { return s.keyAssignment[42] == 0; },
       "option.dat: the key of note slot 42 is 300, not a key code 0..255; no key is used"},
      {"key code below 0", 4 * 5, -1, [](const Settings& s) { return s.keyAssignment[5] == 0; },
       "option.dat: the key of note slot 5 is -1, not a key code 0..255; no key is used"},
      {"output device", 620, 99999, [](const Settings& s) { return s.midiOutDevice == -1; },
       "option.dat: midiOutDevice is 99999, outside -1..255; -1 is used"},
      {"input device", 628, -2, [](const Settings& s) { return s.midiInDevice == -1; },
       "option.dat: midiInDevice is -2, outside -1..255; -1 is used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = Decode(OptionFileWith({{c.offset, c.stored}}));
    EXPECT_TRUE(c.loaded(d.s));
    EXPECT_EQ(d.log, std::vector<std::string>{c.log});
  }
}

TEST(OptionFileCodec, EveryFieldOutOfRangeAtOnceIsOneLineEachAndLoadsAsAFreshInstallation) {
  std::string file(kOptionFileSize, '\x7F');  // every word 0x7F7F7F7F
  const int32_t version = kSettingsVersion;
  std::memcpy(file.data(), &version, sizeof(version));
  const Decoded d = Decode(file);
  EXPECT_EQ(d.log.size(), 128u + 37u);  // each key entry and each field but the reserved two
  const Settings expected = Fresh();
  // Field by field as the fresh installation, without its keys: the rows show it all.
  for (int32_t p = 0; p < kOptionPageCount; ++p) {
    const OptionPage& page = GetOptionPage(p);
    for (int32_t r = 0; r < page.rowCount; ++r) {
      EXPECT_EQ(page.rows[r].get(d.s), page.rows[r].get(expected)) << page.rows[r].label;
    }
  }
  for (int32_t slot = 0; slot < kKeySlotCount; ++slot) EXPECT_EQ(d.s.keyAssignment[slot], 0);
  EXPECT_EQ(d.s.midiNoteBase, 24);
  EXPECT_EQ(d.s.midiInputBase, 24);
  EXPECT_EQ(d.s.midiOutDevice, -1);
  EXPECT_EQ(d.s.midiInDevice, -1);
}

TEST(OptionFileCodec, ASaveWritesWhatChangedAndKeepsTheBytesOfEverythingElse) {
  // Damaged and reserved words, in range and not.
  const std::string file =
      OptionFileWith({{536, INT_MAX}, {580, 9}, {604, -77}, {664, 12345}, {4 * 3, 999}});
  Settings s = Decode(file).s;
  EXPECT_EQ(EncodeOptionFile(s), file);  // nothing changed: byte for byte
  s.sleep = 4;
  s.keyAssignment[3] = 0x10;
  std::string expected = file;
  PutRecordWord(&expected, 536, 4);
  PutRecordWord(&expected, 4 * 3, 0x10);
  EXPECT_EQ(EncodeOptionFile(s), expected);
  // Set back to what the damaged word loads as: the word is kept.
  s.sleep = 1;
  PutRecordWord(&expected, 536, INT_MAX);
  EXPECT_EQ(EncodeOptionFile(s), expected);
}

// A row kept in koravi.ini: every choice survives a save and a load of its text unlogged.
void ExpectKoraviIniKeepsEveryChoice(const OptionRow& row) {
  for (int32_t i = 0; i < ChoiceCount(row.choices); ++i) {
    Settings s = Fresh();
    row.set(&s, i);
    Settings loaded = Fresh();
    std::vector<std::string> log;
    ReadIniText(WriteIniText(s, SettingsIniFields()), SettingsIniFields(), &loaded,
                [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(row.get(loaded), i);
    EXPECT_TRUE(log.empty());
  }
}

// Each row's choice list and the codec's range for its field are the same: every choice
// survives a save and a load unlogged, and the first index past the list is out of range.
TEST(OptionFileCodec, TheRangeOfEveryOptionFieldIsItsRowsChoiceList) {
  for (int32_t p = 0; p < kOptionPageCount; ++p) {
    const OptionPage& page = GetOptionPage(p);
    for (int32_t r = 0; r < page.rowCount; ++r) {
      const OptionRow& row = page.rows[r];
      SCOPED_TRACE(row.label);
      const int32_t count = ChoiceCount(row.choices);
      Settings firstChoice = Fresh(), lastChoice = Fresh();
      row.set(&firstChoice, 0);
      row.set(&lastChoice, count - 1);
      if (EncodeOptionFile(firstChoice) == EncodeOptionFile(lastChoice)) {
        ExpectKoraviIniKeepsEveryChoice(row);  // a setting option.dat has no room for
        continue;
      }
      std::string first;
      for (int32_t i = 0; i < count; ++i) {
        Settings s = Fresh();
        row.set(&s, i);
        const std::string file = EncodeOptionFile(s);
        if (i == 0) first = file;
        const Decoded d = Decode(file);
        EXPECT_EQ(row.get(d.s), i);
        EXPECT_TRUE(d.log.empty());
      }
      // The word that differs between the first and the last choice is the row's field.
      Settings last = Fresh();
      row.set(&last, count - 1);
      const std::string lastFile = EncodeOptionFile(last);
      size_t offset = 4;
      while (offset < lastFile.size() && lastFile[offset] == first[offset]) ++offset;
      ASSERT_LT(offset, lastFile.size());
      std::string past = lastFile;
      PutRecordWord(&past, (offset - 4) / 4 * 4, count);
      const Decoded d = Decode(past);
      EXPECT_EQ(d.log.size(), 1u);
      EXPECT_EQ(row.get(d.s), row.get(Fresh()));
    }
  }
}

}  // namespace
}  // namespace koravi
