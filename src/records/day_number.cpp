#include "records/day_number.h"

#include <algorithm>
#include <ctime>
#include <iterator>

namespace koravi {
namespace {

// Day of the year at the start of each month, in a year with February 29.
constexpr int32_t kMonthStart[] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
constexpr int32_t kMonthCount = static_cast<int32_t>(std::size(kMonthStart));
static_assert(kMonthCount == 12, "one entry per month");
constexpr int32_t kYearDays = 366;

int32_t DayOfYear(int32_t dayNumber) {
  const int32_t month = std::clamp(dayNumber / 32, int32_t{0}, kMonthCount - 1);
  return kMonthStart[month] + dayNumber % 32;
}

}  // namespace

int32_t TodayDayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DayNumber(local.tm_mon + 1, local.tm_mday);
}

int32_t ElapsedDays(int32_t today, int32_t stored) {
  const int32_t a = DayOfYear(today);
  const int32_t b = DayOfYear(stored);
  return b > a ? a - b + kYearDays : a - b;
}

}  // namespace koravi
