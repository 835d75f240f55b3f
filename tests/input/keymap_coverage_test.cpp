// The SDL keyboard backend must reach every key code the key-name table names, so any key
// the key-set screen can show can also be assigned and played. The exceptions are the keys
// of the NEC PC-98 keyboard (AT, colon, underline, AX, unlabeled), which no PC keyboard has
// and SDL has no scancode for.
#include <gtest/gtest.h>

#include <set>

#include "input/key_names.h"
#include "platform/sdl/sdl_keymap.h"

namespace koravi {
namespace {

const std::set<int> kNoPcKey = {0x91, 0x92, 0x93, 0x96, 0x97};

TEST(KeymapCoverage, EveryNamedKeyCodeOfAPcKeyboardHasAnSdlScancode) {
  int covered = 0;
  for (int code = 1; code < 256; ++code) {
    if (KeyName(code)[0] == '\0' || kNoPcKey.count(code)) continue;
    const int scancode = platform::ScancodeFromDik(static_cast<uint8_t>(code));
    EXPECT_GE(scancode, 0) << "no SDL key gives code " << code << " (" << KeyName(code) << ")";
    if (scancode < 0) continue;
    EXPECT_EQ(platform::DikFromScancode(scancode), code) << code;
    ++covered;
  }
  EXPECT_EQ(covered, 118);  // 123 named codes less the five PC-98 keys
}

}  // namespace
}  // namespace koravi
