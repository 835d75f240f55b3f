// A frame that puts the stage back only where the frame before it drew must leave exactly the
// pixels of a frame drawn over the whole stage plane. Two play screens on the wide skin of the
// game folder draw every frame of whole plays side by side, each into its own back buffer:
// one as the game draws, one told to start every frame from the whole stage.
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "play/play_screen.h"
#include "play_fixture.h"
#include "resources/resource_file.h"

namespace koravi {
namespace {

using playtest::Options;
using playtest::Script;
using playtest::WriteScript;

// One play screen with its own back buffer, text, skin planes and the game's small font.
struct OwnScreen {
  OwnScreen(const Settings& settings, const PlayRequest& request)
      : hp("/dev/null"),
        screen({hp.display, hp.text, &hp.errorLog, settings, request, skinPlanes, font}) {}
  void LoadFont() {
    ResourceFile file;
    if (file.Read("image\\font.bmp", platform::FileKind::kImage) == ResourceFile::kOk &&
        font.LoadBitmap(file.GetMemory(), file.GetSize()))
      font.SetColorKey(0);
  }
  const platform::Plane& Frame() { return hp.display.BackBuffer(); }

  platform::HeadlessPlatform hp;
  std::array<platform::Plane, kSkinPlaneCount> skinPlanes;
  platform::Plane font;
  PlayScreen screen;
};

// Draws each frame on both screens and counts the frames whose pixels differ. Every
// `scribbleEvery` frames (0: never) something else draws into the game's back buffer between
// two frames, as another screen would.
class TwinScreens final : public PlayDrawer {
 public:
  TwinScreens(const Settings& settings, const PlayRequest& request, int32_t scribbleEvery)
      : game_(settings, request), whole_(settings, request), scribbleEvery_(scribbleEvery) {}

  void LoadSkin(const char* skinFile) override {
    game_.screen.LoadSkin(skinFile);
    whole_.screen.LoadSkin(skinFile);
    if (game_.font.Empty()) game_.LoadFont(), whole_.LoadFont();
    times_ = game_.screen.Times();
    skinLoaded_ = !game_.skinPlanes[1].Empty() && !game_.font.Empty();
  }
  void BeginPlay(const char* title) override {
    game_.screen.BeginPlay(title);
    whole_.screen.BeginPlay(title);
  }
  void SetWord(const std::string& text) override {
    game_.screen.SetWord(text);
    whole_.screen.SetWord(text);
  }
  void DrawPlayScreen(const CompiledSong& song, const PlayState& state, const ChipStates& chips,
                      int32_t* drawingCursor, int32_t tick) override {
    int32_t cursor = *drawingCursor;
    if (scribbleEvery_ > 0 && frames_ % scribbleEvery_ == scribbleEvery_ - 1) {
      game_.hp.display.BackBuffer().FillRect({200, 100, 260, 300}, platform::Rgb(1, 2, 3));
      ++scribbles_;
    }
    game_.screen.DrawPlayScreen(song, state, chips, drawingCursor, tick);
    whole_.screen.RepaintWhole();
    whole_.screen.DrawPlayScreen(song, state, chips, &cursor, tick);
    const platform::Plane& a = game_.Frame();
    const platform::Plane& b = whole_.Frame();
    const bool same =
        a.Width() == b.Width() && a.Height() == b.Height() &&
        std::memcmp(a.Pixels(), b.Pixels(),
                    sizeof(uint32_t) * static_cast<size_t>(a.Width()) * a.Height()) == 0;
    if (!same && differing_++ == 0) firstDiffering_ = frames_;
    if (state.lanes[42].down != 0 || state.lanes[8].down != 0) ++framesWithKeysDown_;
    if (state.lanes[42].flashTimer > 0) ++framesWithFlash_;
    if (frames_ > 0 && tick < lastTick_) ++rewinds_;
    lastTick_ = tick;
    ++frames_;
  }

  bool skinLoaded_ = false;
  int64_t frames_ = 0, differing_ = 0, firstDiffering_ = -1, scribbles_ = 0;
  int64_t framesWithKeysDown_ = 0, framesWithFlash_ = 0, rewinds_ = 0;
  int32_t lastTick_ = 0;
  int64_t GameWholeCopies() const { return game_.screen.WholeStageCopies(); }

 private:
  OwnScreen game_, whole_;
  int32_t scribbleEvery_;
};

// Seven octaves of chords, long and ilong chips (keys held across frames), wheel chips and
// two lyric lines.
constexpr const char* kBody =
    "\"all\"[@1 v100]\n"
    "$word(first line) (o0c o1d o2e o3f o4g o5a o6b)8 o3 l8 c d e c[!long] d2[!ilong] wl wr\n"
    "$word(the second, longer line) (o0c o6b)16 (o1e o5g)16 o3 c2[!long] e g wl+ o1 c e g\n"
    "(o0c o1d o2e o3f o4g o5a o6b)4 o3 c16 d16 e16 f16 g4\n";

struct Case {
  const char* name;
  int32_t mode;
  bool translucent, guide, fastSlow;
  int32_t scribbleEvery;
  int32_t frameMs;
};

TEST(StageRestore, EveryFrameEqualsTheFrameDrawnOverTheWholeStage) {
  const std::string script =
      WriteScript("stage_restore", Script("#bpm 150\n#blank 500\n#title restore\n", kBody));
  const Case cases[] = {
      {"auto play", kModeAutoPlay, false, false, false, 0, 16},
      {"auto play, translucent flashes, guide marks, fast/slow", kModeAutoPlay, true, true, true, 0,
       7},
      {"auto play, another screen drawing in between", kModeAutoPlay, false, false, false, 37, 16},
      // Nobody presses: the first chip is missed, the play waits and rewinds.
      {"sparta rewinding", kModeSparta, true, false, false, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playrig::RigOptions o = Options(script, c.mode);
    o.gameFolder = KORAVI_GAME_DIR;
    o.frameMs = c.frameMs;
    o.limitMs = c.mode == kModeSparta ? 9000 : 60000;
    o.settings.translucent = c.translucent;
    o.settings.guide = c.guide;
    o.settings.fastSlow = c.fastSlow;
    PlayRequest request = o.request;
    request.mode = c.mode;
    TwinScreens twin(o.settings, request, c.scribbleEvery);
    o.drawer = &twin;
    const playrig::RigResult r = playrig::RunPlay(o);
    ASSERT_EQ(r.compileOutcome, 0) << r.compileErrors;
    ASSERT_TRUE(twin.skinLoaded_);
    EXPECT_GT(twin.frames_, 200);
    EXPECT_EQ(twin.differing_, 0) << "first at frame " << twin.firstDiffering_;
    // The frames compared were drawn the short way: only the first, and those after another
    // screen drew, started from the whole stage.
    EXPECT_EQ(twin.GameWholeCopies(), 1 + twin.scribbles_);
    if (c.mode == kModeAutoPlay) {
      EXPECT_GT(twin.framesWithKeysDown_, 10);
      EXPECT_GT(twin.framesWithFlash_, 5);
    } else {
      EXPECT_GT(twin.rewinds_, 0);
    }
  }
}

}  // namespace
}  // namespace koravi
