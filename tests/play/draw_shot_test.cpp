// Shots of whole plays: the rig draws the real play screen from a game folder's skins, with
// the scroll speed and hidden options of the request; a missing bitmap is logged and the
// play runs on; the title in box glyphs or the game's fonts; koravi-play's --speed, --hidden and
// --game.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/image_io.h"
#include "play_fixture.h"

namespace koravi::playtest {
namespace {

using platform::Rgb;

constexpr uint32_t kChipRed = Rgb(255, 0, 0);

// A game folder whose def2oct skin shows octave 3's c at (100, 20) with a 16 x 8 red chip;
// lane 400, judgment line 300, hidden lane 150, scroll scale 100. `extra` is appended.
std::string GameFolder(const std::string& name, const std::string& extra = "") {
  const std::string folder = ScratchFolder() + name + "/";
  std::filesystem::create_directories(folder + "skin");
  std::filesystem::create_directories(folder + "image");
  platform::Plane sheet;
  sheet.Create(32, 32);
  sheet.FillRect({0, 0, 16, 8}, kChipRed);
  if (!platform::SaveBitmap(sheet, folder + "image/sheet.bmp")) ADD_FAILURE() << folder;
  std::ofstream(folder + "skin/def2oct.txt", std::ios::binary)
      << "1: 1 image\\sheet.bmp\n2: 1 1 0 0 16 8 0 0\n3: 1 1 1 1 1\n6: 400 300 150\n7: 100\n"
         "230: 100 20\n10: 0 0\n11: 1\n"
      << extra;
  return folder;
}

int32_t RedRows(const platform::Plane& frame) {
  int32_t n = 0;
  for (int32_t y = 0; y < frame.Height(); ++y) n += frame.Pixel(100, y) == kChipRed ? 1 : 0;
  return n;
}

int32_t FirstRedRow(const platform::Plane& frame) {
  for (int32_t y = 0; y < frame.Height(); ++y)
    if (frame.Pixel(100, y) == kChipRed) return y;
  return -1;
}

// The chip at 0 ms, shot half a second (one beat at 120 BPM) before it.
playrig::RigResult ShootOneBeatAhead(const std::string& folder, int32_t speedIndex, int32_t hidden,
                                     const std::string& errorLog = "/dev/null") {
  playrig::RigOptions o =
      Options(WriteScript("shot_chip", Script("#blank 1000\n", "o3 c4")), kModeAutoPlay);
  o.frameMs = 5;  // the shot's -500 is still a frame of its own
  o.drawScreen = true;
  o.gameFolder = folder;
  o.errorLogPath = errorLog;
  o.request.speedIndex = speedIndex;
  o.request.hidden = hidden;
  o.shots.push_back({-500, folder + "shot.png"});
  return playrig::RunPlay(o);
}

TEST(PlayShots, TheRigDrawsTheSkinWithTheRequestsSpeedAndHiddenLane) {
  const std::string folder = GameFolder("shot_speed");
  struct Case {
    int32_t speedIndex, hidden;
    int32_t firstRow;  // -1: not shown
  };
  const Case cases[] = {{1, 0, 20 + 300 - 100},
                        {2, 0, 20 + 300 - 200},
                        {0, 0, 20 + 300 - 50},
                        {1, 1, -1},
                        {2, 1, 20 + 100}};
  for (const Case& c : cases) {
    const playrig::RigResult r = ShootOneBeatAhead(folder, c.speedIndex, c.hidden);
    ASSERT_EQ(r.shotsSaved, 1);
    EXPECT_EQ(r.ended, "song");
    EXPECT_EQ(FirstRedRow(r.lastShot), c.firstRow) << c.speedIndex << " " << c.hidden;
    if (c.firstRow >= 0) {
      EXPECT_EQ(RedRows(r.lastShot), 8);
    }
  }
}

TEST(PlayShots, AMissingBitmapIsLoggedAndThePlayRunsOn) {
  const std::string folder =
      GameFolder("shot_missing", "1: 2 image\\missing.bmp\n2: 2 2 0 0 16 16 0 0\n400: 0 0 2\n");
  const std::string log = folder + "ErrorLog.txt";
  const playrig::RigResult r = ShootOneBeatAhead(folder, 1, 0, log);
  EXPECT_EQ(r.ended, "song");
  EXPECT_EQ(r.state.greatCount, 1);
  EXPECT_EQ(FirstRedRow(r.lastShot), 20 + 200);  // the rest of the skin is drawn
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("image\\missing.bmp"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("sheet.bmp"), std::string::npos) << text.str();
}

// Pixels of the title plate's band (the skin puts the plate at 0, 400) that are not black.
int32_t LitPixelsOfTheTitle(const platform::Plane& frame) {
  int32_t n = 0;
  for (int32_t y = 400; y < 440; ++y)
    for (int32_t x = 0; x < 320; ++x) n += frame.Pixel(x, y) != 0 ? 1 : 0;
  return n;
}

platform::Plane ShootTheTitle(const std::string& folder, playrig::RigOptions::Text text) {
  playrig::RigOptions o = Options(
      WriteScript("shot_title", Script("#blank 1000\n#title Moonlight\n", "o3 c4")), kModeAutoPlay);
  o.frameMs = 5;
  o.drawScreen = true;
  o.gameFolder = folder;
  o.text = text;
  o.shots.push_back({-500, folder + "title.png"});
  playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_EQ(r.shotsSaved, 1);
  return std::move(r.lastShot);
}

bool SamePixels(const platform::Plane& a, const platform::Plane& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

// The box glyphs are the rig's default and draw the same frame every time; the fonts draw
// other pixels of the same plate where the rig has them.
TEST(PlayShots, TheTitleIsDrawnInBoxGlyphsOrInTheGamesFonts) {
  const std::string folder = GameFolder("shot_title", "320: 0 400\n");
  EXPECT_EQ(playrig::RigOptions{}.text, playrig::RigOptions::Text::kBoxes);
  const platform::Plane boxes = ShootTheTitle(folder, playrig::RigOptions::Text::kBoxes);
  EXPECT_GT(LitPixelsOfTheTitle(boxes), 0);
  EXPECT_TRUE(SamePixels(boxes, ShootTheTitle(folder, playrig::RigOptions::Text::kBoxes)));
  const platform::Plane fonts = ShootTheTitle(folder, playrig::RigOptions::Text::kFonts);
  EXPECT_GT(LitPixelsOfTheTitle(fonts), 0);
  if (playrig::FontTextAvailable()) {
    EXPECT_FALSE(SamePixels(boxes, fonts));
  } else {
    EXPECT_TRUE(SamePixels(boxes, fonts));
  }
}

int RunTool(const std::string& args) {
  const std::string command =
      std::string(KORAVI_PLAY_TOOL) + " " + args + " > /dev/null 2> /dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlayShots, ToolTakesSpeedHiddenAndTheGameFolder) {
  const std::string folder = GameFolder("shot_tool");
  const std::string script = WriteScript("shot_tool", Script("#blank 1000\n", "o3 c4"));
  const std::string png = folder + "tool.png";
  EXPECT_EQ(RunTool("--mode auto --frame 5 --speed 4 --hidden --game " + folder +
                    " --shot -500:" + png + " " + script),
            0);
  EXPECT_TRUE(std::filesystem::exists(png));
  EXPECT_EQ(RunTool("--speed 5 " + script), 2);
  EXPECT_EQ(RunTool("--speed -1 " + script), 2);
  EXPECT_EQ(RunTool("--speed " + script), 2);
}

}  // namespace
}  // namespace koravi::playtest
