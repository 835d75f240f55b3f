// Reading and writing one typed member of Settings as the int32 its files and the option rows
// use (a choice's index, 0/1 for a bool). Tables of fields hold these as plain function
// pointers, one instantiation per member, so a row names its member once.
#pragma once
#include <cstdint>
#include <type_traits>

#include "settings/settings.h"

namespace koravi {

template <auto kMember>
int32_t FieldGet(const Settings& s) {
  return static_cast<int32_t>(s.*kMember);
}

template <auto kMember>
void FieldSet(Settings* s, int32_t value) {
  using T = std::remove_reference_t<decltype(s->*kMember)>;
  s->*kMember = static_cast<T>(value);
}

}  // namespace koravi
