// AUTO PLAY on the default skins, shot as the play screen draws it: the opening bars and the
// middle of a song, where long chips are held while tune chips flash, on each skin. The
// songs (data/) are arrangements written to show every part of a skin within its octaves. The
// frames are written as PNG files (into KORAVI_SCREENSHOT_DIR, or the build tree's
// screenshots/) for the documentation, and each is checked to show what it is meant to: the
// skin the song picks, its backdrop, the title plate, chips, and in the middle the held keys
// pressed, a long chip held and a flash lit. The committed pictures under docs/screenshots/
// are made with KORAVI_SCREENSHOT_DIR=docs/screenshots build/tests/artgen_skin_shots_test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "play_rig.h"
#include "play/play_screen.h"
#include "platform/headless/headless_platform.h"
#include "platform/image_io.h"
#include "platform/sdl/sdl_platform.h"
#include "settings/settings.h"

namespace koravi {
namespace {

using platform::Plane;

// The real play screen with real fonts, drawing into a display of its own only in the frames
// that a shot keeps, and noting what the play state held in those frames.
class ShotScreen final : public PlayDrawer {
 public:
  struct Shot {
    int32_t tick = 0;  // the first frame drawn at or after this tick
    std::string path;
    bool taken = false;
    Plane frame;
    std::vector<int> held;     // slots down
    std::vector<int> flashes;  // slots with a flash burning
    int holding = 0;           // long and ilong chips being held
  };

  ShotScreen(const Settings& settings, const PlayRequest& request, const std::string& game)
      : log_("/dev/null"),
        text_(log_),
        screen_({display_, text_, &log_, settings, request, planes_, font_}) {
    std::ifstream in(game + "/image/font.bmp", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (font_.LoadBitmap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
      font_.SetColorKey(0);
  }
  void Add(int32_t tick, std::string path) {
    shots_.emplace_back();
    shots_.back().tick = tick;
    shots_.back().path = std::move(path);
  }
  std::vector<Shot>& Shots() { return shots_; }
  const std::string& SkinFile() const { return skin_; }
  const SkinLayout& Layout() const { return screen_.Layout(); }
  const Plane& SkinPlane(int i) const { return planes_[static_cast<size_t>(i)]; }

  void LoadSkin(const char* skinFile) override {
    skin_ = skinFile;
    screen_.LoadSkin(skinFile);
  }
  const SkinTimes& Times() const override { return screen_.Times(); }
  void BeginPlay(const char* title) override { screen_.BeginPlay(title); }
  void SetWord(const std::string& text) override { screen_.SetWord(text); }
  void DrawPlayScreen(const CompiledSong& song, const PlayState& state, const ChipStates& chips,
                      int32_t* drawingCursor, int32_t tick) override {
    for (Shot& s : shots_) {
      if (s.taken || tick < s.tick) continue;
      screen_.DrawPlayScreen(song, state, chips, drawingCursor, tick);
      s.taken = true;
      s.frame = display_.BackBuffer();
      for (int slot = 0; slot < kLaneCount; ++slot) {
        if (state.lanes[slot].down) s.held.push_back(slot);
        if (state.lanes[slot].flashTimer > 0) s.flashes.push_back(slot);
      }
      s.holding = Holding(song, chips, tick);
      return;
    }
  }

 private:
  // Long chips whose head has passed and whose end has not, judged GREAT or GOOD at the head.
  static int Holding(const CompiledSong& song, const ChipStates& chips, int32_t tick) {
    int n = 0;
    for (const ChipEvent* chip : song.Chips()) {
      if ((chip->kind == kChipLong || chip->kind == kChipIlong) && chip->tick <= tick &&
          chip->EndTick() > tick && chips.pendingHold[chip->number] != 0)
        ++n;
    }
    return n;
  }

  platform::ErrorLog log_;
  platform::HeadlessDisplay display_;
  platform::SdlTextRenderer text_;
  std::array<Plane, kSkinPlaneCount> planes_;
  Plane font_;
  PlayScreen screen_;
  std::vector<Shot> shots_;
  std::string skin_;
};

std::filesystem::path ShotDir() {
  if (const char* dir = std::getenv("KORAVI_SCREENSHOT_DIR")) return dir;
  return KORAVI_BUILD_SCREENSHOTS;
}

struct Case {
  const char* song;                 // folder and script name under the test's data/
  const char* skin;                 // the skin the song's octaves pick
  int32_t openingTick, middleTick;  // 48 ticks a beat, 192 a bar
  const char* name;  // of the PNG files: play_<name>_opening.png, play_<name>_middle.png
};

class SkinShots : public ::testing::TestWithParam<Case> {};

int NonBlack(const Plane& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += p.Pixel(x, y) != 0;
  return n;
}

TEST_P(SkinShots, AutoPlayFramesShowTheSkinAtWork) {
  const Case& c = GetParam();
  const std::string game = KORAVI_GAME_DIR;
  const std::string script =
      std::string(KORAVI_SHOWCASE_DIR) + "/" + c.song + "/" + c.song + ".pms";
  ASSERT_TRUE(std::filesystem::exists(script)) << script;
  std::filesystem::create_directories(ShotDir());

  playrig::RigOptions o;
  o.scriptPath = script;
  o.mode = kModeAutoPlay;
  o.frameMs = 4;
  o.limitMs = 60000;
  o.useSynth = false;
  o.gameFolder = game;
  SetDefaultSettings(&o.settings);
  o.request.speedIndex = 1;
  ShotScreen screen(o.settings, o.request, game);
  const std::string name = std::string("play_") + c.name;
  screen.Add(c.openingTick, (ShotDir() / (name + "_opening.png")).string());
  screen.Add(c.middleTick, (ShotDir() / (name + "_middle.png")).string());
  o.drawer = &screen;
  const playrig::RigResult r = playrig::RunPlay(o);
  ASSERT_EQ(r.compileOutcome, 0) << r.compileErrors;
  EXPECT_EQ(screen.SkinFile(), c.skin);
  // The pictures show a clean AUTO PLAY: no chip of the arrangement is unplayable.
  EXPECT_EQ(r.state.missCount, 0);

  const SkinLayout& skin = screen.Layout();
  for (ShotScreen::Shot& s : screen.Shots()) {
    ASSERT_TRUE(s.taken) << s.path;
    ASSERT_TRUE(platform::SavePng(s.frame, s.path)) << s.path;
    // The backdrop fills the screen; the title plate is drawn in the header.
    EXPECT_GT(NonBlack(s.frame, 0, 0, 640, 480), 640 * 480 * 95 / 100) << s.path;
    EXPECT_NE(s.frame.Pixel(skin.titleX + 6, skin.titleY + 12) & 0xFFFFFF, 0u) << s.path;
  }
  const ShotScreen::Shot& middle = screen.Shots()[1];
  EXPECT_GT(middle.holding, 0) << "no long chip held at tick " << c.middleTick;
  EXPECT_FALSE(middle.flashes.empty()) << "no flash at tick " << c.middleTick;
  // Every held key shows its pressed sprite on the keyboard, below where flashes reach.
  int checked = 0;
  for (int slot : middle.held) {
    if (slot >= 98 || slot % 14 == 13) continue;
    const int32_t* octave = skin.octaves[slot / 14];
    if (octave[kOctaveX] == -1) continue;
    const int32_t* key = skin.keys[slot % 14 - (slot % 14 >= 5 ? 1 : 0)];
    const SkinSprite& sprite = skin.sprites[key[kKeyPressed1Sprite]];
    const Plane& plane = screen.SkinPlane(sprite.plane);
    const int x = octave[kOctaveX] + key[kKeyX] + sprite.offsetX;
    const int y = octave[kOctaveY] + key[kKeyY] + key[kKeyPressed1OffsetY] + sprite.offsetY;
    for (int row = sprite.height * 2 / 3; row < sprite.height; ++row)
      for (int col = 0; col < sprite.width; ++col) {
        const uint32_t px = plane.Pixel(sprite.sourceX + col, sprite.sourceY + row);
        if (px == 0) continue;
        ASSERT_EQ(middle.frame.Pixel(x + col, y + row), px) << "slot " << slot;
        ++checked;
      }
  }
  EXPECT_GT(checked, 0) << "no held key of a shown octave";
}

// The PC key names on the keyboard: every key the fresh key table sets shows a name on its
// own key (the frame differs from one without names only where keys are named, and on each
// of them), and the option turns them off. The frames with names are kept as
// play_<name>_keynames.png.
TEST_P(SkinShots, KeyNamesOnTheKeyboardWithThePcKeys) {
  const Case& c = GetParam();
  const std::string game = KORAVI_GAME_DIR;
  const std::string script =
      std::string(KORAVI_SHOWCASE_DIR) + "/" + c.song + "/" + c.song + ".pms";
  Plane frames[2];
  SkinLayout layout;
  for (int named = 0; named < 2; ++named) {
    playrig::RigOptions o;
    o.scriptPath = script;
    o.mode = kModeAutoPlay;
    o.frameMs = 4;
    o.limitMs = 2000;
    o.useSynth = false;
    o.gameFolder = game;
    SetDefaultSettings(&o.settings);
    o.settings.keyNamesOnKeyboard = named == 1;
    ShotScreen screen(o.settings, o.request, game);
    screen.Add(c.openingTick, "");
    o.drawer = &screen;
    playrig::RunPlay(o);
    ASSERT_TRUE(screen.Shots()[0].taken);
    frames[named] = screen.Shots()[0].frame;
    layout = screen.Layout();
  }
  ASSERT_TRUE(platform::SavePng(
      frames[1], (ShotDir() / (std::string("play_") + c.name + "_keynames.png")).string()));
  Settings fresh;
  SetDefaultSettings(&fresh);
  int named = 0;
  for (int slot = 0; slot < 98; ++slot) {
    const int32_t* octave = layout.octaves[slot / 14];
    if (octave[kOctaveX] == -1 || slot % 14 == 13 || slot % 14 == 5) continue;
    const int32_t* key = layout.keys[slot % 14 - (slot % 14 >= 5 ? 1 : 0)];
    const SkinSprite& sprite = layout.sprites[key[kKeyPressed1Sprite]];
    const int x = octave[kOctaveX] + key[kKeyX] + sprite.offsetX;
    const int y = octave[kOctaveY] + key[kKeyY] + key[kKeyPressed1OffsetY] + sprite.offsetY;
    int differ = 0;
    for (int row = 0; row < sprite.height; ++row)
      for (int col = sprite.width / 4; col < sprite.width * 3 / 4; ++col)
        differ += frames[0].Pixel(x + col, y + row) != frames[1].Pixel(x + col, y + row);
    SCOPED_TRACE(slot);
    if (fresh.keyAssignment[slot] != 0) {
      EXPECT_GT(differ, 4) << "no name on a key with a PC key";
      ++named;
    } else {
      EXPECT_EQ(differ, 0) << "a name on a key without a PC key";
    }
  }
  EXPECT_EQ(named, 24);  // octaves 3 and 4, both on each default skin
}

INSTANTIATE_TEST_SUITE_P(
    DefaultSkins, SkinShots,
    // The opening a beat before the first chips reach the line; the middle a quarter beat
    // after a tune chip was hit in bar 6, over its held bass and chord, a wheel chip coming.
    ::testing::Values(Case{"showcase_2oct", "skin\\def2oct.txt", -48, 5 * 192 + 60, "def2oct"},
                      Case{"showcase_wide", "skin\\defwide.txt", -48, 5 * 192 + 60, "defwide"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace koravi
