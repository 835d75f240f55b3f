// Settings defaults and option.dat: the file is a 4-byte version followed by the record byte
// for byte, so these tests look at raw bytes as well as fields.
#include "settings/settings.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "settings/option_file_bytes.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("koravi_settings_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(PathOf(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> ReadBytes(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

int32_t WordAt(const std::vector<uint8_t>& b, size_t offset) {
  return static_cast<int32_t>(uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 |
                              uint32_t(b[offset + 2]) << 16 | uint32_t(b[offset + 3]) << 24);
}

void PutWord(std::vector<uint8_t>* b, int32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
}

// Every non-zero word of a fresh installation's record, by record offset. Everything else is 0.
struct ExpectedWord {
  size_t offset;
  int32_t value;
};
const ExpectedWord kDefaultWords[] = {
    // key assignment: octave 3 on Z S X D C V G B H N J M, octave 4 on Q 2 W 3 E R 5 T 6 Y 7 U,
    // left wheel on the arrows
    {4 * 42, 0x2C},  {4 * 43, 0x1F}, {4 * 44, 0x2D}, {4 * 45, 0x20}, {4 * 46, 0x2E},
    {4 * 48, 0x2F},  {4 * 49, 0x22}, {4 * 50, 0x30}, {4 * 51, 0x23}, {4 * 52, 0x31},
    {4 * 53, 0x24},  {4 * 54, 0x32}, {4 * 56, 0x10}, {4 * 57, 0x03}, {4 * 58, 0x11},
    {4 * 59, 0x04},  {4 * 60, 0x12}, {4 * 62, 0x13}, {4 * 63, 0x06}, {4 * 64, 0x14},
    {4 * 65, 0x07},  {4 * 66, 0x15}, {4 * 67, 0x08}, {4 * 68, 0x16}, {4 * 101, 0xD0},
    {4 * 103, 0xC8}, {512, 1},  // Displaymode FullScreen
    {528, 1},                   // Score Save On
    {532, 2},                   // MIDI Delay
    {536, 1},                   // Sleep
    {540, 1},                   // Sample Rate 22kHz
    {544, 1},                   // Channel Stereo
    {548, 1},                   // Resolution 16Bit
    {556, 1},                   // MusicTitle
    {560, 1},                   // Word
    {564, 1},                   // BGA
    {580, 2},                   // Difficult Normal
    {588, 1},                   // Fast Miss
    {596, 24},                  // midiNoteBase
    {600, 24},                  // midiInputBase
    {604, 60},                  // the first reserved word
    {616, 1},                   // MIDI Output
    {620, -1},                  // midiOutDevice: the mapper
    {624, 1},                   // MIDI Input
    {628, -1},                  // midiInDevice: all ports
    {632, 3},                   // MIDI Bender All
    {640, 1},                   // KM Controller
    {644, 1},                   // Primal Wheel 1P
    {648, 2},                   // Second Wheel 2P
};

std::vector<int32_t> ExpectedDefaultRecord() {
  std::vector<int32_t> words(167, 0);
  for (const ExpectedWord& w : kDefaultWords) words[w.offset / 4] = w.value;
  return words;
}

// The record's words as a save writes them.
std::vector<int32_t> RecordWords(const Settings& s) {
  const std::string bytes = EncodeOptionFile(s);
  std::vector<int32_t> words(167);
  std::memcpy(words.data(), bytes.data() + 4, words.size() * 4);
  return words;
}

// Settings whose every record byte is `byte`.
Settings Filled(uint8_t byte) {
  std::string bytes(672, static_cast<char>(byte));
  const int32_t version = 2014;
  std::memcpy(bytes.data(), &version, 4);
  Settings s;
  DecodeOptionFile(bytes, &s);
  return s;
}

TEST(SettingsDefaults, EveryFieldHasItsFreshInstallValue) {
  Settings s = Filled(0xA5);
  SetDefaultSettings(&s);
  EXPECT_EQ(RecordWords(s), ExpectedDefaultRecord());
  // The named fields the options screen shows on a fresh installation.
  EXPECT_EQ(s.displaymode, DisplayMode::kFullScreen);
  EXPECT_EQ(s.color, ColorDepth::k16Bit);
  EXPECT_EQ(s.defaultFolder, DefaultFolder::kBootFolder);
  EXPECT_EQ(s.debugReport, false);
  EXPECT_EQ(s.flash, FlashStyle::kLine);
  EXPECT_EQ(s.longChip, LongChipStyle::kIntact);
  EXPECT_EQ(s.guide, false);
  EXPECT_EQ(s.translucent, false);
  EXPECT_EQ(s.tightJudge, false);
  EXPECT_EQ(s.goodVolume, HitVolume::kNormal);
  EXPECT_EQ(s.missVolume, HitVolume::kNormal);
  EXPECT_EQ(s.autoShift, false);
  EXPECT_EQ(s.autoWheel, WheelLanes::kNone);
  EXPECT_EQ(s.autoHold, false);
  EXPECT_EQ(s.midiVelocity, false);
  EXPECT_EQ(s.keyAssignment[47], 0);  // e# has no key
  EXPECT_EQ(s.keyAssignment[55], 0);  // b# has no key
}

TEST(SettingsValues, ColorGivesTheDisplayDepth) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 16}, {1, 24}, {2, 32}, {3, 16}, {-1, 16}};
  for (const auto& [color, bits] : cases) {
    const Settings s = testing::SettingsFromFile(testing::OptionFileWith({{516, color}}));
    EXPECT_EQ(ColorBits(s), bits) << color;
  }
}

TEST_F(SettingsFileTest, SavedDefaultsAre672BytesWithVersionAndRecord) {
  Settings s;
  SetDefaultSettings(&s);
  ASSERT_TRUE(SaveSettings(s, PathOf("option.dat")));
  std::vector<uint8_t> bytes = ReadBytes("option.dat");
  ASSERT_EQ(bytes.size(), 672u);
  EXPECT_EQ(WordAt(bytes, 0), 2014);
  std::vector<int32_t> expected = ExpectedDefaultRecord();
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(WordAt(bytes, 4 + 4 * i), expected[i]) << "record offset " << 4 * i;
  }
}

// Files that cannot give a version 2014 record: the load yields the defaults.
TEST_F(SettingsFileTest, UnusableFilesGiveDefaults) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool create;
  };
  std::vector<uint8_t> otherVersion;
  PutWord(&otherVersion, 2013);
  for (int i = 0; i < 167; ++i) PutWord(&otherVersion, 7);
  std::vector<uint8_t> bigEndianVersion = {0x00, 0x00, 0x07, 0xDE};
  for (int i = 0; i < 167; ++i) PutWord(&bigEndianVersion, 7);
  const Case cases[] = {
      {"no file", {}, false},
      {"empty file", {}, true},
      {"half a version word", {0xDE, 0x07}, true},
      {"another version", otherVersion, true},
      {"version bytes swapped", bigEndianVersion, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(PathOf("option.dat"));
    if (c.create) WriteBytes("option.dat", c.bytes);
    Settings s = Filled(0x5A);
    LoadSettings(&s, PathOf("option.dat"));
    EXPECT_EQ(RecordWords(s), ExpectedDefaultRecord());
  }
}

TEST_F(SettingsFileTest, ShortFileKeepsTheBytesPresentAndZeroesTheRest) {
  // Version, the first two key entries and half of the third.
  std::vector<uint8_t> bytes;
  PutWord(&bytes, 2014);
  PutWord(&bytes, 0x10);
  PutWord(&bytes, 0x11);
  bytes.push_back(0x12);
  bytes.push_back(0x01);
  WriteBytes("option.dat", bytes);
  Settings s = Filled(0x5A);
  LoadSettings(&s, PathOf("option.dat"));
  std::vector<int32_t> expected(167, 0);
  expected[0] = 0x10;
  expected[1] = 0x11;
  expected[2] = 0x0112;
  EXPECT_EQ(RecordWords(s), expected);
  // Not the defaults: the device numbers stay 0 rather than -1.
  EXPECT_EQ(s.midiOutDevice, 0);
  EXPECT_EQ(s.scoreSave, false);
}

TEST_F(SettingsFileTest, VersionOnlyFileGivesAnAllZeroRecord) {
  std::vector<uint8_t> bytes;
  PutWord(&bytes, 2014);
  WriteBytes("option.dat", bytes);
  Settings s = Filled(0x5A);
  LoadSettings(&s, PathOf("option.dat"));
  EXPECT_EQ(RecordWords(s), std::vector<int32_t>(167, 0));
}

TEST_F(SettingsFileTest, LongerFileTakesOnlyTheRecord) {
  std::vector<uint8_t> bytes;
  PutWord(&bytes, 2014);
  for (int i = 0; i < 167; ++i) PutWord(&bytes, i);
  PutWord(&bytes, 999);  // trailing garbage
  WriteBytes("option.dat", bytes);
  Settings s;
  LoadSettings(&s, PathOf("option.dat"));
  std::vector<int32_t> words = RecordWords(s);
  for (int i = 0; i < 167; ++i) EXPECT_EQ(words[i], i);
}

TEST_F(SettingsFileTest, LoadThenSaveIsByteIdentical) {
  // Any record, values outside the option lists included, survives load and save unchanged.
  std::vector<uint8_t> original;
  PutWord(&original, 2014);
  for (int i = 0; i < 668; ++i) original.push_back(static_cast<uint8_t>(i * 37 + 11));
  WriteBytes("option.dat", original);

  Settings s;
  LoadSettings(&s, PathOf("option.dat"));
  ASSERT_TRUE(SaveSettings(s, PathOf("again.dat")));
  EXPECT_EQ(ReadBytes("again.dat"), original);

  Settings t;
  LoadSettings(&t, PathOf("again.dat"));
  EXPECT_EQ(EncodeOptionFile(s), EncodeOptionFile(t));
}

// A player's own option.dat keeps its table: a file saved with octave 3 alone gets no octave 4
// keys, and a table that uses the upper rows otherwise keeps them.
TEST_F(SettingsFileTest, AnExistingFileKeepsItsOwnKeyTable) {
  Settings old;
  SetDefaultSettings(&old);
  for (int32_t slot = 56; slot < 70; ++slot) old.keyAssignment[slot] = 0;
  old.keyAssignment[20] = 0x10;  // Q on octave 1
  ASSERT_TRUE(SaveSettings(old, PathOf("option.dat")));
  Settings s;
  LoadSettings(&s, PathOf("option.dat"));
  EXPECT_EQ(s.keyAssignment[20], 0x10);
  for (int32_t slot = 56; slot < 70; ++slot) EXPECT_EQ(s.keyAssignment[slot], 0) << slot;
  EXPECT_EQ(s.keyAssignment[42], 0x2C);
}

TEST_F(SettingsFileTest, DefaultsRoundTripByteIdentical) {
  Settings s;
  SetDefaultSettings(&s);
  ASSERT_TRUE(SaveSettings(s, PathOf("option.dat")));
  std::vector<uint8_t> first = ReadBytes("option.dat");
  Settings loaded;
  LoadSettings(&loaded, PathOf("option.dat"));
  ASSERT_TRUE(SaveSettings(loaded, PathOf("option.dat")));
  EXPECT_EQ(ReadBytes("option.dat"), first);
  EXPECT_EQ(RecordWords(loaded), ExpectedDefaultRecord());
}

TEST_F(SettingsFileTest, SaveOverwritesALongerFile) {
  WriteBytes("option.dat", std::vector<uint8_t>(2000, 0xEE));
  Settings s;
  SetDefaultSettings(&s);
  ASSERT_TRUE(SaveSettings(s, PathOf("option.dat")));
  EXPECT_EQ(ReadBytes("option.dat").size(), 672u);
}

TEST_F(SettingsFileTest, UnwritablePathReportsFailureAndWritesNothing) {
  Settings s;
  SetDefaultSettings(&s);
  const std::string path = PathOf("missing-folder/option.dat");
  EXPECT_FALSE(SaveSettings(s, path));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace koravi
