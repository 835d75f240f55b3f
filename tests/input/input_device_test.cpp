// The shared device contract on the keyboard: push edges, the repeat rule with its wrap at
// 256 held frames, the held-count reset between scenes and the failed read.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "input/keyboard_input.h"
#include "platform/headless/headless_platform.h"

namespace koravi {
namespace {

namespace dik = platform::dik;

// Devices start with every held count at 1 (a key held at start-up is no fresh press), so
// each test first polls once with all keys up.
struct KeyboardFixture : ::testing::Test {
  void SetUp() override { keyboard.Update(); }
  platform::ScriptedKeyboard device;
  KeyboardInput keyboard{device};
};

TEST(KeyboardInputStart, AKeyHeldAtStartUpIsNoFreshPress) {
  platform::ScriptedKeyboard device;
  KeyboardInput keyboard{device};
  EXPECT_EQ(keyboard.HeldCount(dik::kReturn), 1);
  device.Press(dik::kReturn);
  keyboard.Update();
  EXPECT_EQ(keyboard.HeldCount(dik::kReturn), 2);
  EXPECT_FALSE(keyboard.IsRepeat(dik::kReturn));
}

TEST_F(KeyboardFixture, PushOnlyOnTheFirstFrameOfAPress) {
  device.Press(dik::kSpace);
  ASSERT_EQ(keyboard.Update(), 0);
  EXPECT_TRUE(keyboard.IsPress(dik::kSpace));
  EXPECT_TRUE(keyboard.IsPush(dik::kSpace));
  keyboard.Update();
  EXPECT_TRUE(keyboard.IsPress(dik::kSpace));
  EXPECT_FALSE(keyboard.IsPush(dik::kSpace));
  device.Release(dik::kSpace);
  keyboard.Update();
  EXPECT_FALSE(keyboard.IsPress(dik::kSpace));
  EXPECT_EQ(keyboard.HeldCount(dik::kSpace), 0);
}

TEST_F(KeyboardFixture, RepeatEventsAtHeldFrames1And32OnwardsEverySecondFrameThenWrap) {
  device.Press(dik::kDown);
  std::vector<int> frames;
  for (int frame = 1; frame <= 600; ++frame) {
    keyboard.Update();
    if (keyboard.IsRepeat(dik::kDown)) frames.push_back(frame);
  }
  std::vector<int> expected;
  for (int cycle = 0; cycle < 3; ++cycle) {
    const int start = cycle * 256;  // the count wraps to 0 on the 256th frame
    if (start + 1 > 600) break;
    expected.push_back(start + 1);
    for (int held = 32; held <= 254; held += 2) {
      if (start + held <= 600) expected.push_back(start + held);
    }
  }
  EXPECT_EQ(frames, expected);
  // Around the wrap: 255 (odd past the delay) no, 256 (count 0) no, 257 (count 1) yes.
  EXPECT_EQ(std::count(frames.begin(), frames.end(), 255), 0);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), 256), 0);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), 257), 1);
}

TEST_F(KeyboardFixture, HeldCountWrapsFrom255To0) {
  device.Press(dik::kUp);
  for (int i = 0; i < 255; ++i) keyboard.Update();
  EXPECT_EQ(keyboard.HeldCount(dik::kUp), 255);
  keyboard.Update();
  EXPECT_EQ(keyboard.HeldCount(dik::kUp), 0);
  EXPECT_FALSE(keyboard.IsRepeat(dik::kUp));
  keyboard.Update();
  EXPECT_EQ(keyboard.HeldCount(dik::kUp), 1);
  EXPECT_TRUE(keyboard.IsRepeat(dik::kUp));
}

TEST_F(KeyboardFixture, KeyHeldAcrossASceneChangeFirstRepeatsAtCount32) {
  device.Press(dik::kReturn);
  for (int i = 0; i < 5; ++i) keyboard.Update();
  keyboard.SetAllHeld();  // the scene loop, before the next screen
  EXPECT_EQ(keyboard.HeldCount(dik::kReturn), 1);
  keyboard.Update();
  EXPECT_EQ(keyboard.HeldCount(dik::kReturn), 2);
  EXPECT_FALSE(keyboard.IsRepeat(dik::kReturn));
  // Still pressed in both buffers: no push either.
  EXPECT_FALSE(keyboard.IsPush(dik::kReturn));
  int firstRepeat = 0;
  for (int count = 3; count <= 40 && firstRepeat == 0; ++count) {
    keyboard.Update();
    if (keyboard.IsRepeat(dik::kReturn)) firstRepeat = keyboard.HeldCount(dik::kReturn);
  }
  EXPECT_EQ(firstRepeat, 32);
}

TEST_F(KeyboardFixture, SetAllHeldOnAnUpKeyGivesCountZeroAtTheNextUpdate) {
  keyboard.SetAllHeld();
  EXPECT_EQ(keyboard.HeldCount(dik::kEscape), 1);
  keyboard.Update();
  EXPECT_EQ(keyboard.HeldCount(dik::kEscape), 0);
}

TEST_F(KeyboardFixture, OnlyTheHighBitReadsPressedAndCodesOutsideTheTableReadUp) {
  device.Press(dik::k1);
  keyboard.Update();
  EXPECT_EQ(keyboard.Entry(dik::k1), 0x80);
  for (int code : {-1, 256, 100000}) {
    EXPECT_FALSE(keyboard.IsPress(code)) << code;
    EXPECT_FALSE(keyboard.IsPush(code)) << code;
    EXPECT_FALSE(keyboard.IsRepeat(code)) << code;
    EXPECT_EQ(keyboard.HeldCount(code), 0) << code;
  }
}

// A backend that reports other bits than 0x80 (DirectInput leaves the low bits undefined).
struct EntryCase {
  uint8_t code, entry;
  bool pressed;
};
constexpr EntryCase kEntryCases[] = {
    {10, 0x01, false}, {11, 0x7F, false}, {12, 0x80, true}, {13, 0xFF, true}, {14, 0xC0, true},
};
struct PatternKeyboard : platform::KeyboardDevice {
  bool Read(uint8_t state[256]) override {
    std::memset(state, 0, 256);
    for (const EntryCase& c : kEntryCases) state[c.code] = c.entry;
    return true;
  }
};

TEST(KeyboardInputStart, AKeyReadsPressedOnlyWithItsHighBitSet) {
  PatternKeyboard device;
  KeyboardInput keyboard{device};
  ASSERT_EQ(keyboard.Update(), 0);
  for (const EntryCase& c : kEntryCases) {
    EXPECT_EQ(keyboard.IsPress(c.code), c.pressed) << int(c.entry);
    EXPECT_EQ(keyboard.IsPush(c.code), c.pressed) << int(c.entry);
    EXPECT_EQ(keyboard.HeldCount(c.code), c.pressed ? 2 : 0) << int(c.entry);
  }
}

TEST_F(KeyboardFixture, AQuickTapBetweenTwoPollsStillReadsAsAPush) {
  device.Tap(dik::kEscape);
  keyboard.Update();
  EXPECT_TRUE(keyboard.IsPush(dik::kEscape));
  keyboard.Update();
  EXPECT_FALSE(keyboard.IsPress(dik::kEscape));
}

TEST_F(KeyboardFixture, FailedReadIsRetriedThenYieldsAllUpAndResetsCounts) {
  device.Press(dik::kLeft);
  keyboard.Update();
  keyboard.Update();
  ASSERT_EQ(keyboard.HeldCount(dik::kLeft), 2);
  device.SetFailing(true);
  const int64_t readsBefore = device.ReadCount();
  EXPECT_NE(keyboard.Update(), 0);
  EXPECT_EQ(device.ReadCount() - readsBefore, 2);  // one retry
  EXPECT_FALSE(keyboard.IsPress(dik::kLeft));
  EXPECT_EQ(keyboard.HeldCount(dik::kLeft), 0);
  device.SetFailing(false);
  EXPECT_EQ(keyboard.Update(), 0);
  EXPECT_TRUE(keyboard.IsPush(dik::kLeft));
}

}  // namespace
}  // namespace koravi
