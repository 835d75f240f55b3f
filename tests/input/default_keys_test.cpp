// The key table of a fresh installation against every key the game reads as a command: a play
// must never take a note key for a command (or the reverse), and the keys shared with the
// menus are known and harmless because no menu runs during a play and every scene starts with
// the held keys counted as old.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "input/key_names.h"
#include "settings/settings.h"

namespace koravi {
namespace {

enum class ReadBy { kPlay, kMenus };

struct CommandKey {
  uint8_t code;
  ReadBy by;
  const char* what;
};

// Every keyboard key read other than through the key table, and where.
constexpr CommandKey kCommandKeys[] = {
    {0x01, ReadBy::kPlay, "Escape: ends a play"},
    {0x39, ReadBy::kPlay, "Space: starts and stops VIEW MODE"},
    {0xCB, ReadBy::kPlay, "Left: VIEW MODE moves a measure back"},
    {0xCD, ReadBy::kPlay, "Right: VIEW MODE moves a measure on"},
    {0xC9, ReadBy::kPlay, "Page Up: VIEW MODE moves a page on"},
    {0xD1, ReadBy::kPlay, "Page Down: VIEW MODE moves a page back"},
    {0x2A, ReadBy::kPlay, "left Shift: NORMAL becomes SPARTA"},
    {0x36, ReadBy::kPlay, "right Shift: NORMAL becomes LESSON"},
    {0x1C, ReadBy::kMenus, "Return: decide"},
    {0x39, ReadBy::kMenus, "Space: decide"},
    {0x01, ReadBy::kMenus, "Escape: cancel"},
    {0xC8, ReadBy::kMenus, "Up"},
    {0xD0, ReadBy::kMenus, "Down"},
    {0xCB, ReadBy::kMenus, "Left"},
    {0xCD, ReadBy::kMenus, "Right"},
    {0xC9, ReadBy::kMenus, "Page Up: ten songs up, tempo up"},
    {0xD1, ReadBy::kMenus, "Page Down: ten songs down, tempo down"},
    {0x02, ReadBy::kMenus, "1: speed (Func1)"},
    {0x03, ReadBy::kMenus, "2: hidden (Func2)"},
    {0x04, ReadBy::kMenus, "3: silent (Func3)"},
    {0x1F, ReadBy::kMenus, "S: speed"},
    {0x23, ReadBy::kMenus, "H: hidden"},
    {0x24, ReadBy::kMenus, "J: CHANGE PATH"},
    {0x18, ReadBy::kMenus, "O: OPTION"},
    {0x25, ReadBy::kMenus, "K: KEY SET"},
    {0x14, ReadBy::kMenus, "T: KM Controller check"},
    {0x32, ReadBy::kMenus, "M: MIDI input check"},
    {0x3E, ReadBy::kMenus, "F4: window or full screen"},
    {0x1D, ReadBy::kMenus, "left Ctrl: with Shift, devices off"},
    {0x9D, ReadBy::kMenus, "right Ctrl: with Shift, devices off"},
    {0x4F, ReadBy::kMenus, "keypad 1: sort"},
    {0x50, ReadBy::kMenus, "keypad 2: sort"},
    {0x51, ReadBy::kMenus, "keypad 3: sort"},
    {0x4B, ReadBy::kMenus, "keypad 4: sort"},
    {0x4C, ReadBy::kMenus, "keypad 5: sort"},
    {0x4D, ReadBy::kMenus, "keypad 6: sort"},
    {0x47, ReadBy::kMenus, "keypad 7: sort"},
};

// Note slot of octave o, semitone s (e# and b# have slots but no note of their own).
int32_t Slot(int32_t octave, int32_t semitone) {
  return octave * 14 + semitone + (semitone >= 5 ? 1 : 0);
}

Settings Fresh() {
  Settings s;
  SetDefaultSettings(&s);
  return s;
}

TEST(DefaultKeys, TwoOctavesOnTheLetterRowsAndTheLeftWheelOnTheArrows) {
  const Settings s = Fresh();
  const char* const kOctave3 = "ZSXDCVGBHNJM";
  const char* const kOctave4[] = {"Q", "2", "W", "3", "E", "R", "5", "T", "6", "Y", "7", "U"};
  std::map<int32_t, std::string> want;
  for (int32_t n = 0; n < 12; ++n) {
    want[Slot(3, n)] = std::string(1, kOctave3[n]);
    want[Slot(4, n)] = kOctave4[n];
  }
  want[101] = "DWN";
  want[103] = "UP";
  for (int32_t slot = 0; slot < 128; ++slot) {
    SCOPED_TRACE(slot);
    const auto it = want.find(slot);
    if (it == want.end()) {
      EXPECT_EQ(s.keyAssignment[slot], 0);
    } else {
      EXPECT_STREQ(KeyName(s.keyAssignment[slot]), it->second.c_str());
    }
  }
}

TEST(DefaultKeys, NoKeyPlaysTwoSlots) {
  const Settings s = Fresh();
  std::map<int32_t, int32_t> slotOf;
  for (int32_t slot = 0; slot < 128; ++slot) {
    const int32_t code = s.keyAssignment[slot];
    if (code == 0) continue;
    EXPECT_TRUE(slotOf.emplace(code, slot).second)
        << KeyName(code) << " plays slots " << slotOf[code] << " and " << slot;
  }
}

// During a play the only keys read besides the note keys are its commands: none may be a
// note key. The wheel keys (Up and Down) are read by VIEW MODE only while it stands still,
// when nothing is judged, so they are no clash.
TEST(DefaultKeys, NoNoteKeyIsAPlayCommand) {
  const Settings s = Fresh();
  std::set<int32_t> noteKeys;
  for (int32_t slot = 0; slot < 128; ++slot)
    if (s.keyAssignment[slot] != 0) noteKeys.insert(s.keyAssignment[slot]);
  for (const CommandKey& k : kCommandKeys) {
    if (k.by != ReadBy::kPlay) continue;
    EXPECT_EQ(noteKeys.count(k.code), 0u) << k.what << " is also a note key";
  }
}

// The note keys that the menus also read: known, and allowed only because menus and plays
// never run at once. A new one here is a choice to make on purpose.
TEST(DefaultKeys, NoteKeysSharedWithTheMenusAreTheKnownOnes) {
  const Settings s = Fresh();
  std::set<std::string> shared;
  for (const CommandKey& k : kCommandKeys) {
    if (k.by != ReadBy::kMenus) continue;
    for (int32_t slot = 0; slot < 128; ++slot)
      if (s.keyAssignment[slot] == k.code) shared.insert(KeyName(k.code));
  }
  EXPECT_EQ(shared, (std::set<std::string>{"S", "H", "J", "M", "2", "3", "T", "UP", "DWN"}));
}

}  // namespace
}  // namespace koravi
