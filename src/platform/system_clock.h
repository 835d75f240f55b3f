// The real clock: a monotonic millisecond count from the moment the clock was built, and a
// real sleep. Monotonic, so a change of the wall clock never moves song time.
#pragma once
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace koravi::platform {

class SystemClock final : public Clock {
 public:
  SystemClock() : start_(std::chrono::steady_clock::now()) {}
  int64_t NowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }
  void SleepMs(int32_t ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace koravi::platform
