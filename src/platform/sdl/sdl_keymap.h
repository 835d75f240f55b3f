// SDL scancodes to DirectInput key codes (DIK numbering), the codes the game's key tables use.
#pragma once
#include <cstdint>

namespace koravi::platform {

// The DirectInput code of an SDL scancode, 0 when it has none.
uint8_t DikFromScancode(int scancode);
// An SDL scancode that gives `dik` (the first in table order), or -1 when no key does.
int ScancodeFromDik(uint8_t dik);

}  // namespace koravi::platform
