// The main menu and its item list on the headless platform, driven frame by frame with a
// scripted keyboard: items with and without songs, cursor bounds and repeat, every shortcut,
// F4, the Ctrl+Shift switch, the ways out, and what a frame shows.
#include "screens/main_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_test_support.h"
#include "input/keyboard_input.h"
#include "input/km_controller.h"
#include "input/midi_keyboard_input.h"
#include "midi/midi_out.h"
#include "platform/headless/headless_midi.h"
#include "play/device_watch.h"
#include "screens/screen_frame.h"
#include "platform/image_io.h"
#include "platform/input_devices.h"
#include "screens/menu_item_list.h"
#include "screens/screen_layouts.h"
#include "screens/screens.h"

namespace koravi {
namespace {

using platform::HeadlessPlatform;
using testing::FrameScript;
namespace dik = platform::dik;

constexpr uint8_t kO = 0x18, kK = 0x25, kT = 0x14, kM = 0x32, kJ = 0x24;

// A context with the input devices the menu polls and the defaults of a fresh installation.
struct MenuFixture : ::testing::Test {
  MenuFixture() : ctx(hp.View()) { testing::SetUpMenuDevices(ctx, hp); }
  HeadlessPlatform hp;
  GameContext ctx;
};

using Items = std::vector<std::pair<std::string, int32_t>>;
Items ItemsOf(const MenuItemList& list) {
  Items items;
  for (int32_t n = 0; n < list.Count(); ++n) items.emplace_back(list.Label(n), list.Value(n));
  return items;
}

TEST(MenuItemList, HoldsSixteenItemsAndAnswersSafelyOutsideThem) {
  MenuItemList list;
  for (int32_t i = 0; i < 17; ++i) list.Add("item" + std::to_string(i), 100 + i);
  EXPECT_EQ(list.Count(), 16);
  EXPECT_EQ(list.Label(15), "item15");
  EXPECT_EQ(list.Value(15), 115);
  for (int32_t n : {-1, 16, 17, 1000}) {
    EXPECT_EQ(list.Label(n), "") << n;
    EXPECT_EQ(list.Value(n), 0) << n;
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Label(0), "");
}

TEST_F(MenuFixture, ItemsWithAndWithoutSongs) {
  const Items withoutStart = {{"CHANGE PATH", 9},  {"RANKING", 12},   {"OPTION", 6}, {"KEY SET", 5},
                              {"MIDI DEVICE", 11}, {"CALIBRATE", 13}, {"EXIT", -1}};
  Items withStart = withoutStart;
  withStart.insert(withStart.begin(), {"START", 1});

  MainMenu menu(ctx);
  ctx.session.songCount = 0;
  menu.Enter();
  EXPECT_EQ(ItemsOf(menu.Items()), withoutStart);
  ctx.session.songCount = 3;
  menu.Enter();
  EXPECT_EQ(ItemsOf(menu.Items()), withStart);
}

TEST_F(MenuFixture, CursorOutsideTheListGoesBackToTheTop) {
  struct Case {
    int32_t songs, cursorBefore, cursorAfter;
  };
  const Case cases[] = {{3, 7, 7}, {0, 7, 0}, {0, 6, 6}, {0, -1, 0}, {3, 99, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.songs << " songs, cursor " << c.cursorBefore);
    ctx.session.songCount = c.songs;
    ctx.session.mainMenuCursor = c.cursorBefore;
    MainMenu menu(ctx);
    menu.Enter();
    EXPECT_EQ(ctx.session.mainMenuCursor, c.cursorAfter);
  }
}

// Decide on item n after n taps of Down returns that item's scene; Down past the end and Up
// past the top stay on the list.
TEST_F(MenuFixture, DecideReturnsTheItemUnderTheCursor) {
  ctx.session.songCount = 1;
  const int32_t values[] = {1, 9, 12, 6, 5, 11, 13, -1};
  for (int32_t n = 0; n < 8; ++n) {
    SCOPED_TRACE(n);
    ctx.session.mainMenuCursor = 0;
    FrameScript script(hp, hp.app.PumpCount() + 200);
    for (int32_t i = 0; i < n; ++i) script.TapAfter(2 + 2 * i, dik::kDown);
    script.TapAfter(2 + 2 * n, dik::kReturn);
    EXPECT_EQ(SceneNumber(RunMainMenu(ctx)), values[n]);
    EXPECT_EQ(ctx.session.mainMenuCursor, n);  // kept for the next visit
  }
}

TEST_F(MenuFixture, CursorStopsAtBothEnds) {
  ctx.session.songCount = 0;
  FrameScript script(hp);
  for (int i = 0; i < 3; ++i) script.TapAfter(2 + i, dik::kUp);
  script.TapAfter(6, dik::kReturn);
  EXPECT_EQ(SceneNumber(RunMainMenu(ctx)), 9);  // still CHANGE PATH
  FrameScript more(hp, hp.app.PumpCount() + 200);
  for (int i = 0; i < 10; ++i) more.TapAfter(2 + 2 * i, dik::kDown);
  more.TapAfter(30, dik::kReturn);
  EXPECT_EQ(SceneNumber(RunMainMenu(ctx)), -1);  // EXIT, no wrap-around
  EXPECT_EQ(ctx.session.mainMenuCursor, 6);
}

// Held Down moves at once, then every second frame after 30 frames held, and stops on EXIT.
TEST_F(MenuFixture, HeldDownRepeatsAfterThirtyFrames) {
  ctx.session.songCount = 1;
  // A fresh device starts with every held count at 1, as after a scene change; the press
  // comes once the menu has polled twice.
  constexpr int64_t kPressFrame = 3;
  std::vector<int32_t> cursorAfterFrame(60, -99);  // index = held frame
  FrameScript script(hp);
  script.At(kPressFrame, [&] { hp.keyboard.Press(dik::kDown); });
  for (int64_t held = 1; held < 60; ++held) {
    script.At(kPressFrame + held,
              [&, held] { cursorAfterFrame[held] = ctx.session.mainMenuCursor; });
  }
  script.At(kPressFrame + 60, [&] { hp.app.RequestQuit(); });
  EXPECT_EQ(SceneNumber(RunMainMenu(ctx)), 1);  // the window closed
  const std::pair<int, int32_t> expected[] = {{1, 1},  {2, 1},  {31, 1}, {32, 2}, {33, 2}, {34, 3},
                                              {36, 4}, {38, 5}, {40, 6}, {42, 7}, {44, 7}, {58, 7}};
  for (const auto& [frame, cursor] : expected) {
    EXPECT_EQ(cursorAfterFrame[frame], cursor) << "after held frame " << frame;
  }
}

// Where the application can wait for input, an unchanged menu sleeps instead of drawing: it
// presents when the cursor moves and, while a key is held, every frame (the key repeat counts
// frames), and waits in every other frame.
TEST_F(MenuFixture, AnIdleMenuWaitsForInputAndPresentsOnlyWhatChanged) {
  ctx.session.songCount = 1;
  ctx.session.mainMenuCursor = 0;
  std::vector<int64_t> waitFrames, presentsBefore(1, 0), cursorBefore(1, -1);
  hp.app.SetWaitHook([&](int32_t) { waitFrames.push_back(hp.app.PumpCount()); });
  const int64_t presents0 = hp.display.PresentCount();
  FrameScript script(hp);
  for (int64_t f = 1; f <= 12; ++f) {
    script.At(f, [&] {
      presentsBefore.push_back(hp.display.PresentCount() - presents0);
      cursorBefore.push_back(ctx.session.mainMenuCursor);
    });
  }
  script.At(5, [&] { hp.keyboard.Tap(dik::kDown); });
  script.At(8, [&] { hp.keyboard.Press(dik::kUp); });
  script.At(10, [&] { hp.keyboard.Release(dik::kUp); });
  script.CloseAfter(13);
  EXPECT_EQ(SceneNumber(RunMainMenu(ctx)), 1);  // the window closed
  hp.app.SetWaitHook(nullptr);
  // Index = frame: what had happened before it began.
  EXPECT_EQ(presentsBefore, (std::vector<int64_t>{0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 4, 4, 4}));
  EXPECT_EQ(cursorBefore, (std::vector<int64_t>{-1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(waitFrames, (std::vector<int64_t>{2, 3, 4, 6, 7, 10, 11, 12}));
}

// An idle menu still looks for devices about once a second (its waits are short), and the
// notice of one that went away goes up, and down again once it has been shown, although
// the menu itself does not change.
TEST_F(MenuFixture, AnIdleMenuPutsADeviceNoticeUpAndTakesItDown) {
  testing::WatchedMidiKeyboard midi(ctx, hp);
  ctx.session.songCount = 1;
  int64_t waits = 0;
  hp.app.SetWaitHook([&](int32_t ms) {
    ++waits;
    hp.clock.Advance(ms);  // nothing came: the whole wait went by
  });
  const auto band = [this] { return testing::NoticeBandShown(hp); };
  std::vector<bool> bandBefore;
  std::vector<int64_t> presents;
  FrameScript script(hp);
  script.At(5, [&] { midi.ports.RemovePort("Keys"); });
  for (int64_t f = 1; f <= 80; ++f) {
    script.At(f, [&] {
      bandBefore.push_back(band());
      presents.push_back(hp.display.PresentCount());
    });
  }
  script.CloseAfter(81);
  RunMainMenu(ctx);
  hp.app.SetWaitHook(nullptr);
  ASSERT_EQ(bandBefore.size(), 80u);
  // Up within about a second of idle frames (100 ms each), then down after its seconds.
  const auto up = std::find(bandBefore.begin(), bandBefore.end(), true);
  ASSERT_NE(up, bandBefore.end());
  EXPECT_LE(up - bandBefore.begin(), 5 + 12);
  const auto down = std::find(up, bandBefore.end(), false);
  ASSERT_NE(down, bandBefore.end());
  EXPECT_GE(down - up, DeviceWatch::kNoticeMs / ScreenFrame::kIdleWaitMs - 2);
  EXPECT_FALSE(bandBefore.back());
  // Only those changes were presented: every other frame waited.
  EXPECT_LE(presents.back() - presents.front(), 3);
  EXPECT_GE(waits, 70);
  ctx.services.deviceWatch.reset();
}

TEST_F(MenuFixture, ShortcutsReturnTheirScenesInOrder) {
  struct Case {
    const char* what;
    std::vector<uint8_t> keys;
    int32_t scene;
  };
  const Case cases[] = {
      {"O options", {kO}, 6},      {"K key set", {kK}, 5},        {"T KM set-up", {kT}, 7},
      {"M input test", {kM}, 8},   {"J path selection", {kJ}, 9}, {"O before J", {kJ, kO}, 6},
      {"K before T", {kT, kK}, 5}, {"T before M", {kM, kT}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameScript script(hp, hp.app.PumpCount() + 100);
    script.After(3, [&] {
      for (uint8_t k : c.keys) hp.keyboard.Tap(k);
    });
    EXPECT_EQ(SceneNumber(RunMainMenu(ctx)), c.scene);
  }
}

TEST_F(MenuFixture, CancelLeavesTheGameAndAClosedWindowEndsTheLoop) {
  FrameScript script(hp);
  script.TapAfter(2, dik::kEscape);
  EXPECT_EQ(SceneNumber(RunMainMenu(ctx)), -1);
  FrameScript closing(hp, hp.app.PumpCount() + 100);
  closing.CloseAfter(3);
  EXPECT_EQ(SceneNumber(RunMainMenu(ctx)), 1);
}

TEST_F(MenuFixture, F4SwitchesWindowAndFullScreenOncePerPush) {
  ctx.services.displayBits = 32;                    // as the start-up set the display
  ctx.session.settings.color = ColorDepth::k16Bit;  // changed since: counts from the next start on
  ASSERT_FALSE(hp.display.IsFullScreen());
  std::vector<bool> fullAfter;
  FrameScript script(hp);
  script.TapAfter(2, dik::kF4);
  script.After(3, [&] { fullAfter.push_back(hp.display.IsFullScreen()); });
  script.TapAfter(4, dik::kF4);
  script.After(5, [&] { fullAfter.push_back(hp.display.IsFullScreen()); });
  script.TapAfter(6, dik::kF4);
  script.After(7, [&] { fullAfter.push_back(hp.display.IsFullScreen()); });
  // Held for 50 frames: one switch only.
  script.After(8, [&] { hp.keyboard.Press(dik::kF4); });
  script.After(58, [&] {
    fullAfter.push_back(hp.display.IsFullScreen());
    hp.keyboard.Release(dik::kF4);
    hp.app.RequestQuit();
  });
  RunMainMenu(ctx);
  EXPECT_EQ(fullAfter, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(hp.display.Bits(), 32);  // the colour depth is kept
  EXPECT_EQ(ctx.session.settings.displaymode,
            DisplayMode::kFullScreen);  // the next start uses the setting again
}

TEST_F(MenuFixture, CtrlShiftTurnsTheControllerAndMidiInputsOff) {
  struct Case {
    std::vector<uint8_t> keys;
    bool switchesOff;
  };
  const Case cases[] = {
      {{dik::kLControl, dik::kLShift}, true},
      {{dik::kRControl, dik::kRShift}, true},
      {{dik::kLControl, dik::kRShift}, true},
      {{dik::kRControl, dik::kLShift}, true},
      {{dik::kLControl}, false},
      {{dik::kRShift}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.keys[0]) << (c.keys.size() > 1 ? "+" : ""));
    SetDefaultSettings(&ctx.session.settings);
    FrameScript script(hp, hp.app.PumpCount() + 100);
    script.After(2, [&] {
      for (uint8_t k : c.keys) hp.keyboard.Press(k);
    });
    script.After(4, [&] {
      for (uint8_t k : c.keys) hp.keyboard.Release(k);
      hp.keyboard.Tap(dik::kEscape);
    });
    EXPECT_EQ(SceneNumber(RunMainMenu(ctx)), -1);
    EXPECT_EQ(ctx.session.settings.kmController, c.switchesOff ? 0 : 1);
    EXPECT_EQ(ctx.session.settings.midiInput, c.switchesOff ? 0 : 1);
  }
}

// Rows of the back buffer that hold the cursor's red-192 box.
std::vector<int32_t> CursorRows(const platform::Plane& frame) {
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < frame.Height(); ++y) {
    for (int32_t x = 0; x < frame.Width(); ++x) {
      if (frame.Pixel(x, y) == platform::Rgb(192, 0, 0)) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

TEST_F(MenuFixture, FrameShowsTheTitlePictureAndTheCursorBox) {
  ctx.assets.images[kImageTitle].Create(640, 480);
  ctx.assets.images[kImageTitle].FillRect({0, 0, 640, 200}, platform::Rgb(20, 40, 160));
  ctx.assets.images[kImageTitle].SetColorKey(0);
  ctx.session.songCount = 2;
  ctx.session.mainMenuCursor = 2;  // RANKING, the third row
  MainMenu menu(ctx);
  menu.Enter();
  menu.Draw();
  const platform::Plane& back = hp.display.BackBuffer();
  EXPECT_EQ(back.Pixel(10, 10), platform::Rgb(20, 40, 160));
  EXPECT_EQ(back.Pixel(10, 250), 0u);  // keyed black shows the cleared black
  const MainMenuLayout& layout = kMainMenuLayout;
  const int32_t rowTop = layout.itemsTop + layout.itemHeight * 2;
  const std::vector<int32_t> rows = CursorRows(back);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), rowTop);
  EXPECT_LT(rows.back(), rowTop + layout.itemHeight);
  // Centred on the items' x: the box's left edge is at x - width / 2.
  const int32_t width = hp.text.Measure("RANKING", layout.item.style).width;
  EXPECT_EQ(back.Pixel(layout.itemsX - width / 2, rowTop + 1), platform::Rgb(192, 0, 0));
  EXPECT_NE(back.Pixel(layout.itemsX - width / 2 - 1, rowTop + 1), platform::Rgb(192, 0, 0));
  // Kept beside the test binary (build/tests) for a look.
  const std::filesystem::path shot =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "main_menu_headless.png";
  EXPECT_TRUE(platform::SavePng(back, shot.string()));
}

}  // namespace
}  // namespace koravi
