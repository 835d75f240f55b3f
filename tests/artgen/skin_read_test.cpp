// The game reads the default skins as the generator wrote them: every record of both skin
// texts, read by the play's skin reader, gives the values the generator built, and the flash
// and light times judgment takes from them are the skin's.
#include <gtest/gtest.h>

#include "art_skin.h"
#include "artwork.h"
#include "play/skin.h"

namespace koravi {
namespace {

using artgen::DefaultSkin;

// Builds the default skins once and shares them between the suite's tests. The fonts come up
// before the skins are built and go down only after the skins are deleted.
class SkinReadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // A failure here returns before skins_ is set. It stays null, and deleting null in the
    // teardown does nothing.
    ASSERT_TRUE(artgen::InitFonts(&error)) << error;
    skins_ = new std::vector<DefaultSkin>(artgen::BuildDefaultSkins());
  }
  static void TearDownTestSuite() {
    delete skins_;
    artgen::ShutdownFonts();
  }
  // Static because gtest makes a new fixture object for each test. The suite owns the vector
  // through this pointer, from SetUpTestSuite to TearDownTestSuite.
  static std::vector<DefaultSkin>* skins_;
};
std::vector<DefaultSkin>* SkinReadTest::skins_ = nullptr;

// N is deduced from `built`, while `game` is a bare pointer with no length of its own, so the
// caller must pass a record of at least N values.
template <size_t N>
void ExpectFields(const int32_t* game, const std::array<int32_t, N>& built,
                  const std::string& what) {
  for (size_t i = 0; i < N; ++i) EXPECT_EQ(game[i], built[i]) << what << " value " << i;
}

TEST_F(SkinReadTest, GameReaderGivesEveryRecordTheGeneratorBuilt) {
  // Checked first, and fatally, because the loop below would pass without comparing anything if
  // the list were empty.
  ASSERT_EQ(skins_->size(), 2u);
  for (const DefaultSkin& skin : *skins_) {
    SCOPED_TRACE(skin.file);
    SkinLayout game;
    // Each skin is read into its own freshly reset layout, so nothing read from the first can make
    // the second pass.
    ResetSkinLayout(&game);
    ReadSkinText(&game, skin.text);
    const artgen::SkinData& d = skin.data;
    for (int i = 0; i < kSkinPlaneCount; ++i) EXPECT_EQ(game.bitmapNames[i], d.bitmaps[i]);
    for (int n = 0; n < kSpriteCount; ++n) {
      const SkinSprite& g = game.sprites[n];
      const artgen::SkinSprite& b = d.sprites[n];
      EXPECT_EQ(g.plane, b.plane) << "sprite " << n;
      // A sprite on plane 0 is compared by its plane alone; its rectangle and offsets are not
      // looked at.
      if (b.plane == 0) continue;
      EXPECT_EQ(
          (std::array<int32_t, 6>{g.sourceX, g.sourceY, g.width, g.height, g.offsetX, g.offsetY}),
          (std::array<int32_t, 6>{b.sx, b.sy, b.w, b.h, b.dx, b.dy}))
          << "sprite " << n;
    }
    for (int a = 0; a < kAnimationCount; ++a)
      ExpectFields(game.animations[a], d.animations[a], "animation " + std::to_string(a));
    EXPECT_EQ(game.laneLength, d.laneLength);
    EXPECT_EQ(game.judgmentLineOffset, d.lineOffset);
    EXPECT_EQ(game.hiddenLaneLength, d.hiddenLength);
    EXPECT_EQ(game.scrollScale, d.scrollScale);
    for (int s = 0; s < kSkinKeyCount; ++s) {
      const artgen::SkinKey& k = d.keys[s];
      // The generator keeps a key as named groups, the game as one flat row. The groups must be
      // appended in the row's order: x and y take 0 and 1, the chip values start at 2. Slots left
      // unfilled would be compared as 0.
      std::array<int32_t, kKeyFieldCount> built{};
      size_t i = 0;
      for (int32_t v : {k.x, k.y}) built[i++] = v;
      for (int32_t v : k.chip) built[i++] = v;
      for (int32_t v : k.pressed) built[i++] = v;
      for (int32_t v : k.flash) built[i++] = v;
      for (int32_t v : k.guide) built[i++] = v;
      ExpectFields(game.keys[s], built, "key " + std::to_string(s));
    }
    for (int o = 0; o < kJudgeLightCount; ++o) {
      const artgen::SkinOctave& g = d.octaves[o];
      // The x is compared before the skip, so an octave the generator leaves out with -1 must read
      // back as -1 too; its other fields are not compared.
      EXPECT_EQ(game.octaves[o][kOctaveX], g.x) << "octave " << o;
      if (g.x == -1) continue;
      std::array<int32_t, kOctaveFieldCount> built{};
      size_t i = 0;
      for (int32_t v : {g.x, g.y}) built[i++] = v;
      for (int32_t v : g.base) built[i++] = v;
      for (int32_t v : g.overlay) built[i++] = v;
      for (int32_t v : g.word) built[i++] = v;
      ExpectFields(game.octaves[o], built, "octave " + std::to_string(o));
    }
    for (int w = 0; w < kWheelCount; ++w) {
      const artgen::SkinWheel& h = d.wheels[w];
      std::array<int32_t, kWheelFieldCount> built{};
      size_t i = 0;
      for (int32_t v : {h.x, h.y}) built[i++] = v;
      for (int32_t v : h.chip) built[i++] = v;
      for (int32_t v : h.layerA) built[i++] = v;
      for (int32_t v : h.layerB) built[i++] = v;
      for (int32_t v : h.overlay) built[i++] = v;
      for (int32_t v : h.flash) built[i++] = v;
      // The light group is a single value and closes the row, after the flash values.
      built[i++] = h.lightGroup;
      ExpectFields(game.wheels[w], built, "wheel " + std::to_string(w));
    }
    EXPECT_EQ((std::array<int32_t, 3>{game.gaugeX, game.gaugeY, game.gaugeSprite}),
              (std::array<int32_t, 3>{d.gaugeX, d.gaugeY, d.gaugeSprite}));
    // The generator's history array is ordered great, good, miss, frame.
    EXPECT_EQ((std::array<int32_t, 6>{game.historyX, game.historyY, game.historyGreat,
                                      game.historyGood, game.historyMiss, game.historyFrame}),
              (std::array<int32_t, 6>{d.historyX, d.historyY, d.history[0], d.history[1],
                                      d.history[2], d.history[3]}));
    EXPECT_EQ(game.titleX, d.titleX);
    EXPECT_EQ(game.titleY, d.titleY);
    for (int k = 0; k < kPictureCount; ++k)
      EXPECT_EQ(
          (std::array<int32_t, 3>{game.pictures[k].x, game.pictures[k].y, game.pictures[k].z}),
          d.pictures[k])
          << "picture " << k;

    // Judgment's times: every key and wheel flashes, every shown octave lights its word.
    const SkinTimes times = SkinTimesOf(game);
    // The expected times come from the generator's data, not from the layout just read, so reader
    // and SkinTimesOf are checked together. In a key's flash values the great time is at index 2
    // and the good time at 5.
    for (int s = 0; s < kSkinKeyCount; ++s) {
      EXPECT_EQ(times.greatFlash[s], d.keys[s].flash[2]);
      EXPECT_EQ(times.goodFlash[s], d.keys[s].flash[5]);
    }
    // A wheel's flash times sit at 3 and 7, four apart where a key's are three apart.
    for (int w = 0; w < kWheelCount; ++w) {
      EXPECT_EQ(times.wheelGreatFlash[w], d.wheels[w].flash[3]);
      EXPECT_EQ(times.wheelGoodFlash[w], d.wheels[w].flash[7]);
      EXPECT_EQ(times.wheelLightGroup[w], d.wheels[w].lightGroup);
    }
    for (int o = 0; o < kJudgeLightCount; ++o) {
      if (d.octaves[o].x == -1) continue;
      EXPECT_EQ(times.lightTime[o], d.octaves[o].word[2]);
    }
  }
}

}  // namespace
}  // namespace koravi
