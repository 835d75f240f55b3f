// Millisecond time for the game: a Clock is the source (real or virtual), an MsTimer is the
// settable timer that each loop owns ("set it to minus the lead-in, then read it").
// Invariant: NowMs never goes backwards.
#pragma once
#include <cstdint>

namespace koravi::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t NowMs() const = 0;
  // Sleep of the frame loops (the `Sleep` setting). A virtual clock does not advance here:
  // headless frames advance time explicitly, so a test's frame length stays exact.
  virtual void SleepMs(int32_t ms) = 0;
};

// Test and tool clock: time moves only when someone calls Advance.
class VirtualClock final : public Clock {
 public:
  int64_t NowMs() const override { return now_; }
  void SleepMs(int32_t) override {}
  void Advance(int64_t ms) { now_ += ms; }
  void Set(int64_t ms) { now_ = ms; }

 private:
  int64_t now_ = 0;
};

// A loop's own timer: Set(v) makes Get() read v now and count up from there.
class MsTimer {
 public:
  explicit MsTimer(const Clock& clock) : clock_(&clock) { Set(0); }
  void Set(int32_t ms) { base_ = clock_->NowMs() - ms; }
  int32_t Get() const { return static_cast<int32_t>(clock_->NowMs() - base_); }

 private:
  const Clock* clock_;
  int64_t base_ = 0;
};

}  // namespace koravi::platform
