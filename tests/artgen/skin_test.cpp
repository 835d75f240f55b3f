// The default skins as the game finds them: the generator's skin texts and bitmaps, read back
// from the files it writes. Every record that drawing uses names defined sprites and
// animations, every sprite lies inside its bitmap and shows something, everything lands on
// the 640 x 480 screen where it belongs, and the play field's parts do not collide.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "art_skin.h"
#include "artwork.h"
#include "platform/image_io.h"

namespace koravi::artgen {
namespace {

using platform::Plane;

// A rectangle with exclusive right and bottom edges, so x1 - x0 is the width and neighbours may
// share an edge value.
struct Box {
  int x0, y0, x1, y1;  // x1, y1 exclusive
  // Equal edges count as inside: a box covering exactly the whole screen still passes.
  bool Inside(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
  // Strict comparisons let boxes touch: 0 to 10 and 10 to 20 share no pixel, and 10 < 10 is false,
  // so they do not overlap.
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
const Box kScreen{0, 0, 640, 480};

// The expectations stream boxes into their failure messages, which needs this operator.
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
}

// One skin as read back. The planes and bitDepth vectors are indexed by the same slot numbers as
// data.bitmaps; a slot without a bitmap name keeps an empty plane and depth 0.
struct LoadedSkin {
  std::string file;
  std::string text;
  SkinData data;
  std::vector<Plane> planes = std::vector<Plane>(kSkinBitmaps);
  std::vector<int> bitDepth = std::vector<int>(kSkinBitmaps, 0);
};

// The folder and the fonts are set up once for the suite, while SetUp reads the skin named by the
// parameter afresh for each test, so no test sees data changed by another.
class SkinTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Both skins are read from what the generator wrote during the build.
  static void SetUpTestSuite() {
    dir_ = KORAVI_ARTGEN_OUT;
    std::string error;
    ASSERT_TRUE(InitFonts(&error)) << error;
  }
  static void TearDownTestSuite() { ShutdownFonts(); }

  // A file that cannot be opened yields an empty string instead of an error, so callers check the
  // size of what they get. Binary mode keeps the bitmap bytes unchanged.
  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The text is read first because it names the bitmaps to load. The ASSERTs are fatal, so when
  // loading fails the test body does not run on a half-loaded skin.
  void SetUp() override {
    s_.file = GetParam();
    s_.text = ReadFile(dir_ / "skin" / s_.file);
    ASSERT_FALSE(s_.text.empty()) << s_.file;
    ReadSkinText(s_.text, &s_.data);
    for (int slot = 1; slot < kSkinBitmaps; ++slot) {
      const std::string& name = s_.data.bitmaps[slot];
      if (name.empty()) continue;
      // Names in the skin text use a backslash. The check guarantees the five-character prefix
      // that substr(5) then cuts off, so that the path can be joined in the platform's own way.
      ASSERT_EQ(name.rfind("skin\\", 0), 0u) << name << " should lie in the skin folder";
      const std::string bytes = ReadFile(dir_ / "skin" / name.substr(5));
      // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together.
      // Requiring more than that also makes the read of byte 28 valid.
      ASSERT_GT(bytes.size(), 54u) << name;
      // The bit count sits 14 bytes into the info header, at 14 + 14 = 28. Its low byte is enough,
      // as BMP depths do not exceed 32.
      s_.bitDepth[slot] = static_cast<uint8_t>(bytes[28]);
      ASSERT_TRUE(platform::DecodeBitmap(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size(), &s_.planes[slot]))
          << name;
      s_.planes[slot].SetColorKey(0);
    }
  }

  // The index is not checked here; Defined() is the range test for numbers that come from a
  // record.
  const SkinSprite& Sprite(int n) const { return s_.data.sprites[n]; }
  // Where sprite n lands when drawn at (x, y).
  Box Drawn(int n, int x, int y) const {
    // The sprite's own offset is added to the drawing position: dx = -2 and w = 12 drawn at x =
    // 100 cover 98 up to, but not including, 110.
    const SkinSprite& s = Sprite(n);
    return {x + s.dx, y + s.dy, x + s.dx + s.w, y + s.dy + s.h};
  }
  // Counts the sprite's pixels that are not colour 0, the see-through colour. The sheet test wants
  // more than an eighth of the area: a 12 x 12 sprite needs at least 19, since 144 / 8 = 18.
  int Ink(int n) const {
    const SkinSprite& s = Sprite(n);
    const Plane& p = s_.planes[s.plane];
    int ink = 0;
    for (int y = s.sy; y < s.sy + s.h; ++y)
      for (int x = s.sx; x < s.sx + s.w; ++x) ink += p.Pixel(x, y) != 0;
    return ink;
  }
  // The range test on n comes first, so the short circuit keeps Sprite(n) from indexing outside
  // the table. Number 0 and plane 0 both mean "none".
  bool Defined(int n) const {
    return n > 0 && n < kSkinSprites && Sprite(n).plane >= 1 && Sprite(n).plane < kSkinBitmaps &&
           !s_.data.bitmaps[Sprite(n).plane].empty();
  }
  // An animation counts as defined only if each of its frames is a defined sprite; one bad frame
  // fails it.
  bool AnimationDefined(int a) const {
    if (a <= 0 || a >= kSkinAnimations) return false;
    for (int f : s_.data.animations[a])
      if (!Defined(f)) return false;
    return true;
  }
  // An x of -1 marks an octave the skin does not show. The result is in ascending order, so
  // front() and back() are the lowest and highest shown octaves.
  std::vector<int> ShownOctaves() const {
    std::vector<int> v;
    for (int o = 0; o < kSkinOctaves; ++o)
      if (s_.data.octaves[o].x != -1) v.push_back(o);
    return v;
  }
  // The lane band of a column whose top is (x, y), `w` wide.
  Box Band(int x, int y, int w) const { return {x, y, x + w, y + s_.data.laneLength}; }
  // Semitones counted from C: 1, 3, 6, 8 and 10 are the sharps.
  static bool Black(int s) { return s == 1 || s == 3 || s == 6 || s == 8 || s == 10; }

  // Every sprite and animation number that drawing takes from the records, with what uses it.
  std::vector<std::pair<int, std::string>> UsedSprites() const {
    const SkinData& d = s_.data;
    std::vector<std::pair<int, std::string>> v;
    // A picture record with sprite 0 is unused and skipped. The number records that follow are
    // left out here; the HUD test looks at them.
    for (int k = 0; k < kFirstNumberRecord; ++k)
      if (d.pictures[k][2]) v.push_back({d.pictures[k][2], "picture " + std::to_string(k)});
    for (int o : ShownOctaves()) {
      const SkinOctave& g = d.octaves[o];
      const std::string name = "octave " + std::to_string(o);
      // The base record is two groups of x, y and sprite: the lane picture in 0 to 2 and the
      // second picture in 3 to 5.
      for (int i : {g.base[2], g.base[5]}) v.push_back({i, name + " base"});
      v.push_back({g.overlay[2], name + " overlay"});
      for (int i = 3; i < 6; ++i) v.push_back({g.word[i], name + " word"});
    }
    for (int s = 0; s < kSkinKeys; ++s) {
      const SkinKey& k = d.keys[s];
      const std::string name = "key " + std::to_string(s);
      // Pressed and guide records are pairs of a vertical offset and a sprite, so the sprites sit
      // at the odd indices.
      v.push_back({k.pressed[1], name + " pressed"});
      v.push_back({k.pressed[3], name + " pressed 2"});
      v.push_back({k.guide[1], name + " guide"});
    }
    for (int w = 0; w < kSkinWheels; ++w) {
      const SkinWheel& h = d.wheels[w];
      const std::string name = "wheel " + std::to_string(w);
      // Entries 0 and 1 of a layer are its position; 2 to 4 are its sprites.
      for (int i = 2; i < 5; ++i) {
        v.push_back({h.layerA[i], name + " layer A"});
        v.push_back({h.layerB[i], name + " layer B"});
      }
      v.push_back({h.overlay[2], name + " overlay"});
    }
    v.push_back({d.gaugeSprite, "gauge"});
    for (int i = 0; i < 4; ++i) v.push_back({d.history[i], "history"});
    return v;
  }
  std::vector<std::pair<int, std::string>> UsedAnimations() const {
    const SkinData& d = s_.data;
    std::vector<std::pair<int, std::string>> v;
    for (int s = 0; s < kSkinKeys; ++s) {
      const SkinKey& k = d.keys[s];
      for (int i = 0; i < 13; ++i)
        v.push_back({k.chip[i], "key " + std::to_string(s) + " chip " + std::to_string(i)});
      // Key flashes come in groups of three with the animation second, hence 1 and 4. Wheel
      // flashes come in groups of four with the animation third, hence 2 and 6.
      v.push_back({k.flash[1], "key " + std::to_string(s) + " GREAT flash"});
      v.push_back({k.flash[4], "key " + std::to_string(s) + " GOOD flash"});
    }
    for (int w = 0; w < kSkinWheels; ++w) {
      for (int a : d.wheels[w].chip) v.push_back({a, "wheel " + std::to_string(w) + " chip"});
      v.push_back({d.wheels[w].flash[2], "wheel GREAT flash"});
      v.push_back({d.wheels[w].flash[6], "wheel GOOD flash"});
    }
    return v;
  }

  static std::filesystem::path dir_;
  LoadedSkin s_;
};
std::filesystem::path SkinTest::dir_;

TEST_P(SkinTest, BitmapsAre24BitAndEveryDefinedSpriteLiesInsideItsBitmapWithInk) {
  int named = 0;
  for (int slot = 1; slot < kSkinBitmaps; ++slot) {
    if (s_.data.bitmaps[slot].empty()) continue;
    ++named;
    EXPECT_EQ(s_.bitDepth[slot], 24) << s_.data.bitmaps[slot];
  }
  EXPECT_GE(named, 2);
  EXPECT_TRUE(s_.data.bitmaps[0].empty()) << "slot 0 is never loaded";
  int defined = 0;
  for (int n = 1; n < kSkinSprites; ++n) {
    const SkinSprite& s = Sprite(n);
    if (s.plane == 0) continue;
    ++defined;
    // This must be fatal: the lines below index planes by the sprite's slot, which is only known
    // to be in range once Defined(n) holds.
    ASSERT_TRUE(Defined(n)) << "sprite " << n << " names bitmap slot " << s.plane;
    const Plane& p = s_.planes[s.plane];
    EXPECT_TRUE(s.w > 0 && s.h > 0 && s.sx >= 0 && s.sy >= 0 && s.sx + s.w <= p.Width() &&
                s.sy + s.h <= p.Height())
        << "sprite " << n << " (" << s.sx << "," << s.sy << " " << s.w << "x" << s.h << ") outside "
        << s_.data.bitmaps[s.plane] << " " << p.Width() << "x" << p.Height();
    // A sprite cut from an empty part of a sheet would draw nothing.
    EXPECT_GT(Ink(n), s.w * s.h / 8) << "sprite " << n << " is mostly see-through";
  }
  EXPECT_GT(defined, 100);
}

TEST_P(SkinTest, EverySpriteAndAnimationThatARecordUsesIsDefined) {
  for (const auto& [n, what] : UsedSprites()) EXPECT_TRUE(Defined(n)) << what << ": sprite " << n;
  for (const auto& [a, what] : UsedAnimations())
    EXPECT_TRUE(AnimationDefined(a)) << what << ": animation " << a;
  // Animated: the four frames of every chip and flash differ.
  for (const auto& [a, what] : UsedAnimations()) {
    // Already reported by the loop above; skipping it keeps undefined frame numbers from being
    // used as indices.
    if (!AnimationDefined(a)) continue;
    const auto& f = s_.data.animations[a];
    const SkinSprite& first = Sprite(f[0]);
    // Frames 1 to 3 are each compared with frame 0, not with one another.
    for (int i = 1; i < 4; ++i) {
      const SkinSprite& other = Sprite(f[i]);
      // A different size already counts as a difference, and it also stops both pixel loops, so
      // pixels are compared only between frames of equal size.
      int differ = first.w != other.w || first.h != other.h;
      for (int y = 0; !differ && y < first.h; ++y)
        for (int x = 0; !differ && x < first.w; ++x)
          differ = s_.planes[first.plane].Pixel(first.sx + x, first.sy + y) !=
                   s_.planes[other.plane].Pixel(other.sx + x, other.sy + y);
      EXPECT_TRUE(differ) << what << ": frame " << i << " looks like frame 0";
    }
  }
}

TEST_P(SkinTest, ShowsTheOctavesItIsForAndBothWheels) {
  const bool wide = s_.file == "defwide.txt";
  const std::vector<int> expected =
      wide ? std::vector<int>{0, 1, 2, 3, 4, 5, 6} : std::vector<int>{3, 4};
  EXPECT_EQ(ShownOctaves(), expected);
  for (const SkinWheel& w : s_.data.wheels) EXPECT_NE(w.x, -1);
  // The wheels light the words of the outermost shown octaves.
  EXPECT_EQ(s_.data.wheels[0].lightGroup, ShownOctaves().front());
  // This relies on wheel 0 belonging to the low end of the keyboard and wheel 1 to the high end.
  EXPECT_EQ(s_.data.wheels[1].lightGroup, ShownOctaves().back());
  for (int s = 0; s < kSkinKeys; ++s) EXPECT_NE(s_.data.keys[s].x, -1) << "key " << s;
  EXPECT_GT(s_.data.scrollScale, 0);
  EXPECT_TRUE(s_.data.lineOffset > 0 && s_.data.lineOffset < s_.data.laneLength);
  // Together with the line above this fixes the order 0 < hiddenLength < lineOffset < laneLength.
  EXPECT_TRUE(s_.data.hiddenLength > 0 && s_.data.hiddenLength < s_.data.lineOffset);
}

TEST_P(SkinTest, KeysOfEveryShownOctaveFallInsideTheScreenInOrderWithoutOverlap) {
  const SkinData& d = s_.data;
  // Kept across octaves, so the first white key of an octave must also start at or after the end
  // of the last white key of the octave before it.
  int lastWhiteEnd = -1;
  for (int o : ShownOctaves()) {
    const SkinOctave& g = d.octaves[o];
    for (int s = 0; s < kSkinKeys; ++s) {
      const SkinKey& k = d.keys[s];
      const int x = g.x + k.x, y = g.y + k.y;
      // The lane is taken to be as wide as the first frame of the key's first chip animation.
      const int chipW = Sprite(d.animations[k.chip[0]][0]).w;
      const std::string at = "octave " + std::to_string(o) + " key " + std::to_string(s);
      EXPECT_TRUE(Band(x, y, chipW).Inside(kScreen)) << at << " lane " << Band(x, y, chipW);
      EXPECT_TRUE(Drawn(k.pressed[1], x, y + k.pressed[0]).Inside(kScreen)) << at;
      EXPECT_TRUE(Drawn(k.pressed[3], x, y + k.pressed[2]).Inside(kScreen)) << at;
      EXPECT_TRUE(Drawn(k.guide[1], x, y + k.guide[0]).Inside(kScreen)) << at;
      // The pressed key lies under the lane, on the keyboard; its light inside the lane.
      EXPECT_GE(Drawn(k.pressed[1], x, y + k.pressed[0]).y0, y + d.laneLength) << at;
      // The light may stick out of the lane by one pixel on either side, hence x - 1 and a width
      // of chipW + 2.
      EXPECT_TRUE(Drawn(k.pressed[3], x, y + k.pressed[2]).Inside(Band(x - 1, y, chipW + 2))) << at;
      // Black keys are left out because their columns may lie over the white ones.
      if (!Black(s)) {
        // White columns run left to right without sharing a pixel.
        EXPECT_GE(x, lastWhiteEnd) << at;
        lastWhiteEnd = x + chipW;
      }
    }
  }
}

TEST_P(SkinTest, OctavesAndWheelsShareOneLaneBandSideBySide) {
  const SkinData& d = s_.data;
  // Collects one box for each shown octave and each wheel, all compared pairwise at the end.
  std::vector<Box> fields;
  for (int o : ShownOctaves()) {
    const SkinOctave& g = d.octaves[o];
    const SkinSprite& lane = Sprite(g.base[2]);
    EXPECT_EQ(g.y, d.octaves[ShownOctaves().front()].y) << "octave " << o;
    EXPECT_EQ(lane.h, d.laneLength) << "the lane picture covers the band";
    fields.push_back(Drawn(g.base[2], g.x + g.base[0], g.y + g.base[1]));
    EXPECT_TRUE(Drawn(g.base[5], g.x + g.base[3], g.y + g.base[4]).Inside(kScreen));
    // The judgment line overlay crosses the band at the line offset.
    const Box line = Drawn(g.overlay[2], g.x + g.overlay[0], g.y + g.overlay[1]);
    // The row at lineOffset must be one of the overlay's own rows; y1 is exclusive, hence the
    // strict comparison.
    EXPECT_TRUE(line.y0 <= g.y + d.lineOffset && line.y1 > g.y + d.lineOffset) << line;
    const Box word = Drawn(g.word[3], g.x + g.word[0], g.y + g.word[1]);
    EXPECT_TRUE(word.Inside(fields.back())) << "GREAT of octave " << o << " " << word;
  }
  for (const SkinWheel& w : d.wheels) {
    const int x = w.x + w.layerA[0], y = w.y + w.layerA[1];
    EXPECT_EQ(y, d.octaves[ShownOctaves().front()].y) << "wheel chips share the band";
    // A wheel has no lane picture, so its field is built from layer A's position and width over
    // the full lane length.
    fields.push_back(Band(x, y, Sprite(w.layerA[2]).w));
    EXPECT_TRUE(fields.back().Inside(kScreen)) << fields.back();
    for (int i = 2; i < 5; ++i) {
      EXPECT_TRUE(Drawn(w.layerB[i], w.x + w.layerB[0], w.y + w.layerB[1]).Inside(kScreen));
      EXPECT_TRUE(Drawn(w.layerA[i], x, y).Inside(fields.back()));
    }
    for (int a : w.chip)
      EXPECT_LE(Sprite(d.animations[a][0]).w + Sprite(d.animations[a][0]).dx,
                Sprite(w.layerA[2]).w);
  }
  for (size_t i = 0; i < fields.size(); ++i)
    for (size_t j = i + 1; j < fields.size(); ++j)
      EXPECT_FALSE(fields[i].Overlaps(fields[j])) << fields[i] << " and " << fields[j];
}

TEST_P(SkinTest, FlashesAndJudgmentWordsLast) {
  const SkinData& d = s_.data;
  for (const SkinKey& k : d.keys) {
    // The last value of each flash group is how long it lasts; at zero the flash would have no
    // time to show.
    EXPECT_GT(k.flash[2], 0);
    EXPECT_GT(k.flash[5], 0);
    EXPECT_EQ(k.flash[0], d.lineOffset) << "flashes sit on the judgment line";
  }
  for (const SkinWheel& w : d.wheels) {
    EXPECT_GT(w.flash[3], 0);
    EXPECT_GT(w.flash[7], 0);
  }
  for (int o : ShownOctaves()) {
    const SkinOctave& g = d.octaves[o];
    EXPECT_GT(g.word[2], 0);
    // A set drops duplicates, so a size of 3 proves that no two judgment words use the same
    // sprite.
    EXPECT_EQ(std::set<int>({g.word[3], g.word[4], g.word[5]}).size(), 3u) << "three words";
  }
}

TEST_P(SkinTest, HudStaysOnScreenOffThePlayFieldAndNumbersDoNotCollide) {
  const SkinData& d = s_.data;
  // The backdrop covers the screen.
  ASSERT_TRUE(Defined(d.pictures[0][2]));
  EXPECT_EQ(Drawn(d.pictures[0][2], d.pictures[0][0], d.pictures[0][1]).x0, 0);
  EXPECT_EQ(Sprite(d.pictures[0][2]).w, 640);
  EXPECT_EQ(Sprite(d.pictures[0][2]).h, 480);
  for (int k = 1; k < kFirstNumberRecord; ++k) {
    if (d.pictures[k][2] == 0) continue;
    EXPECT_TRUE(Drawn(d.pictures[k][2], d.pictures[k][0], d.pictures[k][1]).Inside(kScreen))
        << "picture " << k;
  }
  // Eight characters 10 pixels apart in 12 x 12 glyphs.
  std::vector<std::pair<int, Box>> numbers;
  // The last of eight characters starts 70 pixels in and is 12 wide, which gives the width of 82:
  // a number at x = 500 ends at 582.
  for (int r = kFirstNumberRecord; r <= kLastNumberRecord; ++r)
    if (d.pictures[r][2])
      numbers.push_back(
          {r, {d.pictures[r][0], d.pictures[r][1], d.pictures[r][0] + 82, d.pictures[r][1] + 12}});
  std::set<int> shown;
  for (const auto& [r, box] : numbers) shown.insert(r);
  for (int r : {57, 53, 64, 65}) EXPECT_TRUE(shown.count(r)) << "number record " << r;
  // The play field reaches from the left wheel to the right edge of the right wheel, with all
  // shown octaves between them, over the height of the lane band.
  const Box field{d.wheels[0].x, d.octaves[ShownOctaves().front()].y,
                  d.wheels[1].x + Sprite(d.wheels[1].layerA[2]).w,
                  d.octaves[ShownOctaves().front()].y + d.laneLength};
  for (size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_TRUE(numbers[i].second.Inside(kScreen)) << "number " << numbers[i].first;
    EXPECT_FALSE(numbers[i].second.Overlaps(field)) << "number " << numbers[i].first;
    for (size_t j = i + 1; j < numbers.size(); ++j)
      EXPECT_FALSE(numbers[i].second.Overlaps(numbers[j].second))
          << numbers[i].first << " and " << numbers[j].first;
  }
  // Gauge and history bar: on screen, off the play field and clear of the numbers.
  const SkinSprite& gauge = Sprite(d.gaugeSprite);
  const Box gaugeBox = Drawn(d.gaugeSprite, d.gaugeX, d.gaugeY);
  const Box history{d.historyX, d.historyY, d.historyX + Sprite(d.history[0]).w, d.historyY + 400};
  // The frame is tested as well as the bar inside it, since it is the larger of the two and would
  // be the first to hit a number.
  for (const Box& b : {gaugeBox, history, Drawn(d.history[3], d.historyX, d.historyY)}) {
    EXPECT_TRUE(b.Inside(kScreen)) << b;
    EXPECT_FALSE(b.Overlaps(field)) << b;
    for (const auto& [r, box] : numbers) EXPECT_FALSE(b.Overlaps(box)) << b << " and " << r;
  }
  // The history column is 400 rows of 4-pixel entries in each bar and sits in its frame.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Sprite(d.history[i]).h, 400);
  EXPECT_TRUE(history.Inside(Drawn(d.history[3], d.historyX, d.historyY)));
  EXPECT_EQ(std::set<int>({d.history[0], d.history[1], d.history[2], d.history[3]}).size(), 4u);
  // The clear line: the gauge's column at 70 % (30 % from its left, since it fills from the
  // right) is marked brighter than the bar beside it.
  const Plane& gp = s_.planes[gauge.plane];
  // Plain sum of red, green and blue, from 0 to 765, taken on the gauge's middle row.
  const auto luma = [&](int x) {
    const uint32_t px = gp.Pixel(gauge.sx + x, gauge.sy + gauge.h / 2);
    return ((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF);
  };
  // For a gauge 200 wide this is column 60, compared with columns 63 and 56. The margin of 60 in
  // the sum is an average of 20 for each colour channel.
  const int clearX = gauge.w * 30 / 100;
  EXPECT_GT(luma(clearX), luma(clearX + 3) + 60);
  EXPECT_GT(luma(clearX), luma(clearX - 4) + 60);
  // The title plate starts in the header, above the play field.
  EXPECT_TRUE(d.titleX >= 0 && d.titleY >= 0 && d.titleY + 24 <= field.y0);
}

TEST_P(SkinTest, TextSaysWhatTheGeneratorBuilt) {
  // Finds the freshly built skin with this file name and returns after checking it, so the failure
  // at the end is reached only when no name matches.
  for (const DefaultSkin& built : BuildDefaultSkins()) {
    if (built.file != s_.file) continue;
    EXPECT_EQ(built.text, s_.text);
    SkinData again;
    ReadSkinText(WriteSkinText(built.data, "again"), &again);
    // Writing, reading and writing again must give the same text, so a value that the reader drops
    // or alters shows up here. Both sides use the same second argument, leaving the data as the
    // only possible difference.
    EXPECT_EQ(WriteSkinText(again, "again"), WriteSkinText(built.data, "again"));
    return;
  }
  ADD_FAILURE() << "no built skin " << s_.file;
}

// The first seven characters, def2oct and defwide, become the test names, because GoogleTest does
// not accept the dot of the file extension in a name.
INSTANTIATE_TEST_SUITE_P(DefaultSkins, SkinTest, ::testing::Values("def2oct.txt", "defwide.txt"),
                         [](const auto& param) { return std::string(param.param).substr(0, 7); });

}  // namespace
}  // namespace koravi::artgen
