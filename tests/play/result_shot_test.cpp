// koravi-play's result shot: after AUTO PLAY of a demo song the frame that ends the count-up
// is the result screen drawn from the default artwork; after VIEW MODE there is none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "play_rig.h"
#include "resources/resource_file.h"
#include "result_shot.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
using platform::Plane;

const std::string kSong = std::string(KORAVI_SOURCE_DIR) + "/content/songs/mary_lamb/mary_lamb.pms";

playrig::RigOptions AutoPlayWithResultShot(const std::string& png) {
  playrig::RigOptions o;
  SetDefaultSettings(&o.settings);
  o.scriptPath = kSong;
  o.mode = kModeAutoPlay;
  o.useSynth = false;
  o.resultShot = png;
  o.gameFolder = KORAVI_GAME_DIR;  // the generated default artwork
  return o;
}

// The 16 x 20 digit cell at (x, y) of the frame equals digit d of the labels image.
bool DigitAt(const Plane& frame, const Plane& letters, int32_t x, int32_t y, int32_t d) {
  for (int32_t dy = 0; dy < 20; ++dy)
    for (int32_t dx = 0; dx < 16; ++dx)
      if (frame.Pixel(x + dx, y + dy) !=
          letters.Pixel(80 + 16 * (d % 5) + dx, (d < 5 ? 0 : 32) + dy))
        return false;
  return true;
}

TEST(ResultShot, AutoPlayShowsTheCountedUpResultWithTheDefaultArt) {
  const fs::path png =
      fs::temp_directory_path() / ("koravi_result_" + std::to_string(::getpid()) + ".png");
  fs::remove(png);
  const playrig::RigResult r = playrig::RunPlay(AutoPlayWithResultShot(png.string()));
  ASSERT_EQ(r.compileOutcome, 0);
  EXPECT_TRUE(r.resultShotSaved);
  EXPECT_TRUE(r.resultImageMissing.empty()) << r.resultImageMissing;
  EXPECT_GT(fs::file_size(png), 1000u);
  fs::remove(png);

  playrig::ResultImages images;
  std::string missing;
  const std::string previous = ResourceFile::WorkingFolder();
  ResourceFile::SetWorkingFolder(KORAVI_GAME_DIR);
  ASSERT_TRUE(playrig::LoadResultImages(&images, &missing)) << missing;
  ResourceFile::SetWorkingFolder(previous);
  const Plane& f = r.resultFrame;
  ASSERT_EQ(f.Width(), 640);
  // The cleared banner wherever it is not transparent.
  int32_t opaque = 0;
  for (int32_t y = 0; y < 52; ++y)
    for (int32_t x = 0; x < 420; ++x) {
      const uint32_t p = images.objects.Pixel(x, 310 + y);
      if (p == 0) continue;
      ++opaque;
      ASSERT_EQ(f.Pixel(110 + x, 125 + y), p) << x << ", " << y;
    }
  EXPECT_GT(opaque, 2000);
  // The GREAT count in full ("%7d": the last two of seven cells) and a best of 0.
  ASSERT_EQ(r.state.greatCount, 26);
  EXPECT_TRUE(DigitAt(f, images.letters, 200 + 16 * 5, 240, 2));
  EXPECT_TRUE(DigitAt(f, images.letters, 200 + 16 * 6, 240, 6));
  EXPECT_TRUE(DigitAt(f, images.letters, 360 + 16 * 6, 240, 0));
  EXPECT_EQ(r.outcome.answer, AfterResult::kSongMenu);  // left by the tool after the shot
}

TEST(ResultShot, NoResultScreenAfterViewMode) {
  playrig::RigOptions o = AutoPlayWithResultShot("/nonexistent/never.png");
  o.mode = kModeView;
  o.limitMs = 2000;
  const playrig::RigResult r = playrig::RunPlay(o);
  EXPECT_FALSE(r.resultShotSaved);
  EXPECT_TRUE(r.resultFrame.Empty());
}

}  // namespace
}  // namespace koravi
