// Day numbers: the date of a play or of a record as month x 32 + day - 33 (January 1 is 0,
// December 31 is 382; numbers 31, 63, ... between months are never made). The year is not kept, so
// ages are counted within a 366-day year whose February always has 29 days, and a date from the
// same day of an earlier year is 0 days old.
#pragma once
#include <cstdint>

namespace koravi {

// month 1..12, day 1..31.
constexpr int32_t DayNumber(int32_t month, int32_t day) { return month * 32 + day - 33; }

// Today's day number from the local clock.
int32_t TodayDayNumber();

// Days from `stored` to `today`, 0..365 for day numbers the game makes; a stored day later in
// the year than today counts as last year's. Any int32 is accepted (a damaged file can hold
// anything): the month part is kept inside the calendar table, so nothing outside it is read.
int32_t ElapsedDays(int32_t today, int32_t stored);

}  // namespace koravi
