// Paces presents like a page flip when the display itself does not wait for its refresh
// (vsync ignored by the X server, the driver or a compositor). Menu screens count their key
// repeat in frames, so a present must take about one refresh period whatever the display does.
//
// The pacer runs right after the display's own present has returned and sleeps whatever is
// left of the period. Invariants: the time source is monotonic; the pacer returns on a grid
// of whole periods, so the average rate is the refresh rate exactly even though each present
// costs some time and each sleep wakes a little late. A present that was already a whole
// period late starts a new grid (no burst of catch-up frames). When the display does wait,
// its present returns at its refresh and the pacer sleeps nothing: it follows a refresh that
// comes at most a small tolerance early, so a display a little faster than the rate it reports
// is never held past its next refresh.
#pragma once
#include <cstdint>
#include <functional>

namespace koravi::platform {

class PresentPacer {
 public:
  using NowFn = std::function<int64_t()>;           // monotonic nanoseconds
  using WaitFn = std::function<void(int64_t)>;      // sleep until this monotonic time
  static constexpr int32_t kDefaultRefreshHz = 60;  // when the display does not say

  PresentPacer(NowFn now, WaitFn wait);
  // The display's refresh rate; 0 or less (unknown) means 60 Hz.
  void SetRefreshRate(int32_t hz);
  int64_t PeriodNs() const { return period_; }
  // Call as soon as the display's present has returned.
  void Pace();
  // True when a present made at `nowNs` would not have to wait: the period since the last
  // one is over (within the early-refresh tolerance), or nothing was presented yet.
  bool Due(int64_t nowNs) const;
  // Nanoseconds from `nowNs` until Due turns true; 0 when it is already.
  int64_t NsUntilDue(int64_t nowNs) const;

 private:
  // A refresh may come this much before the grid when the display runs a little faster than
  // the whole number of hertz it reports (60.02 Hz shown as 60).
  int64_t Tolerance() const { return period_ / 32; }
  NowFn now_;
  WaitFn wait_;
  int64_t period_;
  int64_t last_ = 0;  // when the previous present counts as done, on the grid
  bool hasLast_ = false;
};

// Sleeps precisely until the monotonic time `untilNs` of `now`: SDL_Delay for the bulk, then a
// short spin for the last fraction of a millisecond that a timer sleep cannot hit.
void SleepUntilNs(const PresentPacer::NowFn& now, int64_t untilNs);

// SDL's performance counter in nanoseconds (monotonic).
int64_t SdlNowNs();

}  // namespace koravi::platform
