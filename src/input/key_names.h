// Short names (at most three characters) of DirectInput key codes, as the key-set and input
// check screens print assigned and held keys. Codes without a key have the empty name.
#pragma once
#include <cstdint>

namespace koravi {

// "???" for code 0 and for any code outside 0..255; "" for a code with no name.
const char* KeyName(int32_t code);

}  // namespace koravi
