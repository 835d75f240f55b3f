// ReadMenuInput and SamplePlayKeys: the tables that turn device codes into menu commands and
// note slots. Every mapping is a row of a table; the order of the steps is the order in which
// the devices are polled.
#include "input/input.h"

#include <array>
#include <cstring>

#include "script/note_slot.h"

namespace koravi {

namespace {
namespace dik = platform::dik;
using Flag = bool MenuInput::*;

// kRepeat follows the device's held count, so a direction goes on stepping while its key stays
// down. kPush needs a code that was up in the previous poll, so commands such as decide fire once
// per press.
enum class Rule { kRepeat, kPush };
struct CodeRow {
  int32_t code;
  Rule rule;
  Flag flag;
};

constexpr int32_t kBendUp = MidiKeyboardInput::kBendUp;
constexpr int32_t kBendDown = MidiKeyboardInput::kBendDown;

// These are fixed MIDI note numbers in the octave from middle C (60) to the B above it (71), plus
// the two bend codes. midiInputBase does not shift them; it moves only the notes of a play.
constexpr std::array<CodeRow, 11> kMidiMenuRows = {{
    {60, Rule::kRepeat, &MenuInput::up},
    {kBendUp, Rule::kRepeat, &MenuInput::up},
    {61, Rule::kRepeat, &MenuInput::pageUp},
    {63, Rule::kRepeat, &MenuInput::pageDown},
    {64, Rule::kRepeat, &MenuInput::down},
    {kBendDown, Rule::kRepeat, &MenuInput::down},
    {66, Rule::kPush, &MenuInput::func1},
    {68, Rule::kPush, &MenuInput::func2},
    {70, Rule::kPush, &MenuInput::func3},
    {69, Rule::kPush, &MenuInput::cancel},
    {71, Rule::kPush, &MenuInput::decide},
}};

// KM keys by their number in the current layout.
constexpr std::array<CodeRow, 8> kKmKeyMenuRows = {{
    {0, Rule::kRepeat, &MenuInput::up},
    {1, Rule::kRepeat, &MenuInput::pageUp},
    {3, Rule::kRepeat, &MenuInput::pageDown},
    {4, Rule::kRepeat, &MenuInput::down},
    {6, Rule::kPush, &MenuInput::func1},
    {8, Rule::kPush, &MenuInput::func2},
    {10, Rule::kPush, &MenuInput::func3},
    {11, Rule::kPush, &MenuInput::decide},
}};

// Left and right come from this table alone; neither the MIDI rows nor ReadKmMenu sets them.
constexpr std::array<CodeRow, 12> kKeyboardMenuRows = {{
    {dik::kUp, Rule::kRepeat, &MenuInput::up},
    {dik::kDown, Rule::kRepeat, &MenuInput::down},
    {dik::kPrior, Rule::kRepeat, &MenuInput::pageUp},
    {dik::kNext, Rule::kRepeat, &MenuInput::pageDown},
    {dik::kRight, Rule::kRepeat, &MenuInput::right},
    {dik::kLeft, Rule::kRepeat, &MenuInput::left},
    {dik::kReturn, Rule::kPush, &MenuInput::decide},
    {dik::kSpace, Rule::kPush, &MenuInput::decide},
    {dik::kEscape, Rule::kPush, &MenuInput::cancel},
    {dik::k1, Rule::kPush, &MenuInput::func1},
    {dik::k2, Rule::kPush, &MenuInput::func2},
    {dik::k3, Rule::kPush, &MenuInput::func3},
}};

bool Fires(const InputDevice& device, int32_t code, Rule rule) {
  return rule == Rule::kRepeat ? device.IsRepeat(code) : device.IsPush(code);
}

// Flags are only ever set, so rows that share a flag, and devices read one after another, combine
// as a logical OR.
template <size_t N>
void ApplyRows(const InputDevice& device, const std::array<CodeRow, N>& rows, MenuInput* menu) {
  for (const CodeRow& row : rows) {
    if (Fires(device, row.code, row.rule)) menu->*row.flag = true;
  }
}

// Start, Select and the wheel are looked up as device codes that the controller itself supplies,
// while the piano keys go by key number.
void ReadKmMenu(const KmController& km, MenuInput* menu) {
  if (km.IsPush(km.StartCode())) menu->decide = true;
  if (km.IsPush(km.SelectCode())) menu->cancel = true;
  if (km.IsRepeat(km.WheelUpCode())) menu->up = true;
  if (km.IsRepeat(km.WheelDownCode())) menu->down = true;
  // row.code is a key number here, not a device code, so Fires and ApplyRows cannot be used on
  // this table.
  for (const CodeRow& row : kKmKeyMenuRows) {
    const bool fires =
        row.rule == Rule::kRepeat ? km.IsKeyRepeat(row.code) : km.IsKeyPush(row.code);
    if (fires) menu->*row.flag = true;
  }
}

// ---- play sampling -----------------------------------------------------------------------
constexpr int32_t kMidiPlayNotes = 84;  // seven octaves from midiInputBase
// The octave of each controller's key 0: key 0 of controller 1 is semitone 3 * 12 = 36, and key 0
// of controller 2 is semitone 12.
constexpr int32_t kKm1FirstOctave = 3, kKm2FirstOctave = 1;

// A slot outside 0..127 is ignored, so callers may pass a mapping's result unchecked. When two
// devices press the same slot, the later call's velocity replaces the earlier one.
void Press(PlayKeys* keys, int32_t slot, int32_t velocity) {
  if (slot < 0 || slot >= kPlaySlotCount) return;
  keys->pressed[slot] = true;
  keys->velocity[slot] = velocity;
}

// A wheel direction pressed on a device goes to the wheels that `bits` enable.
void PressWheel(PlayKeys* keys, int32_t bits, int32_t leftSlot, int32_t rightSlot) {
  if (bits & kWheelBitLeft) Press(keys, leftSlot, kNoOwnVelocity);
  if (bits & kWheelBitRight) Press(keys, rightSlot, kNoOwnVelocity);
}

// A key assignment of 0 means the slot has no key. When the poll fails, the keyboard adds no
// presses to this frame.
void SampleKeyboard(KeyboardInput& keyboard, const Settings& settings, PlayKeys* keys) {
  if (keyboard.Update() != 0) return;
  for (int32_t slot = 0; slot < kPlaySlotCount; ++slot) {
    const int32_t code = settings.keyAssignment[slot];
    if (code != 0 && keyboard.IsPress(code)) Press(keys, slot, kNoOwnVelocity);
  }
}

// Returns the number of MIDI notes held.
int32_t SampleMidi(MidiKeyboardInput& midi, const Settings& settings, PlayKeys* keys) {
  // The setting is tested first, so a switched-off MIDI input is not even polled. Returning 0 also
  // keeps it from causing the held-notes abort.
  if (!settings.midiInput || midi.Update() != 0) return 0;
  int32_t held = 0;
  // The sum is 64-bit so that an extreme base cannot overflow. With a base of 100, i = 0..27 reads
  // notes 100..127 and the remaining steps are skipped.
  for (int32_t i = 0; i < kMidiPlayNotes; ++i) {
    // Only real note codes: a base far off the default must not read the bend entries.
    const int64_t note = static_cast<int64_t>(settings.midiInputBase) + i;
    if (note < 0 || note > 127) continue;
    const uint8_t velocity = midi.Entry(static_cast<int32_t>(note));
    if (velocity == 0) continue;
    // The slot comes from the offset i, not from the note, so changing the base transposes the
    // keyboard: with base 36, note 60 plays semitone 24. The note counts as held even if Press
    // rejects its slot.
    Press(keys, SemitoneToSlot(i), velocity);
    ++held;
  }
  if (midi.IsPress(kBendDown))
    PressWheel(keys, WheelBits(settings.midiBender), kLeftWheelDown, kRightWheelDown);
  if (midi.IsPress(kBendUp))
    PressWheel(keys, WheelBits(settings.midiBender), kLeftWheelUp, kRightWheelUp);
  return held;
}

// firstOctave places the controller on the semitone line, so key 4 of controller 1 becomes
// semitone 40. The wheel codes are asked for after Update, when the controller has refreshed its
// state.
void SampleKm(KmController& km, int32_t firstOctave, int32_t wheelBits, PlayKeys* keys) {
  if (km.Update() != 0) return;
  for (int32_t k = 0; k < KmController::kKeyCount; ++k) {
    if (km.IsKeyPress(k)) Press(keys, SemitoneToSlot(firstOctave * 12 + k), kNoOwnVelocity);
  }
  if (km.IsPress(km.WheelDownCode())) PressWheel(keys, wheelBits, kLeftWheelDown, kRightWheelDown);
  if (km.IsPress(km.WheelUpCode())) PressWheel(keys, wheelBits, kLeftWheelUp, kRightWheelUp);
}

}  // namespace

// A command added to MenuInput must be added here too, or callers will not see it.
bool MenuInput::Any() const {
  return up || pageUp || down || pageDown || left || right || decide || cancel || func1 || func2 ||
         func3;
}

// Call this once per frame: each Update makes the last state the previous one, so a second poll in
// the same frame would hide a push from whoever reads after it.
void ReadMenuInput(InputDevices& devices, const Settings& settings, MenuInput* menu) {
  if (settings.midiInput && devices.midi.Update() == 0)
    ApplyRows(devices.midi, kMidiMenuRows, menu);
  if (settings.kmController) {
    // A controller that fails to read is skipped on its own, and the other is still read.
    for (KmController* km : {&devices.km1, &devices.km2}) {
      if (km->Update() == 0) ReadKmMenu(*km, menu);
    }
  }
  if (devices.keyboard.Update() != 0) return;
  ApplyRows(devices.keyboard, kKeyboardMenuRows, menu);
}

// This does not poll. Its setting tests must match those in ReadMenuInput, since a device that is
// not polled keeps showing its last state.
bool AnyMenuDevicePressed(const InputDevices& devices, const Settings& settings) {
  if (settings.midiInput && devices.midi.AnyPressed()) return true;
  if (settings.kmController && (devices.km1.AnyPressed() || devices.km2.AnyPressed())) return true;
  return devices.keyboard.AnyPressed();
}

int32_t SamplePlayKeys(InputDevices& devices, const Settings& settings, PlayKeys* keys) {
  // Clearing everything gives unpressed slots velocity 0, and the samplers below only add presses.
  std::memset(keys, 0, sizeof(*keys));
  SampleKeyboard(devices.keyboard, settings, keys);
  const int32_t heldMidiNotes = SampleMidi(devices.midi, settings, keys);
  if (settings.kmController) {
    SampleKm(devices.km1, kKm1FirstOctave, WheelBits(settings.primalWheel), keys);
    SampleKm(devices.km2, kKm2FirstOctave, WheelBits(settings.secondWheel), keys);
  }
  // The abort tests come after all polling, so a push means this frame's push, and `keys` is
  // filled even when the play aborts.
  if (devices.keyboard.IsPush(platform::dik::kEscape)) return kPlayAbort;
  // The setting is tested again because an unpolled controller keeps its old buffers, in which a
  // Select push would go on reading as new.
  if (settings.kmController && (devices.km1.IsPush(devices.km1.SelectCode()) ||
                                devices.km2.IsPush(devices.km2.SelectCode()))) {
    return kPlayAbort;
  }
  // Twelve held notes still continue; the thirteenth aborts.
  return heldMidiNotes > kMaxHeldMidiNotes ? kPlayAbort : kPlayContinue;
}

// A key still down at the next poll counts 2, so it gives no repeat until its count reaches 32.
// IsPush compares buffers and is not affected.
void MarkAllHeldForScene(InputDevices& devices, const Settings& settings) {
  devices.keyboard.SetAllHeld();
  if (settings.midiInput) devices.midi.SetAllHeld();
  if (settings.kmController) {
    devices.km1.SetAllHeld();
    devices.km2.SetAllHeld();
  }
}

void FindKmControllers(InputDevices& devices) {
  const int32_t first = devices.km1.FindKmController(-1);
  devices.km2.FindKmController(first);
}

}  // namespace koravi
