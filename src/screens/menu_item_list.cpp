/*
 * Keeps the items in a fixed array where entries below count_ are live; Clear resets just the
 * count, and Add overwrites the old entries.
 */
#include "screens/menu_item_list.h"

#include <utility>

namespace koravi {

void MenuItemList::Add(std::string label, int32_t value) {
  if (count_ >= kCapacity) return;
  items_[count_].label = std::move(label);
  items_[count_].value = value;
  ++count_;
}

const std::string& MenuItemList::Label(int32_t n) const {
  // Static, so the returned reference stays valid after the call.
  static const std::string kNone;
  if (n < 0 || n >= count_) return kNone;
  return items_[n].label;
}

int32_t MenuItemList::Value(int32_t n) const {
  if (n < 0 || n >= count_) return 0;
  return items_[n].value;
}

}  // namespace koravi
