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

}  // namespace
}  // namespace koravi
