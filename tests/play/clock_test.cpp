// The song clock's conversions: exact integer results in range, no overflow out of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "play/song_clock.h"

namespace koravi {
namespace {

struct ClockCase {
  int32_t msAt, tickAt, bpm, ms, tick;  // tick = TickFromMs(ms)
};

TEST(SongClock, TickFromMsTruncatesTowardZero) {
  const ClockCase cases[] = {
      {0, 0, 120, 500, 48},       {0, 0, 120, 499, 47},       {0, 0, 120, -500, -48},
      {0, 0, 120, -499, -47},     {2000, 192, 60, 3000, 240}, {2000, 192, 60, 2999, 239},
      {-99999, -1, 120, 0, 9598}, {0, 0, 150, 100, 12},
  };
  for (const ClockCase& c : cases)
    EXPECT_EQ(TickFromMs(c.msAt, c.tickAt, c.bpm, c.ms), c.tick) << c.ms;
}

TEST(SongClock, MsFromTickAtTheAnchor) {
  EXPECT_EQ(MsFromTick(0, 0, 120, 192), 2000);
  EXPECT_EQ(MsFromTick(2000, 192, 60, 240), 3000);
  EXPECT_EQ(MsFromTick(0, 0, 120, 63), 656);
  EXPECT_EQ(MsFromTick(0, 0, 120, -369), -3843);
  EXPECT_EQ(MsFromTick(0, 0, 7, 1), 178);
}

// Hostile scripts: tick x bpm far past 32 bits saturates instead of wrapping; a tempo of 0
// never divides.
TEST(SongClock, HostileValuesSaturate) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(TickFromMs(0, 0, kMax, kMax), kMax);
  EXPECT_EQ(TickFromMs(kMax, 0, kMax, kMin), kMin);
  EXPECT_EQ(MsFromTick(0, kMin, 1, kMax), kMax);
  EXPECT_EQ(MsFromTick(0, kMax, 1, kMin), kMin);
  EXPECT_EQ(MsFromTick(1234, 0, 0, 5000), 1234);
  EXPECT_EQ(MsFromTick(1234, 0, -5, 5000), 1234);
  EXPECT_EQ(SaturateInt32(int64_t{kMax} + 1), kMax);
  EXPECT_EQ(SaturateInt32(-5), -5);
}

}  // namespace
}  // namespace koravi
