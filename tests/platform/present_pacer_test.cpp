// Present pacing on a fake monotonic clock: the frame rate a present gives when the display
// does not wait, when it does (a vsync a little slower or faster than the rate it reports),
// and after frames that ran late.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/present_pacer.h"

namespace koravi::platform {
namespace {

constexpr int64_t kMs = 1'000'000;

// A clock that moves only when the game works, the pacer sleeps or the display presents.
struct FakeTime {
  int64_t now = 1000 * kMs;
  int64_t oversleep = 0;  // how late a sleep wakes
  PresentPacer pacer{[this] { return now; }, [this](int64_t until) { now = until + oversleep; }};
};

// One frame: the game works `workNs`, then presents; a display with vsync holds the present
// until its next refresh at `vsyncPhase + k * vsyncPeriod`; then the pacer runs.
struct Shown {
  int64_t refresh;  // when the display's present returned
  int64_t done;     // when the game goes on
};

Shown Frame(FakeTime& t, int64_t workNs, int64_t vsyncPeriod = 0, int64_t vsyncPhase = 0) {
  t.now += workNs;
  t.now += 100'000;  // copying the frame costs something
  if (vsyncPeriod > 0) {
    int64_t since = t.now - vsyncPhase;
    t.now = vsyncPhase + (since + vsyncPeriod - 1) / vsyncPeriod * vsyncPeriod;
  }
  const int64_t refresh = t.now;
  t.pacer.Pace();
  return {refresh, t.now};
}

TEST(PresentPacer, PeriodFollowsTheRefreshRateAndSixtyWhenUnknown) {
  FakeTime t;
  EXPECT_EQ(t.pacer.PeriodNs(), 1'000'000'000 / 60);
  struct Case {
    int32_t hz;
    int64_t period;
  };
  for (const Case& c : {Case{75, 13'333'333}, Case{144, 6'944'444}, Case{0, 16'666'666},
                        Case{-5, 16'666'666}, Case{60, 16'666'666}}) {
    t.pacer.SetRefreshRate(c.hz);
    EXPECT_EQ(t.pacer.PeriodNs(), c.period) << c.hz;
  }
}

// The display does not wait (Xvfb): each present returns a whole period after the one before,
// however long the frame's work, the copy and the sleep's late wake-up were.
TEST(PresentPacer, WithoutVsyncPresentsArePeriodApartAndAverageTheRateExactly) {
  for (int64_t oversleep : {int64_t{0}, int64_t{300'000}}) {
    FakeTime t;
    t.oversleep = oversleep;
    const int64_t period = t.pacer.PeriodNs();
    Frame(t, 1 * kMs);
    int64_t previous = Frame(t, 1 * kMs).done;
    const int64_t first = previous;
    for (int i = 1; i <= 600; ++i) {
      int64_t done = Frame(t, (i % 7) * kMs).done;  // 0..6 ms of work, all under a period
      EXPECT_EQ(done - previous, period) << "frame " << i;
      previous = done;
    }
    // 600 periods on the grid: 60 fps exactly, however late each sleep woke.
    EXPECT_EQ(previous - first, 600 * period);
  }
}

// The display waits for its own refresh: the pacer must never push a present past a refresh
// it could have caught, or the rate halves. Refreshes a little slower and a little faster
// than the reported 60 Hz (59.94 Hz, 60.02 Hz).
TEST(PresentPacer, WithVsyncPresentsKeepTheDisplaysOwnRefresh) {
  struct Case {
    int64_t vsync;
  };
  for (const Case& c : {Case{16'683'350}, Case{16'661'112}, Case{16'666'667}}) {
    FakeTime t;
    int64_t previous = Frame(t, 0, c.vsync, 123'456).refresh;
    int missed = 0;
    for (int i = 1; i <= 3000; ++i) {
      int64_t shown = Frame(t, 2 * kMs, c.vsync, 123'456).refresh;
      int64_t refreshes = (shown - previous + c.vsync / 2) / c.vsync;
      missed += refreshes != 1;
      previous = shown;
    }
    EXPECT_EQ(missed, 0) << c.vsync;
  }
}

// A frame that ran long is shown at once; after one a whole period late the next frame waits
// a full period again instead of rushing to catch up.
TEST(PresentPacer, LateFramesDoNotWaitAndStartANewGrid) {
  FakeTime t;
  const int64_t period = t.pacer.PeriodNs();
  int64_t a = Frame(t, 0).done;
  int64_t b = Frame(t, 40 * kMs).done;  // 2.4 periods of work
  EXPECT_EQ(b - a, 40 * kMs + 100'000);
  int64_t c = Frame(t, 1 * kMs).done;
  EXPECT_EQ(c - b, period);
  int64_t d = Frame(t, 20 * kMs).done;  // 1.2 periods: late, but back on the grid
  EXPECT_EQ(d - c, 20 * kMs + 100'000);
  int64_t e = Frame(t, 1 * kMs).done;
  EXPECT_EQ(e - c, 2 * period);
}

// A loop that samples faster than the refresh asks before each present: due before the first
// one, then not until the period since the last is over (or nearly, for a display a little
// faster than it reports).
TEST(PresentPacer, DueOnceThePeriodSinceTheLastPresentIsOver) {
  FakeTime t;
  const int64_t period = t.pacer.PeriodNs();
  EXPECT_TRUE(t.pacer.Due(t.now));
  const int64_t shown = Frame(t, 0).done;
  EXPECT_FALSE(t.pacer.Due(shown));
  EXPECT_FALSE(t.pacer.Due(shown + period / 2));
  EXPECT_FALSE(t.pacer.Due(shown + period - period / 16));
  EXPECT_TRUE(t.pacer.Due(shown + period - period / 32));
  EXPECT_TRUE(t.pacer.Due(shown + period));
  t.now = shown + period + 3 * kMs;  // a present made late: due again one period after it
  const int64_t late = Frame(t, 0).done;
  EXPECT_FALSE(t.pacer.Due(late + period / 2));
  EXPECT_TRUE(t.pacer.Due(late + period));
}

// A loop that sleeps until the next present is due is told how long that is: exactly the
// time until Due turns true, and nothing once it has.
TEST(PresentPacer, TellsHowLongUntilTheNextPresentIsDue) {
  FakeTime t;
  const int64_t period = t.pacer.PeriodNs();
  EXPECT_EQ(t.pacer.NsUntilDue(t.now), 0);
  const int64_t shown = Frame(t, 0).done;
  for (const int64_t at : {shown, shown + period / 3, shown + period - period / 16}) {
    const int64_t left = t.pacer.NsUntilDue(at);
    ASSERT_GT(left, 0);
    EXPECT_FALSE(t.pacer.Due(at + left - 1));
    EXPECT_TRUE(t.pacer.Due(at + left));
  }
  EXPECT_EQ(t.pacer.NsUntilDue(shown + period), 0);
}

}  // namespace
}  // namespace koravi::platform
