// A frame that puts the stage back only where the frame before it drew must leave exactly the
// pixels of a frame drawn over the whole stage plane. Two play screens on the wide skin of the
// game folder draw every frame of whole plays side by side, each into its own back buffer:
// one as the game draws, one told to start every frame from the whole stage (and to compose the
// kept layers and draw the number plates anew). The cases change what the kept layers show in
// each way a play can: keys held and let go under their flashes, guide marks, judge words
// turning from one kind to another, settings switched during the play, SPARTA's new plays.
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
// two frames, as another screen would; every `toggleEvery` frames (0: never; kAtEachNewPlay:
// before every play but the first) `toggle` changes the settings both screens draw with.
constexpr int32_t kAtEachNewPlay = -1;

class TwinScreens final : public PlayDrawer {
 public:
  TwinScreens(Settings& settings, const PlayRequest& request, int32_t scribbleEvery,
              void (*toggle)(Settings&) = nullptr, int32_t toggleEvery = 0)
      : game_(settings, request),
        whole_(settings, request),
        settings_(settings),
        scribbleEvery_(scribbleEvery),
        toggle_(toggle),
        toggleEvery_(toggleEvery),
        namesAtLastPlay_(settings.keyNamesOnKeyboard) {}

  void LoadSkin(const char* skinFile) override {
    game_.screen.LoadSkin(skinFile);
    whole_.screen.LoadSkin(skinFile);
    if (game_.font.Empty()) game_.LoadFont(), whole_.LoadFont();
    times_ = game_.screen.Times();
    skinLoaded_ = !game_.skinPlanes[1].Empty() && !game_.font.Empty();
  }
  void BeginPlay(const char* title) override {
    if (toggleEvery_ == kAtEachNewPlay && plays_++ > 0) {
      toggle_(settings_);
      ++toggles_;
    }
    if (settings_.keyNamesOnKeyboard != namesAtLastPlay_) ++playsWithOtherKeyNames_;
    namesAtLastPlay_ = settings_.keyNamesOnKeyboard;
    game_.screen.BeginPlay(title);
    whole_.screen.BeginPlay(title);
    newPlay_ = true;
  }
  void SetWord(const std::string& text) override {
    game_.screen.SetWord(text);
    whole_.screen.SetWord(text);
  }
  void DrawPlayScreen(const CompiledSong& song, const PlayState& state, const ChipStates& chips,
                      int32_t* drawingCursor, int32_t tick) override {
    int32_t cursor = *drawingCursor;
    if (toggleEvery_ > 0 && frames_ % toggleEvery_ == toggleEvery_ - 1) {
      toggle_(settings_);
      ++toggles_;
    }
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
    const bool down42 = state.lanes[42].down != 0;
    if (frames_ > 0 && down42_ && !down42 && state.lanes[42].flashTimer > 0) ++releasesUnderFlash_;
    const JudgeLight& light = state.judgeLights[3];
    const int32_t kind = light.timer > 0 ? light.kind : -1;
    if (frames_ > 0 && kind >= 0 && kind_ >= 0 && kind != kind_) ++wordKindChanges_;
    NoteScorePlate(state.score);
    down42_ = down42;
    kind_ = kind;
    lastTick_ = tick;
    ++frames_;
  }

  // The score's plate is drawn when the score shown changes and only then (a new play draws
  // its numbers anew).
  void NoteScorePlate(int32_t score) {
    const uint64_t stamp = game_.screen.NumberPlate(kScoreRecord).WriteStamp();
    const bool drawn = stamp != plateStamp_, changed = frames_ == 0 || score != score_;
    if (!newPlay_ && drawn != changed) ++plateOutOfStep_;
    if (!newPlay_ && frames_ > 0 && changed) ++scoreChanges_;
    plateStamp_ = stamp;
    score_ = score;
    newPlay_ = false;
  }

  bool skinLoaded_ = false;
  int64_t frames_ = 0, differing_ = 0, firstDiffering_ = -1, scribbles_ = 0;
  int64_t framesWithKeysDown_ = 0, framesWithFlash_ = 0, rewinds_ = 0;
  int64_t releasesUnderFlash_ = 0, wordKindChanges_ = 0, toggles_ = 0, playsWithOtherKeyNames_ = 0;
  int64_t scoreChanges_ = 0, plateOutOfStep_ = 0;
  int32_t lastTick_ = 0;
  int64_t GameWholeCopies() const { return game_.screen.WholeStageCopies(); }
  bool ShowsScore() const { return !game_.screen.NumberPlate(kScoreRecord).Empty(); }

 private:
  static constexpr int32_t kScoreRecord = kFirstNumberRecord + 7;
  OwnScreen game_, whole_;
  Settings& settings_;
  int32_t scribbleEvery_;
  void (*toggle_)(Settings&);
  int32_t toggleEvery_;
  bool namesAtLastPlay_, newPlay_ = false, down42_ = false;
  int32_t plays_ = 0;
  int32_t kind_ = -1, score_ = 0;
  uint64_t plateStamp_ = 0;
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
  void (*toggle)(Settings&) = nullptr;
  int32_t toggleEvery = 0;
  bool byHand = false;  // NORMAL mode: taps on Z, X, C and V, early, late and on time
};

void ToggleGuide(Settings& s) { s.guide = !s.guide; }
void ToggleKeyNames(Settings& s) { s.keyNamesOnKeyboard = !s.keyNamesOnKeyboard; }
void ToggleMusicTitle(Settings& s) { s.musicTitle = !s.musicTitle; }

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
      {"guide marks switched on and off during the play", kModeAutoPlay, false, true, false, 0, 16,
       ToggleGuide, 23},
      {"the title and lyrics switched on and off during the play", kModeAutoPlay, false, false,
       false, 0, 16, ToggleMusicTitle, 29},
      // Each rewind starts a new play, with or without the key names on the keys.
      {"sparta rewinding, key names switched between rewinds", kModeSparta, false, false, false, 0,
       16, ToggleKeyNames, kAtEachNewPlay},
      // A key let go while its flash still shows, judge words turning from one kind to another.
      {"normal play by hand", kModeNormal, true, false, true, 0, 16, nullptr, 0, true},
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
    if (c.byHand) {
      constexpr int32_t kKeys[] = {playtest::kKeyZ, playtest::kKeyX, playtest::kKeyC,
                                   playtest::kKeyV};
      for (int32_t i = 0; i < 200; ++i) playtest::Tap(&o, 300 + i * 97, kKeys[i % 4], 60);
    }
    Settings drawn = o.settings;
    TwinScreens twin(drawn, request, c.scribbleEvery, c.toggle, c.toggleEvery);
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
    } else if (c.mode == kModeSparta) {
      EXPECT_GT(twin.rewinds_, 0);
    }
    if (c.toggleEvery > 0) {
      EXPECT_GT(twin.toggles_, 2);
    }
    if (c.toggle == ToggleKeyNames) {
      EXPECT_GT(twin.playsWithOtherKeyNames_, 0);
    }
    if (c.byHand) {
      EXPECT_GT(twin.releasesUnderFlash_, 0);
      EXPECT_GT(twin.wordKindChanges_, 0);
    }
    ASSERT_TRUE(twin.ShowsScore());
    EXPECT_EQ(twin.plateOutOfStep_, 0);
    if (c.mode != kModeSparta) {
      EXPECT_GT(twin.scoreChanges_, 2);
    }
  }
}

}  // namespace
}  // namespace koravi
