// Present pacing on a grid of refresh periods, and a precise sleep on SDL's clock.
#include "platform/sdl/present_pacer.h"

#include <SDL2/SDL.h>

#include <thread>
#include <utility>

namespace koravi::platform {
namespace {
constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kNsPerMs = 1'000'000;
// A timer sleep may overshoot by a fraction of a millisecond; the last stretch is spun.
constexpr int64_t kSpinNs = 150'000;
}  // namespace

PresentPacer::PresentPacer(NowFn now, WaitFn wait)
    : now_(std::move(now)), wait_(std::move(wait)), period_(kNsPerSecond / kDefaultRefreshHz) {}

void PresentPacer::SetRefreshRate(int32_t hz) {
  period_ = kNsPerSecond / (hz > 0 ? hz : kDefaultRefreshHz);
}

bool PresentPacer::Due(int64_t nowNs) const {
  return !hasLast_ || nowNs >= last_ + period_ - Tolerance();
}

int64_t PresentPacer::NsUntilDue(int64_t nowNs) const {
  if (!hasLast_) return 0;
  const int64_t left = last_ + period_ - Tolerance() - nowNs;
  return left > 0 ? left : 0;
}

void PresentPacer::Pace() {
  int64_t now = now_();
  if (!hasLast_) {
    last_ = now;
    hasLast_ = true;
    return;
  }
  const int64_t target = last_ + period_;
  const int64_t tolerance = Tolerance();
  if (now < target - tolerance) {
    wait_(target);
    now = now_();
  } else if (now < target) {
    last_ = now;  // the display's own refresh: follow it
    return;
  }
  // On time or less than a period late: stay on the grid, so the cost of the present and the
  // sleep's late wake-up never add up. A whole period late: a new grid from now.
  last_ = now - target < period_ ? target : now;
}

void SleepUntilNs(const PresentPacer::NowFn& now, int64_t untilNs) {
  for (int64_t left = untilNs - now(); left > 0; left = untilNs - now()) {
    if (left > 2 * kNsPerMs) {
      SDL_Delay(static_cast<Uint32>(left / kNsPerMs - 1));
    } else if (left > 2 * kSpinNs) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(left - kSpinNs));
    } else {
      std::this_thread::yield();
    }
  }
}

int64_t SdlNowNs() {
  static const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t ticks = SDL_GetPerformanceCounter();
  // Split so that the multiplication cannot overflow for any uptime.
  return static_cast<int64_t>(ticks / frequency) * kNsPerSecond +
         static_cast<int64_t>((ticks % frequency) * kNsPerSecond / frequency);
}

}  // namespace koravi::platform
