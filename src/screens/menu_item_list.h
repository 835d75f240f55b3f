// The short list of (label, value) items that the main menu and the song menu show. It holds
// at most 16 items; adding more does nothing, and asking for an item that is not there gives
// an empty label and the value 0, so a screen can never index past the list.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace koravi {

class MenuItemList {
 public:
  static constexpr int32_t kCapacity = 16;

  void Clear() { count_ = 0; }
  void Add(std::string label, int32_t value);
  int32_t Count() const { return count_; }
  const std::string& Label(int32_t n) const;
  int32_t Value(int32_t n) const;

 private:
  struct Item {
    std::string label;
    int32_t value = 0;
  };
  std::array<Item, kCapacity> items_{};
  int32_t count_ = 0;
};

}  // namespace koravi
