// Key state with the tap latch shared by every keyboard backend: a key that goes down and
// up between two reads still reads down at the next read, once, so a quick tap between two
// polls is never lost. Events and reads may come from different threads (SDL event watches),
// so the state is guarded.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>

namespace koravi::platform {

class KeyLatch {
 public:
  void Down(uint8_t code);
  void Up(uint8_t code);
  void ReleaseAll();  // every key up, latches dropped (focus lost)
  // state[code] = 0x80 when down now or tapped since the last read; clears the latches.
  void Read(uint8_t state[256]);
  bool IsDown(uint8_t code) const;

 private:
  mutable std::mutex mutex_;
  std::array<bool, 256> down_{};
  std::array<bool, 256> latched_{};
};

}  // namespace koravi::platform
