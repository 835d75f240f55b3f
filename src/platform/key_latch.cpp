/*
 * Keeps a held flag and a latch per key under one mutex: a press sets both, a release clears only
 * the held flag, and a read reports either.
 */
#include "platform/key_latch.h"

namespace koravi::platform {

void KeyLatch::Down(uint8_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  down_[code] = true;
  latched_[code] = true;
}

void KeyLatch::Up(uint8_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  down_[code] = false;
}

void KeyLatch::ReleaseAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  down_.fill(false);
  latched_.fill(false);
}

void KeyLatch::Read(uint8_t state[256]) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int i = 0; i < 256; ++i) {
    state[i] = (down_[i] || latched_[i]) ? 0x80 : 0;
    // A held key keeps reading 0x80 through down_; a finished tap reads 0x80 once, then 0.
    latched_[i] = false;
  }
}

bool KeyLatch::IsDown(uint8_t code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return down_[code];
}

}  // namespace koravi::platform
