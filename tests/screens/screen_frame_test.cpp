// The shared menu frame (pump, read, act, draw, present, sleep) that every menu screen runs.
#include "screens/screen_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/app_test_support.h"
#include "input/keyboard_input.h"
#include "input/km_controller.h"
#include "input/midi_keyboard_input.h"
#include "platform/input_devices.h"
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
  int64_t NowMs() const override { return 0; }
  void SleepMs(int32_t ms) override { sleeps.push_back(ms); }
  std::vector<int32_t> sleeps;
};

struct FrameFixture : ::testing::Test {
  FrameFixture() : ctx(hp.View()) {
    hp.view.Use(clock);
    testing::SetUpMenuDevices(ctx, hp);
  }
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

}  // namespace
}  // namespace koravi
