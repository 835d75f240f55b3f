// A calibration run fed scripted taps: the count-in is not counted, the median sets the input
// offset (sound test) or the display offset (display test) against the offsets already set,
// and a sloppy run changes nothing.
#include "screens/calibration.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace koravi {
namespace {

// Every beat of the run tapped `late` ms after it, with +-`jitter` alternating.
CalibrationRun Tapped(CalibrationTest test, int32_t late, int32_t jitter) {
  CalibrationRun run(test, BeatTrack{}, 5000);
  for (int32_t b = 0; b < run.BeatCount(); ++b)
    run.Tap(run.BeatMs(b) + late + (b % 2 ? jitter : -jitter));
  return run;
}

TEST(CalibrationRun, BeatsComeEveryBeatAfterTheStartDelay) {
  const CalibrationRun run(CalibrationTest::kSound, BeatTrack{}, 5000);
  EXPECT_EQ(run.BeatCount(), 24);
  EXPECT_EQ(run.BeatMs(0), 6000);
  EXPECT_EQ(run.BeatsBy(5999), 0);
  EXPECT_EQ(run.BeatsBy(6000), 1);
  EXPECT_EQ(run.BeatsBy(6599), 1);
  EXPECT_EQ(run.BeatsBy(6600), 2);
  EXPECT_EQ(run.BeatsBy(60000), 24);
  EXPECT_FALSE(run.Done(run.BeatMs(23) + 299));
  EXPECT_TRUE(run.Done(run.BeatMs(23) + 300));
}

TEST(CalibrationRun, SetsTheOffsetThatCancelsTheMedian) {
  struct Case {
    CalibrationTest test;
    int32_t late, audio, input;
    int32_t input2, display2;  // afterwards
  };
  const Case cases[] = {
      {CalibrationTest::kSound, 50, 0, 0, -50, 0},       // taps 50 late: input -50
      {CalibrationTest::kSound, 50, 20, 0, -30, 0},      // sound sent 20 early already
      {CalibrationTest::kSound, -40, 0, -90, 40, 0},     // the old input offset does not count
      {CalibrationTest::kSound, 140, -200, 0, -300, 0},  // clamped
      {CalibrationTest::kDisplay, 70, 0, -50, -50, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late);
    const CalibrationRun run = Tapped(c.test, c.late, 6);
    const TapVerdict v = run.Verdict();
    EXPECT_EQ(v.taps, 20);  // the four count-in taps are left out
    EXPECT_EQ(v.stats.median, c.late);
    Settings s{};
    s.audioOffset = c.audio;
    s.inputOffset = c.input;
    ASSERT_TRUE(run.Apply(&s));
    EXPECT_EQ(s.inputOffset, c.input2);
    EXPECT_EQ(s.displayOffset, c.display2);
    EXPECT_EQ(s.audioOffset, c.audio);
  }
}

TEST(CalibrationRun, SloppyOrFewTapsChangeNothing) {
  Settings s{};
  s.inputOffset = 15;
  EXPECT_FALSE(Tapped(CalibrationTest::kSound, 30, 60).Apply(&s));  // +-60 ms: too unsteady
  CalibrationRun few(CalibrationTest::kSound, BeatTrack{}, 0);
  for (int32_t b = 4; b < 11; ++b) few.Tap(few.BeatMs(b) + 30);  // seven taps
  EXPECT_EQ(few.Verdict().stats.count, 7);
  EXPECT_FALSE(few.Apply(&s));
  EXPECT_EQ(s.inputOffset, 15);
}

}  // namespace
}  // namespace koravi
