// Day numbers and the ages the expiry rules count with.
#include "records/day_number.h"

#include <gtest/gtest.h>

#include <climits>

namespace koravi {
namespace {

// 32 numbers per month: January 1 is 0, December 31 is 382 (day 365 of the year).
TEST(DayNumber, ThirtyTwoNumbersPerMonth) {
  EXPECT_EQ(DayNumber(1, 1), 0);
  EXPECT_EQ(DayNumber(1, 31), 30);
  EXPECT_EQ(DayNumber(2, 1), 32);
  EXPECT_EQ(DayNumber(12, 31), 382);
}

TEST(DayNumber, TodayIsAValidDay) {
  const int32_t today = TodayDayNumber();
  EXPECT_GE(today, 0);
  EXPECT_LE(today, DayNumber(12, 31));
  EXPECT_GE(today % 32, 0);
  EXPECT_LE(today % 32, 30);
}

TEST(ElapsedDays, CountsInALeapYearAndAcrossTheNewYear) {
  struct Case {
    int32_t todayMonth, todayDay, storedMonth, storedDay, expected;
  };
  const Case cases[] = {
      {3, 10, 3, 10, 0},    // same day
      {3, 10, 3, 9, 1},     //
      {1, 5, 12, 31, 5},    // across the new year
      {3, 1, 2, 28, 2},     // February always has 29 days
      {3, 1, 2, 29, 1},     //
      {1, 1, 1, 2, 365},    // a later day of the year is last year's
      {12, 31, 1, 1, 365},  //
      {1, 14, 12, 31, 14},  // the ranking's 15-day edge
      {1, 15, 12, 31, 15},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.todayMonth << "/" << c.todayDay << " from "
                                    << c.storedMonth << "/" << c.storedDay);
    EXPECT_EQ(
        ElapsedDays(DayNumber(c.todayMonth, c.todayDay), DayNumber(c.storedMonth, c.storedDay)),
        c.expected);
  }
}

// Dates from a damaged file can be any number: the age stays a small number (no reading
// outside the calendar, no overflow) and valid dates are unaffected.
TEST(ElapsedDays, AnyStoredNumberGivesABoundedAge) {
  const int32_t today = DayNumber(6, 15);
  for (int32_t stored : {INT_MIN, INT_MIN + 1, -1000, -33, -1, 384, 1000, INT_MAX - 1, INT_MAX}) {
    SCOPED_TRACE(stored);
    const int32_t age = ElapsedDays(today, stored);
    EXPECT_GE(age, 0);
    EXPECT_LE(age, 365 + 31);
  }
  EXPECT_EQ(ElapsedDays(INT_MAX, INT_MAX), 0);
}

}  // namespace
}  // namespace koravi
