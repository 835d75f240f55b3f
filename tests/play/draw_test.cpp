// The play screen on the headless back buffer: frames drawn from a small test skin (solid
// sprites of distinct colours) and probed pixel by pixel.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "platform/image_io.h"
#include "play/play_screen.h"
#include "play/play_screen_layout.h"
#include "play_fixture.h"
#include "resources/resource_file.h"

namespace koravi {
namespace {

using platform::Rgb;

constexpr uint32_t kBlack = 0;
constexpr uint32_t kChipRed = Rgb(255, 0, 0);
constexpr uint32_t kHeadGreen = Rgb(0, 255, 0);
constexpr uint32_t kTailBlue = Rgb(0, 0, 255);
constexpr uint32_t kBodyYellow = Rgb(255, 255, 0);
constexpr uint32_t kHeldHead = Rgb(255, 0, 255);
constexpr uint32_t kHeldTail = Rgb(0, 255, 255);
constexpr uint32_t kHeldBody = Rgb(255, 128, 0);
constexpr uint32_t kFlash = Rgb(200, 100, 40);
constexpr uint32_t kGrey = Rgb(100, 100, 100);
constexpr uint32_t kGaugeLeft = Rgb(10, 200, 10);
constexpr uint32_t kGaugeRight = Rgb(10, 10, 200);
constexpr uint32_t kGreat = Rgb(250, 250, 1);
constexpr uint32_t kGood = Rgb(1, 250, 250);
constexpr uint32_t kMiss = Rgb(250, 1, 250);
constexpr uint32_t kFrame = Rgb(30, 30, 30);
constexpr uint32_t kWheelChip = Rgb(220, 220, 220);

// Column of slot 42 (octave 3, c): top at (100, 20); lane 400 long, judgment line 300 down,
// hidden lane 150; scroll scale 100.
constexpr int32_t kColumnX = 100;
constexpr int32_t kColumnTop = 20;
constexpr int32_t kSlot = 42;

struct SheetRect {
  int32_t x, y, w, h;
  uint32_t rgb;
};
constexpr SheetRect kSheet[] = {
    {0, 0, 16, 8, kChipRed},     {16, 0, 16, 4, kHeadGreen},    {32, 0, 16, 4, kTailBlue},
    {48, 0, 16, 8, kBodyYellow}, {64, 0, 16, 4, kHeldHead},     {80, 0, 16, 4, kHeldTail},
    {96, 0, 16, 8, kHeldBody},   {112, 0, 16, 16, kFlash},      {128, 0, 16, 16, kGrey},
    {0, 20, 50, 10, kGaugeLeft}, {50, 20, 50, 10, kGaugeRight}, {200, 0, 8, 400, kGreat},
    {210, 0, 8, 400, kGood},     {220, 0, 8, 400, kMiss},       {230, 0, 8, 400, kFrame},
    {0, 40, 16, 4, kWheelChip},
};

constexpr const char* kSkin =
    "; a test skin: one sprite per colour\n"
    "1: 1 image\\sheet.bmp\n"
    "2: 1 1 0 0 16 8 0 0\n2: 2 1 16 0 16 4 0 0\n2: 3 1 32 0 16 4 0 0\n2: 4 1 48 0 16 8 0 0\n"
    "2: 5 1 64 0 16 4 0 0\n2: 6 1 80 0 16 4 0 0\n2: 7 1 96 0 16 8 0 0\n"
    "2: 8 1 112 0 16 16 0 0\n2: 9 1 128 0 16 16 0 0\n2: 10 1 0 20 100 10 0 0\n"
    "2: 11 1 200 0 8 400 0 0\n2: 12 1 210 0 8 400 0 0\n2: 13 1 220 0 8 400 0 0\n"
    "2: 14 1 230 0 8 400 0 0\n2: 15 1 0 40 16 4 0 0\n"
    "3: 1 1 1 1 1\n3: 2 2 2 2 2\n3: 3 3 3 3 3\n3: 4 4 4 4 4\n3: 5 5 5 5 5\n3: 6 6 6 6 6\n"
    "3: 7 7 7 7 7\n3: 8 8 8 8 8\n3: 9 15 15 15 15\n"
    "6: 400 300 150\n7: 100\n"
    "230: 100 20\n"
    "10: 0 0\n11: 1 2 3 4 5 6 7 2 3 4 5 6 7\n13: 100 8 100 100 8 100\n"
    "300: 300 450\n301: 10\n310: 600 40\n311: 11 12 13 14\n";

class PlayScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ResourceFile::WorkingFolder();
    folder_ = playtest::ScratchFolder() + "draw_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::filesystem::create_directories(folder_ + "skin");
    std::filesystem::create_directories(folder_ + "image");
    ResourceFile::SetWorkingFolder(folder_);
    platform::Plane sheet;
    sheet.Create(256, 420);
    for (const SheetRect& r : kSheet) sheet.FillRect({r.x, r.y, r.x + r.w, r.y + r.h}, r.rgb);
    ASSERT_TRUE(platform::SaveBitmap(sheet, folder_ + "image/sheet.bmp"));
    SetDefaultSettings(&settings_);
    settings_.guide = settings_.musicTitle = settings_.translucent = false;
    settings_.flash = FlashStyle::kLine;
    settings_.longChip = LongChipStyle::kIntact;
    request_.speedIndex = 1;
    ResetPlayState(state_.get(), 120);
    screen_ = std::make_unique<PlayScreen>(
        PlayScreenParts{hp_.display, hp_.text, &hp_.errorLog, settings_, request_, planes_, font_});
  }
  void TearDown() override { ResourceFile::SetWorkingFolder(previous_); }

  void LoadSkin(const std::string& extraLines = "") {
    std::ofstream(folder_ + "skin/test.txt", std::ios::binary) << kSkin << extraLines;
    screen_->LoadSkin("skin\\test.txt");
  }
  // Returns the chip's number: the index of its marks in chips_.
  int32_t AddChip(int32_t tick, int32_t kind = kChipNormal, int32_t gate = 12,
                  int32_t slot = kSlot) {
    NoteSpec spec;
    spec.kind = kind;
    spec.slot = slot;
    spec.length = spec.gate = gate;
    song_.AddChip(tick, spec);
    song_.IndexEvents();  // the chip chain and numbers, as the compile gives them
    drawingCursor_ = 0;
    // The new chip is the last one: the marks of the others stay as the test set them.
    chips_.drawn.push_back(1);
    chips_.judgment.push_back(kJudgePending);
    chips_.pendingHold.push_back(0);
    chips_.holdMark.push_back(0);
    return song_.ChipTotal() - 1;
  }
  void Draw(int32_t tick) {
    screen_->DrawPlayScreen(song_, *state_, chips_, &drawingCursor_, tick);
  }
  uint32_t At(int32_t x, int32_t y) { return hp_.display.BackBuffer().Pixel(x, y); }
  // The rows of column x from y0 to y1 (inclusive) that show `rgb`.
  int32_t RowsOf(int32_t x, int32_t y0, int32_t y1, uint32_t rgb) {
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y) n += At(x, y) == rgb ? 1 : 0;
    return n;
  }

  std::string previous_, folder_;
  platform::HeadlessPlatform hp_{"/dev/null"};
  Settings settings_{};
  PlayRequest request_;
  std::array<platform::Plane, kSkinPlaneCount> planes_;
  platform::Plane font_;
  std::unique_ptr<PlayState> state_ = std::make_unique<PlayState>();
  CompiledSong song_;
  ChipStates chips_;
  int32_t drawingCursor_ = 0;
  std::unique_ptr<PlayScreen> screen_;
};

// A full-screen backdrop keyed on black replaces the clear: its black pixels still show black,
// never what the back buffer held before. A backdrop that leaves a margin gets the clear.
TEST_F(PlayScreenTest, TheBackdropOrTheClearLeavesNothingOfTheLastFrame) {
  platform::Plane backdrop;
  backdrop.Create(660, 500);
  backdrop.Clear(kGrey);
  backdrop.FillRect({40, 40, 60, 60}, 0);  // a black hole, keyed
  ASSERT_TRUE(platform::SaveBitmap(backdrop, folder_ + "image/back.bmp"));
  struct Case {
    const char* lines;
    int32_t holeX, greyX;  // a pixel of the hole, a grey pixel
    int32_t marginX;       // -1: no margin
  } cases[] = {
      {"1: 2 image\\back.bmp\n2: 20 2 10 10 640 480 0 0\n400: 0 0 20\n", 35, 100, -1},
      {"1: 2 image\\back.bmp\n2: 20 2 0 0 650 490 -10 -10\n400: 0 0 20\n", 35, 100, -1},
      {"1: 2 image\\back.bmp\n2: 20 2 0 0 630 480 0 0\n400: 10 0 20\n", 55, 100, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    screen_ = std::make_unique<PlayScreen>(
        PlayScreenParts{hp_.display, hp_.text, &hp_.errorLog, settings_, request_, planes_, font_});
    LoadSkin(c.lines);
    hp_.display.BackBuffer().Clear(platform::Rgb(1, 2, 3));  // what the last frame left
    Draw(0);
    EXPECT_EQ(At(c.holeX, 45), 0u);
    EXPECT_EQ(At(c.greyX, 200), kGrey);
    if (c.marginX >= 0) {
      EXPECT_EQ(At(c.marginX, 200), 0u);
    }
  }
}

TEST_F(PlayScreenTest, AChipOneBeatAheadAtX2SitsTwoHundredPixelsAboveTheLine) {
  LoadSkin();
  request_.speedIndex = 2;  // x2
  AddChip(kTicksPerBeat);
  Draw(0);
  const int32_t y = kColumnTop + 300 - 200;
  EXPECT_EQ(At(kColumnX, y - 1), kBlack);
  EXPECT_EQ(At(kColumnX, y), kChipRed);
  EXPECT_EQ(At(kColumnX + 15, y + 7), kChipRed);
  EXPECT_EQ(At(kColumnX, y + 8), kBlack);
  EXPECT_EQ(At(kColumnX + 16, y), kBlack);
}

TEST_F(PlayScreenTest, ScrollSpeedsAndAnimationFrames) {
  struct Case {
    int32_t speedIndex;
    int64_t ticks;
    int64_t pixels;
  };
  const Case cases[] = {{0, 48, 50},  {1, 48, 100},  {2, 48, 200}, {3, 48, 300},
                        {4, 48, 400}, {1, -47, -97}, {1, 1, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(PlayScreen::Scroll(PlayScreen::SpeedFactor(c.speedIndex), 100, c.ticks, 96), c.pixels)
        << c.speedIndex << " " << c.ticks;
  const int64_t frames[][2] = {{0, 0}, {5, 0}, {6, 1}, {17, 1}, {18, 2}, {42, 0}, {-7, 0}, {54, 1}};
  for (const auto& f : frames) EXPECT_EQ(PlayScreen::AnimationFrame(f[0]), f[1]) << f[0];
}

TEST_F(PlayScreenTest, TheHiddenLaneCutsChipsBeforeTheyReachTheLine) {
  LoadSkin();
  AddChip(kTicksPerBeat);  // x1: 100 pixels above the line, 200 below the column top
  Draw(0);
  EXPECT_EQ(At(kColumnX, kColumnTop + 200), kChipRed);
  request_.hidden = 1;
  Draw(0);
  EXPECT_EQ(RowsOf(kColumnX, 0, 479, kChipRed), 0);
  // Crossing the hidden lane's end: only the rows above it are shown.
  request_.speedIndex = 2;
  AddChip(37);  // 154 pixels above the line: lane rows 146..153
  Draw(0);
  EXPECT_EQ(RowsOf(kColumnX, kColumnTop + 140, kColumnTop + 160, kChipRed), 4);
  EXPECT_EQ(At(kColumnX, kColumnTop + 149), kChipRed);
  EXPECT_EQ(At(kColumnX, kColumnTop + 150), kBlack);
}

TEST_F(PlayScreenTest, AChipCrossingTheLaneEndIsClipped) {
  LoadSkin();
  request_.speedIndex = 2;
  const int32_t chip = AddChip(200);
  chips_.judgment[chip] = kJudgeMiss;  // a chip that went by unplayed is still drawn
  Draw(223);  // 23 ticks past: 95 pixels below the line, lane rows 395..402
  EXPECT_EQ(RowsOf(kColumnX, 0, 479, kChipRed), 5);
  EXPECT_EQ(At(kColumnX, kColumnTop + 395), kChipRed);
  EXPECT_EQ(At(kColumnX, kColumnTop + 399), kChipRed);
  EXPECT_EQ(At(kColumnX, kColumnTop + 400), kBlack);
  Draw(224);  // 100 pixels below: exactly at the lane's end, nothing left of it
  EXPECT_EQ(RowsOf(kColumnX, 0, 479, kChipRed), 0);
}

TEST_F(PlayScreenTest, LongChipExtendShowsOneBeatUntilPressed) {
  LoadSkin();
  settings_.longChip = LongChipStyle::kExtend;
  const int32_t chip = AddChip(kTicksPerBeat, kChipLong, 4 * kTicksPerBeat);
  Draw(0);
  // Head 100 px above the line, tail one beat further; the body between them.
  EXPECT_EQ(At(kColumnX, kColumnTop + 200), kHeadGreen);
  EXPECT_EQ(At(kColumnX, kColumnTop + 100), kTailBlue);
  EXPECT_EQ(RowsOf(kColumnX, kColumnTop + 104, kColumnTop + 199, kBodyYellow), 96);
  EXPECT_EQ(RowsOf(kColumnX, kColumnTop, kColumnTop + 99, kBlack), 100);

  // Intact: the whole four beats, the tail far above the lane.
  settings_.longChip = LongChipStyle::kIntact;
  Draw(0);
  EXPECT_EQ(RowsOf(kColumnX, kColumnTop, kColumnTop + 199, kBodyYellow), 200);
  EXPECT_EQ(RowsOf(kColumnX, 0, 479, kTailBlue), 0);

  // Pressed on time: the head stays on the line, the rest of its length shows, held colours.
  settings_.longChip = LongChipStyle::kExtend;
  chips_.judgment[chip] = kJudgeHolding;
  chips_.pendingHold[chip] = kJudgeGreat;
  chips_.holdMark[chip] = 0;
  Draw(2 * kTicksPerBeat);
  EXPECT_EQ(At(kColumnX, kColumnTop + 300), kHeldHead);
  EXPECT_EQ(At(kColumnX, kColumnTop), kHeldTail);  // 144 ticks left: at the lane's top
  EXPECT_EQ(RowsOf(kColumnX, kColumnTop + 4, kColumnTop + 299, kHeldBody), 296);
  EXPECT_EQ(RowsOf(kColumnX, 0, 479, kBodyYellow), 0);
}

TEST_F(PlayScreenTest, LongBodiesAreWholeCopiesAndOneCutCopy) {
  LoadSkin();
  AddChip(0, kChipLong, 13);  // 27 pixels at x1
  Draw(-kTicksPerBeat);       // head 100 px above the line (lane row 200), tail at row 173
  EXPECT_EQ(RowsOf(kColumnX, kColumnTop + 177, kColumnTop + 199, kBodyYellow), 23);
  EXPECT_EQ(At(kColumnX, kColumnTop + 173), kTailBlue);
  EXPECT_EQ(At(kColumnX, kColumnTop + 200), kHeadGreen);
  EXPECT_EQ(At(kColumnX, kColumnTop + 204), kBlack);  // the last copy was cut to 3 rows
}

TEST_F(PlayScreenTest, TheGaugeShowsItsRightPartCutByThePercent) {
  LoadSkin();
  struct Case {
    int32_t gauge;
    int32_t firstShownX;  // -1: nothing
  };
  const Case cases[] = {{999, -1}, {-1, -1}, {1000, 399}, {50000, 350}, {100000, 300}};
  for (const Case& c : cases) {
    state_->gauge = c.gauge;
    Draw(0);
    int32_t first = -1;
    for (int32_t x = 300; x < 400 && first < 0; ++x)
      if (At(x, 455) != kBlack) first = x;
    EXPECT_EQ(first, c.firstShownX) << c.gauge;
    if (first >= 0) {
      EXPECT_EQ(At(399, 455), kGaugeRight) << c.gauge;
    }
  }
  state_->gauge = 50000;
  Draw(0);
  EXPECT_EQ(At(350, 450), kGaugeRight);  // the right half, where the right half belongs
  EXPECT_EQ(At(349, 450), kBlack);
}

TEST_F(PlayScreenTest, HistoryRunsStackFromTheBottom) {
  LoadSkin();
  for (int32_t i = 0; i < 30; ++i) state_->judgmentHistory[i] = kJudgeGreat;
  for (int32_t i = 30; i < 40; ++i) state_->judgmentHistory[i] = kJudgeMiss;
  Draw(0);
  // Column x 600, y 40..439: GREAT 120 pixels at the bottom, MISS 40 above, frame above that.
  EXPECT_EQ(RowsOf(600, 40, 439, kGreat), 120);
  EXPECT_EQ(RowsOf(600, 40, 439, kMiss), 40);
  EXPECT_EQ(At(600, 439), kGreat);
  EXPECT_EQ(At(600, 320), kGreat);
  EXPECT_EQ(At(600, 319), kMiss);
  EXPECT_EQ(At(600, 280), kMiss);
  EXPECT_EQ(At(600, 279), kFrame);

  // Skipped entries show no bar; the walk ends at the first empty entry.
  int32_t* h = state_->judgmentHistory;
  std::fill(h, h + kHistoryLength, 0);
  h[0] = kJudgePlayed;
  h[1] = kJudgeGood;
  h[2] = kJudgeGood;
  h[4] = kJudgeGreat;  // after the empty entry 3: not drawn
  Draw(0);
  EXPECT_EQ(At(600, 439), kFrame);
  EXPECT_EQ(RowsOf(600, 40, 439, kGood), 8);
  EXPECT_EQ(At(600, 435), kGood);
  EXPECT_EQ(At(600, 428), kGood);
  EXPECT_EQ(RowsOf(600, 40, 439, kGreat), 0);
}

uint32_t Blend(uint32_t src, uint32_t dst, int32_t frame) {
  auto channel = [&](int shift) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    return std::min<uint32_t>(255, (s * (175 + 16 * frame) + d * (79 - 16 * frame)) / 256);
  };
  return Rgb(channel(16), channel(8), channel(0));
}

TEST_F(PlayScreenTest, FlashesPlayTheirFramesAndBlendWhenTranslucent) {
  // A grey picture under the flash of slot 42 at (100, 120); flash frames 0..3 are sprites
  // 8, 1, 15, 8 so the frame in use shows.
  LoadSkin("400: 100 120 9\n3: 8 8 1 15 8\n");
  EXPECT_EQ(screen_->Times().greatFlash[0], 100);
  LaneState& lane = state_->lanes[kSlot];
  lane.flashKind = 0;
  struct Case {
    int32_t timer;
    uint32_t rgb;
  };
  // Frame = timer * 4 / 100, 3 from 4 on: 100 -> 3, 75 -> 3, 74 -> 2, 30 -> 1, 1 -> 0.
  const Case opaque[] = {{100, kFlash},  {75, kFlash}, {74, kWheelChip},
                         {30, kChipRed}, {1, kFlash},  {0, kGrey}};
  for (const Case& c : opaque) {
    lane.flashTimer = c.timer;
    Draw(0);
    EXPECT_EQ(At(105, 121), c.rgb) << c.timer;
  }

  settings_.translucent = 1;
  lane.flashTimer = 100;  // frame 3: 223 and 31
  Draw(0);
  EXPECT_EQ(At(105, 125), Blend(kFlash, kGrey, 3));
  EXPECT_EQ(At(105, 125), Rgb(186, 99, 46));
  lane.flashTimer = 1;  // frame 0: 175 and 79
  Draw(0);
  EXPECT_EQ(At(105, 125), Blend(kFlash, kGrey, 0));
}

TEST_F(PlayScreenTest, FlashAtTheChipRisesByWhereTheChipWas) {
  LoadSkin();
  LaneState& lane = state_->lanes[kSlot];
  lane.flashTimer = 100;
  lane.lastOffset = 12;  // judged a quarter beat early: 50 px at x1, risen by half of it
  settings_.flash = FlashStyle::kChip;
  Draw(0);
  EXPECT_EQ(At(105, 120 - 25), kFlash);
  EXPECT_EQ(At(105, 120 - 26), kBlack);
  settings_.flash = FlashStyle::kLine;
  Draw(0);
  EXPECT_EQ(At(105, 120), kFlash);
  EXPECT_EQ(At(105, 119), kBlack);
}

TEST_F(PlayScreenTest, TheDrawingCursorPassesChipsThatLeftTheLane) {
  LoadSkin();
  AddChip(0);
  AddChip(kTicksPerBeat);
  AddChip(1000);
  // x1: 144 ticks ahead reach the lane's top, 48 behind its end.
  Draw(kTicksPerBeat + kTicksPerBeat + 1);
  EXPECT_EQ(drawingCursor_, 1) << "the chip at 48 is not out yet";
  Draw(500);
  EXPECT_EQ(drawingCursor_, 2);
  EXPECT_EQ(RowsOf(kColumnX, 0, 479, kChipRed), 0);
  Draw(1000);
  EXPECT_EQ(At(kColumnX, kColumnTop + 300), kChipRed);
}

TEST_F(PlayScreenTest, ChipsThatAreNotDrawn) {
  LoadSkin();
  const int32_t judged = AddChip(kTicksPerBeat);
  chips_.drawn[judged] = 0;
  AddChip(kTicksPerBeat, kChipSecret, 12, 44);
  AddChip(kTicksPerBeat, kChipNormal, 12, 2 * kSlotsPerOctave);       // octave 2 is not shown
  AddChip(kTicksPerBeat, kChipNormal, 12, 3 * kSlotsPerOctave + 13);  // b# has no key
  AddChip(kTicksPerBeat, kChipNormal, 12, kLeftWheel);                // the skin has no wheel
  Draw(0);
  for (int32_t x = 0; x < 640; ++x)
    ASSERT_EQ(RowsOf(x, 0, 479, kChipRed) + RowsOf(x, 0, 479, kWheelChip), 0) << x;
}

TEST_F(PlayScreenTest, WheelChipsUseTheirWheelsColumnAndAnimation) {
  LoadSkin("130: 400 30\n131: 9 0 0\n132: 10 5 0 0 0\n");
  AddChip(kTicksPerBeat, kChipNormal, 12, kLeftWheel);
  Draw(0);
  EXPECT_EQ(At(410, 35 + 200), kWheelChip);
  EXPECT_EQ(At(410, 35 + 199), kBlack);
}

TEST_F(PlayScreenTest, KeyboardLayersInTheirOrder) {
  settings_.guide = 1;
  LoadSkin(
      "231: 0 400 9 0 400 15\n"  // octave 3 bases: grey, then a thin strip over it
      "12: 402 1 404 10\n"       // c pressed: red over the (wider) gauge sprite
      "14: 440 3\n"              // c guide mark: blue at (100, 460)
      "233: 40 400 300 1 2 3\n"  // judgment words red / green / blue at (140, 420)
      "232: 40 402 15\n"         // octave overlay over the word
      "130: 300 400\n132: 0 0 9 1 2\n133: 20 0 15 3 1\n134: 40 0 9\n");
  Draw(0);
  EXPECT_EQ(At(100, 420), kWheelChip);  // base 2 over base 1
  EXPECT_EQ(At(100, 430), kGrey);
  EXPECT_EQ(At(100, 460), kBlack);  // no guide mark
  EXPECT_EQ(At(140, 420), kBlack);  // no light
  EXPECT_EQ(At(140, 422), kWheelChip);
  EXPECT_EQ(At(300, 400), kGrey);  // wheel: layer A, layer B, overlay
  EXPECT_EQ(At(320, 400), kWheelChip);
  EXPECT_EQ(At(340, 400), kGrey);

  state_->lanes[kSlot].down = 1;
  state_->lanes[kSlot].guide = 1;
  state_->judgeLights[3] = {100, 1};
  state_->lanes[kLeftWheelDown].down = 1;
  Draw(0);
  EXPECT_EQ(At(105, 425), kChipRed);    // the first pressed sprite over the second
  EXPECT_EQ(At(120, 425), kGaugeLeft);  // the second where the first does not reach
  EXPECT_EQ(At(100, 460), kTailBlue);   // guide mark
  EXPECT_EQ(At(140, 420), kHeadGreen);  // GOOD word
  EXPECT_EQ(At(140, 422), kWheelChip);  // the overlay over it
  EXPECT_EQ(At(300, 400), kHeadGreen);  // held 101: layer A
  EXPECT_EQ(At(320, 400), kChipRed);    // and layer B
  state_->lanes[kLeftWheelDown].down = 0;
  state_->lanes[kLeftWheelUp].down = 1;
  state_->judgeLights[3].kind = 2;
  settings_.guide = 0;
  Draw(0);
  EXPECT_EQ(At(300, 400), kChipRed);  // held 103
  EXPECT_EQ(At(320, 400), kTailBlue);
  EXPECT_EQ(At(140, 420), kTailBlue);  // MISS word
  EXPECT_EQ(At(100, 460), kBlack);     // Guide off
}

TEST_F(PlayScreenTest, NumbersInTheSmallFont) {
  // Each glyph of the font a colour of its own.
  font_.Create(160, 64);
  auto glyph = [](int32_t i) { return Rgb(10 + 10 * i, 7, 7); };
  for (int32_t d = 0; d < 10; ++d) font_.FillRect({d * 16, 48, d * 16 + 12, 60}, glyph(d));
  font_.FillRect({96, 32, 108, 44}, glyph(10));  // "."
  font_.SetColorKey(0);
  LoadSkin("457: 10 460 1\n462: 200 460 1\n465: 400 460 1\n458: 10 400 0\n");
  state_->score = 15;
  state_->gauge = 77777;  // record 58 is not shown
  song_.endTick = 778;
  Draw(2 * kTicksPerMeasure + 5);
  EXPECT_EQ(At(15, 465), kBlack);  // "      15": blanks leave gaps
  EXPECT_EQ(At(10 + 60 + 5, 465), glyph(1));
  EXPECT_EQ(At(10 + 70 + 5, 465), glyph(5));
  EXPECT_EQ(At(10 + 70 + 12, 465), kBlack);    // 12 pixels of a glyph, 10 apart
  EXPECT_EQ(At(200 + 30 + 5, 465), glyph(3));  // "   3.  5"
  EXPECT_EQ(At(200 + 40 + 5, 465), glyph(10));
  EXPECT_EQ(At(200 + 70 + 5, 465), glyph(5));
  EXPECT_EQ(At(400 + 60 + 5, 465), glyph(5));  // 389 * 100 / 778 = 50
  EXPECT_EQ(At(400 + 70 + 5, 465), glyph(0));
  EXPECT_EQ(At(10 + 70 + 5, 405), kBlack);
  // A negative tick counts as 0; a song without length shows progress 0.
  song_.endTick = 0;
  Draw(-100);
  EXPECT_EQ(At(200 + 30 + 5, 465), glyph(1));  // "   1.  0"
  EXPECT_EQ(At(200 + 70 + 5, 465), glyph(0));
  EXPECT_EQ(At(400 + 70 + 5, 465), glyph(0));
}

TEST_F(PlayScreenTest, TitleAndWordPlates) {
  LoadSkin("320: 200 300\n");
  screen_->BeginPlay("AB");
  // Headless text: 12 x 24 cells drawn as box outlines; the shadow 2 px right and down.
  const platform::Plane& title = screen_->TitlePlate();
  EXPECT_EQ(title.Width(), 24 + 2);
  EXPECT_EQ(title.Height(), 24 + 2);
  EXPECT_EQ(title.Pixel(1, 1), Rgb(255, 255, 255));
  EXPECT_EQ(title.Pixel(24, 10), Rgb(128, 128, 128));  // the last glyph's shadow is kept
  screen_->SetWord("A");
  const platform::Plane& word = screen_->WordPlate();
  EXPECT_EQ(word.Width(), 12 + 2);
  EXPECT_EQ(word.Height(), 24 + 2 + 24 / 3);        // room below the box for the descenders
  EXPECT_EQ(word.Pixel(5, 1), Rgb(0, 0, 31));       // outline from the copy at (1, 0)
  EXPECT_EQ(word.Pixel(5, 2), Rgb(175, 255, 207));  // the text at (1, 1)
  EXPECT_EQ(word.Pixel(1, 5), Rgb(0, 0, 31));       // from the copy at (0, 1)

  Draw(0);
  EXPECT_EQ(At(201, 301), kBlack);  // MusicTitle off: no plates
  const PlayScreenLayout& at = kPlayScreenLayout;
  EXPECT_EQ(At(at.wordPlateX - 2, at.wordPlateY + 1), kBlack);
  settings_.musicTitle = 1;
  Draw(0);
  EXPECT_EQ(At(201, 301), Rgb(255, 255, 255));
  // Centred: x = wordPlateX - 14 / 2.
  EXPECT_EQ(At(at.wordPlateX - 7 + 5, at.wordPlateY + 1), Rgb(0, 0, 31));
  EXPECT_EQ(At(at.wordPlateX - 7 + 5, at.wordPlateY + 2), Rgb(175, 255, 207));

  screen_->BeginPlay("AB");  // a new play empties the word plate
  EXPECT_TRUE(screen_->WordPlate().Empty());
  screen_->SetWord("");
  EXPECT_TRUE(screen_->WordPlate().Empty());

  // A new play's shorter title leaves nothing of the longer one on the screen.
  Draw(0);
  EXPECT_EQ(At(200 + 17, 301), Rgb(255, 255, 255));  // the top of B's box
  screen_->BeginPlay("A");
  Draw(0);
  EXPECT_EQ(At(200 + 17, 301), kBlack);
  EXPECT_EQ(At(201, 301), Rgb(255, 255, 255));
}

// VIEW MODE says what its keys do in a line under the keyboard; the other modes do not.
TEST_F(PlayScreenTest, ViewModeShowsItsKeysUnderTheKeyboard) {
  LoadSkin();
  for (int32_t mode : {kModeNormal, kModeAutoPlay, kModeView}) {
    SCOPED_TRACE(mode);
    request_.mode = mode;
    screen_->BeginPlay("AB");
    const platform::Plane& help = screen_->ViewHelpPlate();
    ASSERT_EQ(help.Empty(), mode != kModeView);
    Draw(0);
    // Headless text: cells of 6 x 12 from the help's place; "V" is the first glyph.
    const PlayScreenLayout& at = kPlayScreenLayout;
    const bool shown = At(at.viewHelpX + 1, at.viewHelpY + 1) == Rgb(255, 255, 128);
    EXPECT_EQ(shown, mode == kModeView);
    if (mode == kModeView) {
      EXPECT_LE(at.viewHelpX + help.Width(), 640);
      EXPECT_LE(at.viewHelpY + help.Height(), 480);
    }
  }
}

// Numbers at the ends of 32 bits everywhere: the frame is drawn without faults or hangs.
TEST_F(PlayScreenTest, HostileSkinNumbersDrawNothingHarmful) {
  const char* skins[] = {
      "6: 2147483647 -2147483648 2147483647\n7: 2147483647\n2: 4 1 48 0 16 1 0 0\n",
      "6: 2147483647 2147483647 2147483647\n7: 1\n2: 4 1 48 0 16 1 -2147483648 2147483647\n"
      "230: 2147483647 -2147483648\n10: 2147483647 2147483647\n",
      "6: 400 300 150\n7: -100\n13: 0 8 -1 0 8 -1\n",
      "6: 400 300 150\n7: 0\n2: 1 1 2147483647 2147483647 2147483647 -2147483648 -1 -1\n"
      "300: 0 0\n301: 1\n310: 0 0\n311: 1 1 1 1\n"
      "2: 10 1 -2147483648 -2147483648 2147483647 2147483647 0 0\n",
  };
  AddChip(10, kChipLong, 2147483000);
  AddChip(20, kChipIlong, 96);
  AddChip(30);
  for (int32_t i = 0; i < kHistoryLength; ++i) state_->judgmentHistory[i] = i % 2 ? 8 : 2;
  state_->gauge = 100000;
  LaneState& lane = state_->lanes[kSlot];
  lane.flashTimer = 2147483647;
  lane.lastOffset = -2147483647;
  settings_.flash = FlashStyle::kChip;
  settings_.translucent = settings_.guide = settings_.musicTitle = true;
  request_.speedIndex = 4;
  int32_t n = 0;
  for (const char* extra : skins) {
    std::ofstream(folder_ + "skin/hostile" + std::to_string(n) + ".txt", std::ios::binary)
        << kSkin << extra;
    screen_->LoadSkin(("skin\\hostile" + std::to_string(n++) + ".txt").c_str());
    for (int32_t tick : {-2147483647 - 1, -1, 0, 15, 2147483647}) Draw(tick);
    // Without a positive scroll scale nothing scrolls: no chip is drawn at all.
    if (n > 2) {
      drawingCursor_ = 0;
      Draw(10);
      EXPECT_EQ(RowsOf(kColumnX, 0, 479, kChipRed), 0) << n;
    }
  }
}

}  // namespace
}  // namespace koravi
