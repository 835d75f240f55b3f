// The shared menu frame (pump, read, act, draw, present, sleep) that every menu screen runs.
#include "screens/screen_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <algorithm>
#include <vector>

#include "app/app_test_support.h"
#include "input/keyboard_input.h"
#include "input/km_controller.h"
#include "input/midi_keyboard_input.h"
#include "midi/midi_out.h"
#include "platform/headless/headless_midi.h"
#include "platform/input_devices.h"
#include "play/device_watch.h"
#include "settings/option_file_bytes.h"

namespace koravi {
namespace {

using platform::HeadlessPlatform;
using testing::FrameScript;
using testing::RecordingText;
namespace dik = platform::dik;

// A virtual clock that remembers every sleep the frame asks for.
class SleepLog final : public platform::Clock {
 public:
  // Time stands still here and SleepMs only records, so the test sees which sleeps were asked for
  // and never waits.
  int64_t NowMs() const override { return 0; }
  void SleepMs(int32_t ms) override { sleeps.push_back(ms); }
  std::vector<int32_t> sleeps;
};

struct FrameFixture : ::testing::Test {
  FrameFixture() : ctx(hp.View()) {
    hp.view.Use(clock);
    testing::SetUpMenuDevices(ctx, hp);
  }
  // Declared first because members are initialised in declaration order and ctx is built from
  // hp.View().
  HeadlessPlatform hp;
  SleepLog clock;
  GameContext ctx;
};

TEST_F(FrameFixture, SleepsTheSettingAfterEachPresent) {
  struct Case {
    int32_t sleep;
    std::vector<int32_t> expected;  // for three frames
  };
  const Case cases[] = {{0, {}}, {1, {1, 1, 1}}, {5, {5, 5, 5}}, {9, {1, 1, 1}}, {-2, {1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sleep);
    // As option.dat holds it.
    ctx.session.settings.sleep =
        testing::SettingsFromFile(testing::OptionFileWith({{536, c.sleep}})).sleep;
    clock.sleeps.clear();
    const int64_t presents = hp.display.PresentCount();
    ScreenFrame frame(ctx);
    for (int i = 0; i < 3; ++i) {
      MenuInput in;
      ASSERT_TRUE(frame.Begin(&in));
      frame.End();
    }
    EXPECT_EQ(clock.sleeps, c.expected);
    EXPECT_EQ(hp.display.PresentCount(), presents + 3);
  }
}

TEST_F(FrameFixture, BeginReadsTheMenuCommandsAndStopsWhenTheWindowCloses) {
  ScreenFrame frame(ctx);
  MenuInput in;
  in.func3 = true;  // cleared by Begin
  hp.keyboard.Tap(dik::kEscape);
  ASSERT_TRUE(frame.Begin(&in));
  EXPECT_TRUE(in.cancel);
  EXPECT_FALSE(in.func3);
  // The quit request is seen by the next Begin, whose false result tells a screen to leave its
  // loop.
  hp.app.RequestQuit();
  EXPECT_FALSE(frame.Begin(&in));
}

TEST_F(FrameFixture, BackgroundIsTheImageOverBlack) {
  ctx.assets.images[kImageMenuBack].Create(100, 50);
  ctx.assets.images[kImageMenuBack].Clear(platform::Rgb(1, 2, 3));
  hp.display.BackBuffer().Clear(platform::Rgb(200, 200, 200));
  ScreenFrame frame(ctx);
  frame.DrawBackground(kImageMenuBack);
  EXPECT_EQ(frame.Back().Pixel(10, 10), platform::Rgb(1, 2, 3));
  EXPECT_EQ(frame.Back().Pixel(300, 300), 0u);
  frame.DrawBackground(-1);  // no such slot: black only
  EXPECT_EQ(frame.Back().Pixel(10, 10), 0u);
}

// An idle frame sleeps until input only when that cannot hide anything: nothing held (held
// counts must keep the display's pace), the window kept its picture, and the application can
// wait at all. Every other idle frame presents the unchanged frame as End would.
TEST_F(FrameFixture, IdleSleepsUntilInputOnlyWhenNothingWouldBeMissed) {
  struct Case {
    const char* what;
    bool canWait, held, lost;
    int32_t untilRedrawMs;
    int64_t presents;
    std::vector<int32_t> waits;
  };
  const Case cases[] = {
      {"quiet", true, false, false, ScreenFrame::kIdleWaitMs, 0, {ScreenFrame::kIdleWaitMs}},
      {"a redraw due sooner", true, false, false, 40, 0, {40}},
      {"a redraw due now", true, false, false, 0, 0, {1}},
      {"a redraw due later than the longest wait",
       true,
       false,
       false,
       5000,
       0,
       {ScreenFrame::kIdleWaitMs}},
      {"a key held", true, true, false, ScreenFrame::kIdleWaitMs, 1, {}},
      {"the window lost its picture", true, false, true, ScreenFrame::kIdleWaitMs, 1, {}},
      {"an application that cannot wait", false, false, false, ScreenFrame::kIdleWaitMs, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int32_t> waits;
    if (c.canWait)
      hp.app.SetWaitHook([&](int32_t ms) { waits.push_back(ms); });
    else
      hp.app.SetWaitHook(nullptr);
    if (c.held) hp.keyboard.Press(dik::kLeft);
    ScreenFrame frame(ctx);
    MenuInput in;
    ASSERT_TRUE(frame.Begin(&in));  // the keyboard is read here
    if (c.lost) hp.display.LoseContents();
    const int64_t presents = hp.display.PresentCount();
    frame.Idle(c.untilRedrawMs);
    EXPECT_EQ(hp.display.PresentCount() - presents, c.presents);
    EXPECT_EQ(waits, c.waits);
    EXPECT_FALSE(hp.display.NeedsRepaint());
    hp.keyboard.ReleaseAll();
    hp.app.SetWaitHook(nullptr);
  }
}

// A screen that draws its whole picture every frame and shows it: the frame presents a
// picture only when that shows something the window does not show yet; otherwise it waits
// for input, at most until the change the screen names. The second of two frames:
TEST_F(FrameFixture, ShowPresentsOnlyWhatTheWindowDoesNotShowYet) {
  struct Case {
    const char* what;
    bool canWait, otherPicture, held, lost, presentedElsewhere;
    int64_t untilChangeMs;
    int64_t presents;            // by the second frame
    std::vector<int32_t> waits;  // after the first frame's present, then the second's
  };
  constexpr int64_t kNone = ScreenFrame::kNoChange;
  constexpr int32_t kLongest = ScreenFrame::kIdleWaitMs;
  const Case cases[] = {
      {"the same picture", true, false, false, false, false, kNone, 0, {kLongest, kLongest}},
      {"a change named in 40 ms", true, false, false, false, false, 40, 0, {40, 40}},
      {"a change named later than the longest wait",
       true,
       false,
       false,
       false,
       false,
       5000,
       0,
       {kLongest, kLongest}},
      {"a change due at once", true, false, false, false, false, 0, 0, {1}},
      {"another picture", true, true, false, false, false, kNone, 1, {kLongest, kLongest}},
      {"a key held", true, false, true, false, false, kNone, 1, {kLongest}},
      {"the window lost its picture", true, false, false, true, false, kNone, 1, {kLongest}},
      {"another picture presented in between",
       true,
       false,
       false,
       false,
       true,
       kNone,
       1,
       {kLongest, kLongest}},
      {"an application that cannot wait", false, false, false, false, false, kNone, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int32_t> waits;
    if (c.canWait)
      hp.app.SetWaitHook([&](int32_t ms) { waits.push_back(ms); });
    else
      hp.app.SetWaitHook(nullptr);
    ScreenFrame frame(ctx);
    MenuInput in;
    ASSERT_TRUE(frame.Begin(&in));
    frame.Back().Clear(platform::Rgb(10, 20, 30));
    frame.Show(c.untilChangeMs);
    if (c.presentedElsewhere) {
      frame.Back().Clear(platform::Rgb(200, 0, 0));
      hp.display.Present();
    }
    if (c.held) hp.keyboard.Press(dik::kLeft);
    ASSERT_TRUE(frame.Begin(&in));  // the keyboard is read here
    if (c.lost) hp.display.LoseContents();
    frame.Back().Clear(c.otherPicture ? platform::Rgb(10, 20, 31) : platform::Rgb(10, 20, 30));
    const int64_t presents = hp.display.PresentCount();
    const uint64_t stamp = hp.display.BackBuffer().WriteStamp();
    frame.Show(c.untilChangeMs);
    EXPECT_EQ(hp.display.PresentCount() - presents, c.presents);
    EXPECT_EQ(waits, c.waits);
    if (c.presents == 0) {
      // The back buffer was only read: its write stamp tells the play screen it holds what
      // the screen drew.
      EXPECT_EQ(hp.display.BackBuffer().WriteStamp(), stamp);
    } else {
      EXPECT_EQ(hp.display.LastFrame().Pixel(5, 5), frame.Back().Pixel(5, 5));
    }
    hp.keyboard.ReleaseAll();
    hp.app.SetWaitHook(nullptr);
  }
}

// The key repeat counts frames: a screen that sleeps while nothing is held acts on a held
// key's first push and on each repeat in the same frame as one that presents every frame,
// and no frame waits while the key is held (the frames keep the display's pace).
TEST(ScreenFrameRepeat, AHeldKeyRepeatsOnTheSameFramesWhetherTheFrameSleepsOrNot) {
  constexpr int64_t kPressFrame = 4, kReleaseFrame = 50;
  struct Run {
    std::vector<int32_t> cursorAfterFrame;
    std::vector<int64_t> waitFrames;
    int64_t presents = 0;
  };
  const auto run = [](bool canWait) {
    HeadlessPlatform hp;
    GameContext ctx(hp.View());
    testing::SetUpMenuDevices(ctx, hp);
    Run r;
    if (canWait) hp.app.SetWaitHook([&](int32_t) { r.waitFrames.push_back(hp.app.PumpCount()); });
    FrameScript script(hp);
    script.At(kPressFrame, [&] { hp.keyboard.Press(dik::kDown); });
    script.At(kReleaseFrame, [&] { hp.keyboard.Release(dik::kDown); });
    script.At(kReleaseFrame + 6, [&] { hp.keyboard.Tap(dik::kUp); });
    script.At(kReleaseFrame + 14, [&] { hp.app.RequestQuit(); });
    int32_t cursor = 0;
    ScreenFrame frame(ctx);
    MenuInput in;
    while (frame.Begin(&in)) {
      if (in.down) ++cursor;
      if (in.up) --cursor;
      frame.Back().Clear(0);
      frame.Back().FillRect({cursor * 4, 0, cursor * 4 + 4, 4}, platform::Rgb(255, 255, 255));
      frame.Show();
      r.cursorAfterFrame.push_back(cursor);
    }
    hp.app.SetWaitHook(nullptr);
    r.presents = hp.display.PresentCount();
    return r;
  };
  const Run sleeping = run(true);
  const Run everyFrame = run(false);
  EXPECT_EQ(sleeping.cursorAfterFrame, everyFrame.cursorAfterFrame);
  ASSERT_FALSE(sleeping.cursorAfterFrame.empty());
  const auto& after = sleeping.cursorAfterFrame;
  const int32_t highest = *std::max_element(after.begin(), after.end());
  EXPECT_GT(highest, 2);  // it did repeat
  EXPECT_EQ(after.back(), highest - 1);
  for (const int64_t f : sleeping.waitFrames) {
    EXPECT_FALSE(f >= kPressFrame && f < kReleaseFrame) << "waited in held frame " << f;
  }
  EXPECT_FALSE(sleeping.waitFrames.empty());
  EXPECT_LT(sleeping.presents, everyFrame.presents);
}

// A screen whose own picture stands still: a device lost puts its notice up at the rescan
// that finds it, and the notice goes down when its time is up, both presented at that very
// millisecond (the waits end there), and nothing else is presented.
TEST_F(FrameFixture, ANoticeGoesUpAndDownOnTimeOnAScreenThatSleeps) {
  hp.view.Use(hp.clock);
  testing::WatchedMidiKeyboard midi(ctx, hp);
  // Nothing comes, but twice something cuts a wait short (a key let go, a mouse moved): the
  // waits after it still end when the rescan and the notice's end are due.
  bool cutShort = false;
  hp.app.SetWaitHook([&](int32_t ms) {
    hp.clock.Advance(cutShort ? 37 : ms);
    cutShort = false;
  });
  const auto band = [this] { return testing::NoticeBandShown(hp); };
  int64_t removedAt = -1;
  std::vector<std::pair<int64_t, bool>> presented;  // clock time, band shown
  hp.display.SetPresentHook([&] {
    presented.emplace_back(hp.clock.NowMs(), band());
    cutShort = band();
  });
  FrameScript script(hp);
  script.After(3, [&] { cutShort = true; });
  script.After(7, [&] {
    midi.ports.RemovePort("Keys");
    removedAt = hp.clock.NowMs();
  });
  script.CloseAfter(120);
  ScreenFrame frame(ctx);
  MenuInput in;
  while (frame.Begin(&in)) {
    frame.Back().Clear(platform::Rgb(40, 40, 40));
    frame.Show();
  }
  hp.display.SetPresentHook(nullptr);
  hp.app.SetWaitHook(nullptr);
  ASSERT_GE(removedAt, 0);
  ASSERT_EQ(presented.size(), 3u);  // the picture, the notice up, the notice down
  EXPECT_FALSE(presented[0].second);
  EXPECT_TRUE(presented[1].second);
  EXPECT_FALSE(presented[2].second);
  // The first rescan was at 0, with the first frame; the next after the loss finds it.
  EXPECT_EQ(presented[1].first, (removedAt / DeviceWatch::kRescanMs + 1) * DeviceWatch::kRescanMs);
  EXPECT_EQ(presented[2].first - presented[1].first, DeviceWatch::kNoticeMs);
  ctx.services.deviceWatch.reset();
}

}  // namespace
}  // namespace koravi
