// Skin files: the line reader's records and groups, what the reset keeps, lines that must
// not be read, numbers outside the tables, the remembered name and the bitmaps.
#include "play/skin.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/image_io.h"
#include "play_fixture.h"
#include "resources/resource_file.h"

namespace koravi {
namespace {

// Resetting before reading gives the fields that the text leaves alone their reset values, so a
// test can tell a stored value from an untouched one. Read("") therefore serves as the baseline
// for lines that must change nothing.
SkinLayout Read(const std::string& text) {
  SkinLayout layout;
  ResetSkinLayout(&layout);
  ReadSkinText(&layout, text);
  return layout;
}

// Every table and value of two layouts, byte for byte (the loaded name aside).
bool SameTables(const SkinLayout& a, const SkinLayout& b) {
  // The arguments are taken by reference, so an array does not decay to a pointer and sizeof
  // covers the whole table.
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return same(a.bitmapNames, b.bitmapNames) && same(a.sprites, b.sprites) &&
         same(a.animations, b.animations) && same(a.keys, b.keys) && same(a.octaves, b.octaves) &&
         same(a.wheels, b.wheels) && same(a.pictures, b.pictures) &&
         same(a.titleExtra, b.titleExtra) && a.laneLength == b.laneLength &&
         a.judgmentLineOffset == b.judgmentLineOffset && a.hiddenLaneLength == b.hiddenLaneLength &&
         a.scrollScale == b.scrollScale && a.gaugeX == b.gaugeX && a.gaugeY == b.gaugeY &&
         a.gaugeSprite == b.gaugeSprite && a.historyX == b.historyX && a.historyY == b.historyY &&
         a.historyGreat == b.historyGreat && a.historyGood == b.historyGood &&
         a.historyMiss == b.historyMiss && a.historyFrame == b.historyFrame &&
         a.titleX == b.titleX && a.titleY == b.titleY && a.titleLast == b.titleLast;
}

TEST(SkinReader, SpriteRecordDefinesARectangleOfAPlane) {
  // The first value picks the sprite, 5. The other seven fill its fields in order: plane, source x
  // and y, width, height, offset x and y.
  const SkinLayout l = Read("2: 5 1 0 0 32 16 0 0\n");
  const SkinSprite& s = l.sprites[5];
  EXPECT_EQ(s.plane, 1);
  EXPECT_EQ(s.sourceX, 0);
  EXPECT_EQ(s.sourceY, 0);
  EXPECT_EQ(s.width, 32);
  EXPECT_EQ(s.height, 16);
  EXPECT_EQ(s.offsetX, 0);
  EXPECT_EQ(s.offsetY, 0);
}

TEST(SkinReader, GroupsOfKeysOctavesAndWheelsLandInTheirFields) {
  // For keys, octaves and wheels the units digit of the record number is the group and the rest
  // gives the item. Keys start at 10, so 121 is 10 + 11 * 10 + 1: key 11, group 1. Octaves start
  // at 200, and the two wheels at 130 and 140.
  const SkinLayout l = Read(
      "203: 10 20 300 1 2 3\n"
      "10: 7 8\n"
      "121: 1 2 3 4 5 6 7 8 9 10 11 12 13\n"
      "123: 5 6 100 7 8 200\n"
      "134: 1 2 3\n"
      "133: 4 5 6 7 8\n"
      "146: 2\n"
      "145: 1 2 3 4 5 6 7 8\n"
      "3: 9 11 12 13 14\n"
      "6: 300 250 120\n"
      "7: 100 55\n"
      "300: 20 30\n301: 9\n310: 1 2\n311: 3 4 5 6\n"
      "320: 40 50\n321: 1 2 3 4 5 6\n322: 77\n"
      "457: 500 10 1\n");
  const int32_t* octave0 = l.octaves[0];
  EXPECT_EQ(octave0[kOctaveWordX], 10);
  EXPECT_EQ(octave0[kOctaveWordY], 20);
  EXPECT_EQ(octave0[kOctaveLightTime], 300);
  EXPECT_EQ(octave0[kOctaveGreatWord], 1);
  EXPECT_EQ(octave0[kOctaveGoodWord], 2);
  EXPECT_EQ(octave0[kOctaveMissWord], 3);
  EXPECT_EQ(l.keys[0][kKeyX], 7);  // record 10: c, group 0
  EXPECT_EQ(l.keys[0][kKeyY], 8);
  EXPECT_EQ(l.keys[11][kKeyNormalChip], 1);  // record 121: b, group 1
  EXPECT_EQ(l.keys[11][kKeyHeldIlongBody], 13);
  // Record 123 holds two triples, 5 6 100 and 7 8 200, and each ends with its flash time.
  EXPECT_EQ(l.keys[11][kKeyGreatFlashTime], 100);
  EXPECT_EQ(l.keys[11][kKeyGoodFlashTime], 200);
  // Record 133 sets only layer B; the overlay keeps what 134 set.
  EXPECT_EQ(l.wheels[0][kWheelBX], 4);
  EXPECT_EQ(l.wheels[0][kWheelBDownHeld], 8);
  EXPECT_EQ(l.wheels[0][kWheelOverlayX], 1);
  EXPECT_EQ(l.wheels[0][kWheelOverlaySprite], 3);
  // 146 is 140 + 6, so this is group 6 of the second wheel.
  EXPECT_EQ(l.wheels[1][kWheelLightGroup], 2);
  EXPECT_EQ(l.wheels[1][kWheelGoodFlashTime], 8);
  EXPECT_EQ(l.animations[9][3], 14);
  EXPECT_EQ(l.laneLength, 300);
  EXPECT_EQ(l.judgmentLineOffset, 250);
  EXPECT_EQ(l.hiddenLaneLength, 120);
  EXPECT_EQ(l.scrollScale, 100);
  EXPECT_EQ(l.gaugeX, 20);
  EXPECT_EQ(l.gaugeSprite, 9);
  EXPECT_EQ(l.historyY, 2);
  EXPECT_EQ(l.historyFrame, 6);
  EXPECT_EQ(l.titleX, 40);
  EXPECT_EQ(l.titleExtra[0], 6);  // stored in reverse order
  EXPECT_EQ(l.titleExtra[5], 1);
  EXPECT_EQ(l.titleLast, 77);
  // A picture has no groups. Each number from 400 on is a picture of its own, so 457 is picture 57
  // and its three values are x, y and z.
  EXPECT_EQ(l.pictures[57].x, 500);
  EXPECT_EQ(l.pictures[57].z, 1);
}

TEST(SkinReader, LinesThatAreNotRead) {
  struct Case {
    const char* why;
    const char* text;
  };
  // Each text breaks one rule only, and most sit just past a limit: sprite 256, animation 128,
  // bitmap slot 8, picture 100, or a colon in 17th place. In ":5" nothing stands before the colon,
  // which counts as record 0. In "6: x 1 2" the readable values after the x are dropped too.
  const Case cases[] = {
      {"last line without a line feed", "400: 10 20 5"},
      {"comment", ";2: 5 1 0 0 32 16 0 0\n"},
      {"no colon in the first 16 characters", "2               : 5 1 0 0 32 16 0 0\n"},
      {"record -1", "-1: 5 1 0 0 32 16 0 0\n"},
      {"record 0", ":5\n"},
      {"unknown record", "8: 1 2 3\n"},
      {"group a key has not got", "15: 1 2\n"},
      {"group a wheel has not got", "137: 1 2\n"},
      {"octave 7", "270: 1 2\n"},
      {"sprite 256", "2: 256 1 2 3 4 5 6 7\n"},
      {"sprite -1", "2: -1 1 2 3 4 5 6 7\n"},
      {"animation 128", "3: 128 1 2 3 4\n"},
      {"bitmap slot 8", "1: 8 image\\x.bmp\n"},
      {"bitmap slot -1", "1: -1 image\\x.bmp\n"},
      {"picture 100", "500: 1 2 3\n"},
      {"no values", "2:\n"},
      {"first value unreadable", "6: x 1 2\n"},
  };
  // The whole layout is compared with the baseline, so a value that landed in some other table
  // would also be noticed.
  const SkinLayout before = Read("");
  for (const Case& c : cases) EXPECT_TRUE(SameTables(Read(c.text), before)) << c.why;
}

// The record table: ranges in the order of their numbers that never overlap (a number two
// kinds claimed would reach only the first); the first number of every range is read, and
// so is the first number of its last item; the numbers just outside the ranges are read as
// nothing.
TEST(SkinReader, EveryRecordRangeIsReadToItsEndsAndNoFurther) {
  const SkinLayout before = Read("");
  auto reads = [&](int32_t number) {
    // A slot, sprite or animation number first (1 fits them all), then values enough for the
    // longest group.
    return !SameTables(Read(std::to_string(number) + ": 1 7 7 7 7 7 7 7 7 7 7 7 7 7\n"), before);
  };
  // Starting at 1 demands that no range includes record 0, which is never read.
  int32_t previousEnd = 1;
  for (const SkinRecord& kind : kSkinRecords) {
    SCOPED_TRACE(kind.name);
    EXPECT_GE(kind.first, previousEnd);
    ASSERT_LT(kind.first, kind.end);
    // In a grouped range each item owns ten numbers, and not all ten need have a group, so end - 1
    // may be read as nothing. The probe takes group 0 of the last item instead: a range from 200
    // with end 270 is probed at 260. Pictures also span more than ten numbers but use every one,
    // so they are probed at end - 1.
    const bool grouped =
        kind.end - kind.first > 10 && kind.first % 10 == 0 && std::string(kind.name) != "picture";
    EXPECT_TRUE(reads(kind.first));
    EXPECT_TRUE(reads(grouped ? kind.end - 10 : kind.end - 1));
    // Where two ranges touch, the number before this one belongs to the previous range and may
    // well be read, so only a gap is probed.
    if (kind.first > previousEnd) {
      EXPECT_FALSE(reads(kind.first - 1));
    }
    previousEnd = kind.end;
  }
  EXPECT_FALSE(reads(previousEnd));
}

TEST(SkinReader, LastLineWithoutLineFeedIsDroppedButTheOthersAreRead) {
  // The complete line comes first, which shows that only the unfinished end of the text is lost
  // and not what was read before it.
  const SkinLayout l = Read("401: 1 2 3\n400: 10 20 5");
  EXPECT_EQ(l.pictures[1].z, 3);
  EXPECT_EQ(l.pictures[0].z, 0);
  EXPECT_EQ(l.pictures[0].x, 0);
}

TEST(SkinReader, PartialGroupsAndUnreadableValuesKeepTheRest) {
  // Each record is written in full first and then again with fewer usable values, so that a field
  // keeping its old value can be told from one that was cleared.
  const SkinLayout l = Read(
      "2: 7 1 2 3 4 5 6 7\n"
      "2: 7 3 9\n"  // plane and source x only
      "3: 4 1 2 3 4\n"
      "3: 4 8 x 9\n"  // frame 0 only: the rest stays after the unreadable value
      "6: 300 250 120\n"
      "6: 200\n"
      "  +11 : 1 2 3 4 5\n"      // blanks and a sign before the record number
      "11: 9 9,9\n"              // "9,9" stops after the first 9
      "7              : 64\n");  // the colon as the 16th character
  // The second record 2 replaces only plane and source x, 1 and 2 becoming 3 and 9. Source y and
  // all after it stay from the first.
  EXPECT_EQ(l.sprites[7].plane, 3);
  EXPECT_EQ(l.sprites[7].sourceX, 9);
  EXPECT_EQ(l.sprites[7].sourceY, 3);
  EXPECT_EQ(l.sprites[7].offsetY, 7);
  EXPECT_EQ(l.animations[4][0], 8);
  EXPECT_EQ(l.animations[4][1], 2);
  EXPECT_EQ(l.animations[4][3], 4);
  EXPECT_EQ(l.laneLength, 200);
  EXPECT_EQ(l.judgmentLineOffset, 250);
  EXPECT_EQ(l.keys[0][kKeyNormalChip], 9);
  // The second value of "9 9,9" still counts as 9, since its digits are read up to the comma. The
  // third value is never reached, so the long tail keeps 3.
  EXPECT_EQ(l.keys[0][kKeyLongHead], 9);
  EXPECT_EQ(l.keys[0][kKeyLongTail], 3);
  // With the colon in 16th place the line is still accepted. One blank more and it would be
  // ignored, as in the table of unread lines.
  EXPECT_EQ(l.scrollScale, 64);
}

TEST(SkinReader, NamesAndHugeNumbersStayInsideTheirFields) {
  const std::string longName(100, 'a');
  // The name ends at the blank, so "second" is no part of it. Both numbers lie outside 32 bits and
  // must saturate instead of wrapping round.
  const SkinLayout l = Read("1: 3 " + longName + " second\n6: 99999999999999999999 -99999999999\n");
  // One byte of the field is kept for the terminating zero, hence the size less one.
  EXPECT_EQ(std::string(l.bitmapNames[3]), longName.substr(0, kSkinNameSize - 1));
  EXPECT_EQ(l.laneLength, INT32_MAX);
  EXPECT_EQ(l.judgmentLineOffset, INT32_MIN);
}

TEST(SkinReader, LongLinesReadOnAsAFurtherLine) {
  // 255 characters end a line; what follows is read as the next one.
  const std::string first = "6: 5" + std::string(255 - 4, ' ');
  const SkinLayout l = Read(first + "401: 1 2 3\n");
  // A piece cut off at 255 characters is read although no line feed ends it. Only the unfinished
  // end of the text is dropped.
  EXPECT_EQ(l.laneLength, 5);
  EXPECT_EQ(l.pictures[1].z, 3);
}

TEST(SkinReader, ResetKeepsAnimationsGeometryAndScale) {
  SkinLayout l = Read(
      "1: 2 image\\a.bmp\n2: 5 1 2 3 4 5 6 7\n3: 5 1 2 3 4\n6: 300 250 120\n7: 80\n"
      "10: 1 2\n200: 3 4\n130: 5 6\n300: 1 1\n310: 2 2\n320: 3 3\n410: 1 2 3\n");
  // This second reset meets a filled layout, as when one skin follows another. The first one,
  // inside Read, had only a new layout to work on.
  ResetSkinLayout(&l);
  EXPECT_EQ(l.sprites[5].plane, 0);
  EXPECT_EQ(l.sprites[5].width, 4);  // its other values stay
  EXPECT_EQ(l.pictures[10].z, 0);
  EXPECT_EQ(l.pictures[10].x, 1);
  EXPECT_EQ(l.bitmapNames[2][0], '\0');
  // Only x is set to -1. The y below keeps its 2, so a test for an absent item has to look at x.
  EXPECT_EQ(l.keys[0][kKeyX], -1);
  EXPECT_EQ(l.keys[0][kKeyY], 2);
  EXPECT_EQ(l.octaves[0][kOctaveX], -1);
  EXPECT_EQ(l.wheels[0][kWheelX], -1);
  EXPECT_EQ(l.gaugeX, -1);
  EXPECT_EQ(l.historyX, -1);
  EXPECT_EQ(l.titleX, -1);
  EXPECT_EQ(l.animations[5][2], 3);
  EXPECT_EQ(l.laneLength, 300);
  EXPECT_EQ(l.scrollScale, 80);
}

TEST(SkinReader, TimesForJudgment) {
  const SkinLayout l = Read(
      "13: 0 1 100 0 2 200\n123: 0 1 110 0 2 210\n"
      "210: 0 0\n213: 0 0 333 1 2 3\n"
      "130: 10 10\n135: 0 0 1 120 0 0 2 220\n136: 1\n"
      "145: 0 0 1 130 0 0 2 230\n146: 4\n");
  // In a key's group 3 the times are the third and sixth values; in a wheel's group 5 they are the
  // fourth and eighth. Record 213 gives octave 1 its light time. Record 146 names light group 4
  // for the right wheel, but without a record 140 that wheel's x is still -1.
  const SkinTimes t = SkinTimesOf(l);
  EXPECT_EQ(t.greatFlash[0], 100);
  EXPECT_EQ(t.goodFlash[0], 200);
  EXPECT_EQ(t.greatFlash[11], 110);
  EXPECT_EQ(t.goodFlash[11], 210);
  EXPECT_EQ(t.lightTime[1], 333);
  EXPECT_EQ(t.wheelGreatFlash[0], 120);
  EXPECT_EQ(t.wheelGoodFlash[1], 230);
  EXPECT_EQ(t.wheelLightGroup[0], 1);
  EXPECT_EQ(t.wheelLightGroup[1], -1);  // the right wheel has no record: it lights nothing
}

// ---- loading files ------------------------------------------------------------------------

class SkinFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The working folder is static state shared by all tests in the process, so it has to be saved
    // before it is replaced below.
    previous_ = ResourceFile::WorkingFolder();
    // The test's own name in the path keeps the files of one test from being read by another. The
    // closing slash lets the helpers append relative paths directly.
    folder_ = playtest::ScratchFolder() +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::filesystem::create_directories(folder_ + "skin");
    std::filesystem::create_directories(folder_ + "image");
    ResourceFile::SetWorkingFolder(folder_);
  }
  void TearDown() override { ResourceFile::SetWorkingFolder(previous_); }

  // Binary mode puts the line ends on disk just as the test wrote them. The temporary stream
  // closes at the end of the statement, so the file is complete before a Load follows.
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(folder_ + path, std::ios::binary) << text;
  }
  // One corner pixel is black and the rest has the given colour, so a test that checks the colour
  // must look elsewhere than (0, 0). A failed save ends only this helper, and the calling test
  // runs on.
  void WriteBitmap(const std::string& path, uint32_t rgb) {
    platform::Plane p;
    p.Create(4, 2);
    p.Clear(rgb);
    p.SetPixel(0, 0, 0);
    ASSERT_TRUE(platform::SaveBitmap(p, folder_ + path));
  }
  // Gives an empty string when no log file exists, so a test can compare with "" to show that
  // nothing was logged.
  std::string LogText() {
    std::ifstream in(folder_ + "ErrorLog.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string previous_, folder_;
  // The planes belong to the fixture, and Skin fills them in place. A test can therefore put a
  // bitmap in one before Load and look at what is left of it afterwards.
  std::array<platform::Plane, kSkinPlaneCount> planes_;
};

TEST_F(SkinFiles, LoadsTheBitmapsItNamesWithBlackTransparent) {
  WriteBitmap("image/one.bmp", platform::Rgb(200, 10, 10));
  Write("skin/a.txt", "1: 1 image\\one.bmp\r\n2: 5 1 0 0 4 2 0 0\r\n");
  platform::ErrorLog log(folder_ + "ErrorLog.txt");
  Skin skin(planes_, &log);
  EXPECT_TRUE(skin.Load("skin\\a.txt"));
  EXPECT_STREQ(skin.Layout().bitmapNames[1], "image\\one.bmp");  // no CR left by text mode
  EXPECT_EQ(skin.Layout().sprites[5].width, 4);
  EXPECT_EQ(planes_[1].Width(), 4);
  EXPECT_EQ(planes_[1].Pixel(1, 1), platform::Rgb(200, 10, 10));
  // Black becomes the colour key of the plane. The pixels themselves are not changed by it.
  EXPECT_TRUE(planes_[1].HasColorKey());
  EXPECT_EQ(planes_[1].ColorKey(), 0u);
  EXPECT_EQ(LogText(), "");
}

TEST_F(SkinFiles, TheSameNameTwiceReadsOnce) {
  Write("skin/a.txt", "6: 300 250 120\n");
  Write("skin/b.txt", "7: 50\n");
  Skin skin(planes_, nullptr);
  EXPECT_TRUE(skin.Load("skin\\a.txt"));
  // The file changes under the same name, so a second read would show as 111 instead of 300.
  Write("skin/a.txt", "6: 111 222 333\n");
  EXPECT_FALSE(skin.Load("skin\\a.txt"));
  EXPECT_EQ(skin.Layout().laneLength, 300);
  // Only the last name is remembered, so loading b makes a count as new again.
  EXPECT_TRUE(skin.Load("skin\\b.txt"));
  EXPECT_TRUE(skin.Load("skin\\a.txt"));  // another skin came between: read again
  EXPECT_EQ(skin.Layout().laneLength, 111);
  EXPECT_EQ(skin.Layout().scrollScale, 50);  // carried over from b
}

TEST_F(SkinFiles, AMissingBitmapLeavesItsPlaneEmptyAndLogsTheFile) {
  WriteBitmap("image/one.bmp", platform::Rgb(1, 2, 3));
  Write("image/bad.bmp", "not a bitmap");
  Write("skin/a.txt", "1: 1 image\\one.bmp\n1: 2 image\\gone.bmp\n1: 3 image\\bad.bmp\n");
  planes_[2].Create(8, 8);  // what a previous skin left
  platform::ErrorLog log(folder_ + "ErrorLog.txt");
  Skin skin(planes_, &log);
  // Load reports whether the skin text was read. Bitmaps that fail do not turn the result to
  // false.
  EXPECT_TRUE(skin.Load("skin\\a.txt"));
  EXPECT_FALSE(planes_[1].Empty());
  EXPECT_TRUE(planes_[2].Empty());
  EXPECT_TRUE(planes_[3].Empty());
  const std::string text = LogText();
  // The log holds the name as the skin spells it, backslash included, at the end of its line.
  EXPECT_NE(text.find("image\\gone.bmp\n"), std::string::npos) << text;
  EXPECT_NE(text.find("image\\bad.bmp\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("image\\one.bmp"), std::string::npos) << text;
  // One line for each of the two failures, the absent file and the one that is no bitmap.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

TEST_F(SkinFiles, ASlotWithoutANameKeepsItsPlane) {
  // Slot 4 has no name in this skin. That differs from a named slot whose bitmap fails, which is
  // emptied.
  planes_[4].Create(3, 3);
  Write("skin/a.txt", "6: 1 2 3\n");
  Skin skin(planes_, nullptr);
  skin.Load("skin\\a.txt");
  EXPECT_EQ(planes_[4].Width(), 3);
}

TEST_F(SkinFiles, AMissingSkinLeavesTheResetLayoutAndIsNotTriedAgain) {
  Write("skin/a.txt", "10: 5 6\n200: 1 2\n");
  platform::ErrorLog log(folder_ + "ErrorLog.txt");
  Skin skin(planes_, &log);
  skin.Load("skin\\a.txt");
  EXPECT_EQ(skin.Layout().octaves[0][kOctaveX], 1);
  // The reset comes before the file is opened or found missing, so nothing of skin a's positions
  // survives the failure.
  EXPECT_FALSE(skin.Load("skin\\none.txt"));
  EXPECT_EQ(skin.Layout().octaves[0][kOctaveX], -1);
  EXPECT_EQ(skin.Layout().keys[0][kKeyX], -1);
  EXPECT_NE(LogText().find("skin\\none.txt"), std::string::npos);
  // The file now exists, but the name was remembered when the load failed. The next call returns
  // false without reading it, and x stays -1 instead of becoming 9.
  Write("skin/none.txt", "200: 9 9\n");
  EXPECT_FALSE(skin.Load("skin\\none.txt"));
  EXPECT_EQ(skin.Layout().octaves[0][kOctaveX], -1);
}

}  // namespace
}  // namespace koravi
