// koravi.ini: reading over the defaults, clamping, ignoring damaged lines, and writing back
// what it does not know. The reader and writer are driven with a table of their own that binds
// settings members of each kind (a number, on/off, a choice, a map), so the rules are tested
// whatever rows the game's table has.
#include "settings/settings_ini.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/error_log.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;

// The entries of the map row live outside Settings: Settings has no map member of its own.
IniEntries& TestEntries() {
  static IniEntries entries;
  return entries;
}
const IniEntries& EntriesOf(const Settings&) { return TestEntries(); }
IniEntries& EntriesIn(Settings*) { return TestEntries(); }

const IniFieldList& TestFields() {
  static const IniFieldList fields = [] {
    IniFieldList f = {
        IntSetting<&Settings::sleep>("pause_ms", 0, 5),
        OnOffSetting<&Settings::guide>("guide_lines"),
        ChoiceSetting<&Settings::difficult>("gauge", "very_easy:easy:normal:hard:very_hard:"),
    };
    IniField best = {"best", -10, 10, nullptr, false};
    best.entriesOf = &EntriesOf;
    best.entriesIn = &EntriesIn;
    f.push_back(best);
    return f;
  }();
  return fields;
}

struct Read {
  Settings s{};
  std::vector<std::string> log;
};

Read ReadText(const std::string& text) {
  Read r;
  TestEntries().clear();
  ResetIniSettings(TestFields(), &r.s);
  ReadIniText(text, TestFields(), &r.s, [&r](const std::string& line) { r.log.push_back(line); });
  return r;
}

TEST(SettingsIni, ReadsEachKindOfValue) {
  const Read r = ReadText(
      "# a comment\n"
      "pause_ms = 3\n"
      "  guide_lines=ON  \r\n"
      "gauge = Hard\n"
      "best.song-1 = -4\n"
      "best.b.pms = 7\n");
  EXPECT_EQ(r.s.sleep, 3);
  EXPECT_EQ(r.s.guide, 1);
  EXPECT_EQ(static_cast<int32_t>(r.s.difficult), 3);
  EXPECT_EQ(TestEntries(), (IniEntries{{"song-1", -4}, {"b.pms", 7}}));
  EXPECT_TRUE(r.log.empty());
}

// Each damaged or out-of-range line: what the field holds after it, and the one log line.
TEST(SettingsIni, DamagedLinesAreIgnoredAndOutOfRangeValuesClampedWithOneLineEach) {
  struct Case {
    const char* line;
    int32_t sleep;    // pause_ms after the line (default 0)
    int32_t guide;    // guide_lines after the line (default 0)
    const char* log;  // the log line, after "koravi.ini line 2"
  };
  const Case cases[] = {
      {"pause_ms = 9", 5, 0, ": pause_ms = 9 is outside 0..5; 5 is used"},
      {"pause_ms = -7", 0, 0, ": pause_ms = -7 is outside 0..5; 0 is used"},
      {"pause_ms = 99999999999999999999999", 5, 0, "is outside 0..5; 5 is used"},
      {"pause_ms = 2x", 0, 0, " ignored: pause_ms = 2x is not a number"},
      {"pause_ms =", 0, 0, " ignored: pause_ms =  is not a number"},
      {"pause_ms", 0, 0, " ignored: not a `key = value` line: pause_ms"},
      {"= 3", 0, 0, " ignored: not a `key = value` line: = 3"},
      {"guide_lines = maybe", 0, 0, " ignored: guide_lines = maybe is not one of off, on"},
      {"guide_lines = 2", 0, 0, " ignored: guide_lines = 2 is not one of off, on"},
      {"best.bad name = 1", 0, 0, " ignored: best.bad name is not a name of letters"},
      {"best.x = 11", 0, 0, ": best.x = 11 is outside -10..10; 10 is used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The line between two good ones: neither is disturbed.
    const Read r = ReadText(std::string("gauge = easy\n") + c.line + "\ngauge = hard\n");
    EXPECT_EQ(r.s.sleep, c.sleep);
    EXPECT_EQ(r.s.guide, c.guide);
    EXPECT_EQ(static_cast<int32_t>(r.s.difficult), 3);
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].rfind("koravi.ini line 2", 0), 0u) << r.log[0];
    EXPECT_NE(r.log[0].find(c.log), std::string::npos) << r.log[0];
  }
  ReadText("best.x = 11\n");
  EXPECT_EQ(TestEntries().at("x"), 10);
}

TEST(SettingsIni, OnOffReadsTheUsualSpellings) {
  const std::pair<const char*, int32_t> cases[] = {
      {"on", 1}, {"Off", 0}, {"1", 1}, {"0", 0}, {"TRUE", 1}, {"false", 0}, {"yes", 1}, {"no", 0}};
  for (const auto& [text, value] : cases) {
    const Read r = ReadText(std::string("guide_lines = ") + text);
    EXPECT_EQ(r.s.guide, value) << text;
    EXPECT_TRUE(r.log.empty()) << text;
  }
}

TEST(SettingsIni, WriteKeepsCommentsAndUnknownKeysInPlaceAndAddsMissingKeys) {
  Read r = ReadText(
      "# mine\n"
      "\n"
      "from_a_newer_version = 42 # kept as written\n"
      "pause_ms = 2\n"
      "best.gone = 1\n"
      "junk line\n"
      "pause_ms = 4\n"
      "best.kept = 2\n");
  EXPECT_EQ(r.s.sleep, 4);  // the last line for a key wins
  r.s.sleep = 1;
  r.s.difficult = decltype(r.s.difficult){2};
  TestEntries().erase("gone");
  TestEntries()["added"] = -3;
  EXPECT_EQ(WriteIniText(r.s, TestFields()),
            "# mine\n"
            "\n"
            "from_a_newer_version = 42 # kept as written\n"
            "pause_ms = 1\n"
            "best.kept = 2\n"
            "guide_lines = off\n"
            "gauge = normal\n"
            "best.added = -3\n");
}

TEST(SettingsIni, WrittenTextReadsBackTheSameValues) {
  Read r = ReadText("");
  r.s.sleep = 5;
  r.s.guide = 1;
  r.s.difficult = decltype(r.s.difficult){4};
  TestEntries() = {{"a", 10}, {"b", -10}};
  const std::string text = WriteIniText(r.s, TestFields());
  EXPECT_EQ(text.rfind("# ", 0), 0u);  // a fresh file says what it is
  const Read back = ReadText(text);
  EXPECT_EQ(back.s.sleep, 5);
  EXPECT_EQ(back.s.guide, 1);
  EXPECT_EQ(static_cast<int32_t>(back.s.difficult), 4);
  EXPECT_EQ(TestEntries(), (IniEntries{{"a", 10}, {"b", -10}}));
  EXPECT_TRUE(back.log.empty());
  EXPECT_EQ(WriteIniText(back.s, TestFields()), text);
}

TEST(SettingsIni, ASaveWritesTheFileOnlyWhenItWasReadOrHoldsSomethingNotDefault) {
  Read r = ReadText("");
  Settings fresh{};
  ResetIniSettings(TestFields(), &fresh);
  TestEntries().clear();
  EXPECT_FALSE(IniWorthSaving(fresh, TestFields()));
  EXPECT_TRUE(IniWorthSaving(r.s, TestFields()));  // read, though empty
  fresh.sleep = 2;
  EXPECT_TRUE(IniWorthSaving(fresh, TestFields()));
  fresh.sleep = 0;
  TestEntries()["x"] = 0;
  EXPECT_TRUE(IniWorthSaving(fresh, TestFields()));
}

// The file beside option.dat, through the game's own load and save.
class SettingsIniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("koravi_ini_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(PathOf(name), std::ios::binary) << text;
  }
  std::string Text(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> LogLines() const {
    std::ifstream in(PathOf("ErrorLog.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  fs::path dir_;
};

TEST_F(SettingsIniFileTest, IsTheFileBesideOptionDat) {
  EXPECT_EQ(IniPathBeside("option.dat"), "koravi.ini");
  EXPECT_EQ(IniPathBeside("/a/b/kp_option.dat"), "/a/b/koravi.ini");
}

TEST_F(SettingsIniFileTest, MissingFileIsNotCreatedByASaveOfDefaults) {
  Settings s;
  platform::ErrorLog log(PathOf("ErrorLog.txt"));
  LoadSettings(&s, PathOf("option.dat"), ToErrorLog(&log));
  ASSERT_TRUE(SaveSettings(s, PathOf("option.dat"), ToErrorLog(&log)));
  EXPECT_TRUE(fs::exists(PathOf("option.dat")));
  EXPECT_FALSE(fs::exists(PathOf("koravi.ini")));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(SettingsIniFileTest, LinesItDoesNotKnowSurviveALoadAndSave) {
  const std::string text = "# my notes\r\nsome_future_key = 7\n\n  odd = spacing  \n";
  Write("koravi.ini", text + "broken line\n");
  Settings s;
  platform::ErrorLog log(PathOf("ErrorLog.txt"));
  LoadSettings(&s, PathOf("option.dat"), ToErrorLog(&log));
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" : koravi.ini line 5 ignored: not a `key = value` line: broken line"),
            std::string::npos)
      << lines[0];
  ASSERT_TRUE(SaveSettings(s, PathOf("option.dat"), ToErrorLog(&log)));
  // The kept lines first, as they were; then the known keys the file lacked, at their values.
  const std::string kept = "# my notes\nsome_future_key = 7\n\n  odd = spacing  \n";
  const std::string saved = Text("koravi.ini");
  EXPECT_EQ(saved.substr(0, kept.size()), kept);
  std::string rest = saved.substr(std::min(saved.size(), kept.size()));
  for (const IniField& f : SettingsIniFields()) {
    if (f.entriesOf != nullptr) continue;  // maps start empty: no line
    const std::string line = std::string(f.key) + " = ";
    const size_t at = rest.find(line);
    ASSERT_NE(at, std::string::npos) << f.key;
    rest.erase(at, rest.find('\n', at) + 1 - at);
  }
  EXPECT_EQ(rest, "");
}

// The volumes and the music select's sort, as the game changes them, come back from the files
// at the next start; a sort is written by its name.
TEST_F(SettingsIniFileTest, VolumesAndSortComeBackAtTheNextStart) {
  platform::ErrorLog log(PathOf("ErrorLog.txt"));
  Settings played;
  LoadSettings(&played, PathOf("option.dat"), ToErrorLog(&log));
  played.musicVolume = 70;
  played.waveVolume = 0;
  played.sort = SongListSort::kArtist;
  ASSERT_TRUE(SaveSettings(played, PathOf("option.dat"), ToErrorLog(&log)));
  EXPECT_NE(Text("koravi.ini").find("sort = artist\n"), std::string::npos) << Text("koravi.ini");
  Settings next;
  LoadSettings(&next, PathOf("option.dat"), ToErrorLog(&log));
  EXPECT_EQ(next.musicVolume, 70);
  EXPECT_EQ(next.waveVolume, 0);
  EXPECT_EQ(next.sort, SongListSort::kArtist);
  Write("koravi.ini", "sort = file_name\nmusic_volume = 250\n");
  LoadSettings(&next, PathOf("option.dat"), ToErrorLog(&log));
  EXPECT_EQ(next.sort, SongListSort::kFileName);
  EXPECT_EQ(next.musicVolume, 100);  // clamped, and one log line says so
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(SettingsIniFileTest, SomethingThatIsNotAFileIsLeftAlone) {
  fs::create_directories(PathOf("koravi.ini"));
  Settings s;
  platform::ErrorLog log(PathOf("ErrorLog.txt"));
  LoadSettings(&s, PathOf("option.dat"), ToErrorLog(&log));
  EXPECT_TRUE(LogLines().empty());
  EXPECT_FALSE(s.files.IniWasRead());
}

}  // namespace
}  // namespace koravi

namespace koravi {
namespace {

// The game's own rows for the timing offsets: missing, damaged and out of range.
TEST(SettingsIniOffsets, MissingDamagedAndOutOfRange) {
  Settings s{};
  SetDefaultSettings(&s);
  EXPECT_EQ(s.inputOffset, 0);
  EXPECT_EQ(s.audioOffset, 0);
  EXPECT_EQ(s.displayOffset, 0);
  EXPECT_TRUE(s.fastSlow);
  EXPECT_FALSE(IniWorthSaving(s, SettingsIniFields()));  // no file is written for them
  std::vector<std::string> log;
  ReadIniText(
      "input_offset_ms = -500\n"
      "audio_offset_ms = early\n"
      "display_offset_ms = 25\n"
      "fast_slow = off\n",
      SettingsIniFields(), &s, [&log](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(s.inputOffset, -300);
  EXPECT_EQ(s.audioOffset, 0);
  EXPECT_EQ(s.displayOffset, 25);
  EXPECT_FALSE(s.fastSlow);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "koravi.ini line 1: input_offset_ms = -500 is outside -300..300; -300 is used");
  EXPECT_EQ(log[1], "koravi.ini line 2 ignored: audio_offset_ms = early is not a number");
  Settings back{};
  SetDefaultSettings(&back);
  ReadIniText(WriteIniText(s, SettingsIniFields()), SettingsIniFields(), &back, nullptr);
  EXPECT_EQ(back.inputOffset, -300);
  EXPECT_EQ(back.displayOffset, 25);
  EXPECT_FALSE(back.fastSlow);
}

}  // namespace
}  // namespace koravi
