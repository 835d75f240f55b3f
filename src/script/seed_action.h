// Sound seeds: the lists of MIDI notes and wave starts that a chip or key definition plays
// on a press or a release. Written by the compiler, read by the MIDI queue.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace koravi {

// ---- sound seeds ------------------------------------------------------------------------
constexpr int32_t kSeedAbsoluteNote = -1;  // SeedAction::action: MIDI note at an absolute slot
constexpr int32_t kSeedRelativeNote = -2;  // MIDI note at chip slot + offset (offset in slot space)
constexpr int32_t kSeedNoteOff = -1;       // SeedAction::velocity of a note-off item

struct SeedAction {
  int32_t timeOffset = 0;     // ticks after the press (press list) or the release (release list)
  int32_t action = 0;         // 0..255 wave number, kSeedAbsoluteNote or kSeedRelativeNote
  int32_t channelMinus1 = 0;  // -1: the caller's channel
  int32_t velocity = 0;       // -1 note off, 0 the caller's velocity, else the velocity to send
  int32_t slotOrOffset = 0;   // absolute slot (action -1) or slot-space offset (action -2)
};

// Items in the order the compiler appended them; iterate with a range-for.
class SeedActionList {
 public:
  void Append(const SeedAction& action) { items_.push_back(action); }
  void Clear() { items_.clear(); }
  bool Empty() const { return items_.empty(); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  const SeedAction& operator[](int32_t i) const { return items_[static_cast<size_t>(i)]; }
  std::vector<SeedAction>::const_iterator begin() const { return items_.begin(); }
  std::vector<SeedAction>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<SeedAction> items_;
};

}  // namespace koravi
