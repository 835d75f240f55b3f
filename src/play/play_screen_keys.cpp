// The PC key names on the on-screen keyboard: each key (and wheel direction) that the key
// table gives a PC key shows that key's name, small, near the bottom of the key, dark on the
// white keys and light on the black ones and the wheels. The names are rendered into plates
// once when a play starts; a frame only copies them.
#include <algorithm>
#include <string>

#include "input/key_names.h"
#include "play/play_screen.h"
#include "play/play_screen_layout.h"
#include "script/note_slot.h"

namespace koravi {
namespace {

constexpr const PlayScreenLayout& kLayout = kPlayScreenLayout;

// Positions 1, 3, 7, 9 and 11 of an octave's fourteen slots are its black keys.
bool IsBlackKey(int32_t slot) {
  const int32_t p = slot % kSlotsPerOctave;
  return p == 1 || p == 3 || p == 7 || p == 9 || p == 11;
}

}  // namespace

void PlayScreen::RenderKeyNames() {
  for (platform::Plane& plate : keyNamePlates_) plate.Release();
  if (!parts_.settings.keyNamesOnKeyboard) return;
  platform::TextStyle style;
  style.face = platform::FontFace::Gothic;
  // The white keys' width (the c key's shape) picks the size: seven octaves have narrow keys.
  const SkinSprite* c = Sprite(Layout().keys[0][kKeyPressed1Sprite]);
  style.height = c != nullptr && c->width < kLayout.narrowKeyWidth ? kLayout.narrowNameHeight
                                                                   : kLayout.nameHeight;
  style.weight = kLayout.nameWeight;
  for (int32_t slot = 0; slot < kKeyNameSlots; ++slot) {
    const int32_t code = parts_.settings.keyAssignment[slot];
    if (code <= 0 || code > 255) continue;
    const std::string name = KeyName(code);
    if (name.empty()) continue;
    const bool light = slot >= kKeyboardSlotCount || IsBlackKey(slot);
    style.color = light ? kLayout.nameOnBlackKey : kLayout.nameOnWhiteKey;
    style.shadow = slot >= kKeyboardSlotCount;
    const platform::TextSize size = parts_.text.Measure(name, style);
    platform::Plane& plate = keyNamePlates_[static_cast<size_t>(slot)];
    if (size.width <= 0 || !plate.Create(size.width + 2, size.height + 2)) continue;
    plate.SetColorKey(0);
    parts_.text.Draw(plate, 0, 0, name, style);
  }
  PlaceKeyNames();
}

// Where each name goes, found once from the skin: a key's name centred on the key, just
// above the bottom of the key's own shape (its pressed sprite's lowest opaque row in the
// middle column) and, on a white key, above the octave's label there; a wheel direction's at
// the bottom (down) or the top (up) of the wheel's image.
void PlayScreen::PlaceKeyNames() {
  for (int32_t slot = 0; slot < kKeyNameSlots; ++slot) {
    keyNameShown_[static_cast<size_t>(slot)] = false;
    const platform::Plane& plate = keyNamePlates_[static_cast<size_t>(slot)];
    if (plate.Empty()) continue;
    const SkinSprite* s = nullptr;
    int64_t x = 0, y = 0;
    if (const int32_t* o = ShownOctave(slot)) {
      const int32_t* k = KeyRecord(slot);
      if (k == nullptr) continue;
      s = Sprite(k[kKeyPressed1Sprite]);
      x = int64_t{o[kOctaveX]} + k[kKeyX];
      y = int64_t{o[kOctaveY]} + k[kKeyY] + k[kKeyPressed1OffsetY];
    } else if (const int32_t* w = ShownWheel(slot)) {
      s = Sprite(w[kWheelBBase]);
      x = int64_t{w[kWheelX]} + w[kWheelBX];
      y = int64_t{w[kWheelY]} + w[kWheelBY];
    }
    if (s == nullptr) continue;
    const int64_t left = x + s->offsetX, top = y + s->offsetY;
    int64_t nameY = 0;
    if (slot >= kKeyboardSlotCount) {
      const bool up = slot == kLeftWheelUp || slot == kRightWheelUp;
      nameY =
          up ? top + kLayout.wheelMargin : top + s->height - plate.Height() - kLayout.wheelMargin;
    } else {
      const int64_t bottom = top + ShapeBottom(*s);
      nameY = bottom - plate.Height() -
              (IsBlackKey(slot) ? kLayout.blackKeyMargin : kLayout.whiteKeyMargin);
    }
    keyNameX_[static_cast<size_t>(slot)] = left + (s->width - plate.Width()) / 2;
    keyNameY_[static_cast<size_t>(slot)] = nameY;
    keyNameShown_[static_cast<size_t>(slot)] = true;
  }
}

int32_t PlayScreen::ShapeBottom(const SkinSprite& s) const {
  const platform::Plane& plane = skin_.SkinPlane(s.plane);
  const int32_t column = s.sourceX + s.width / 2;
  for (int32_t row = s.height - 1; row >= 0; --row) {
    const int32_t py = s.sourceY + row;
    if (column >= 0 && column < plane.Width() && py >= 0 && py < plane.Height() &&
        (plane.Pixel(column, py) & 0xFFFFFF) != 0)
      return row + 1;
  }
  return s.height;
}

void PlayScreen::DrawKeyNames() {
  for (int32_t slot = 0; slot < kKeyNameSlots; ++slot) {
    if (!keyNameShown_[static_cast<size_t>(slot)]) continue;
    const platform::Plane& plate = keyNamePlates_[static_cast<size_t>(slot)];
    Copy(plate, 0, 0, plate.Width(), plate.Height(), keyNameX_[static_cast<size_t>(slot)],
         keyNameY_[static_cast<size_t>(slot)]);
  }
}

}  // namespace koravi
